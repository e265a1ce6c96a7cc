// The platform layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, declared here
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::platform {
namespace {

// The folder part of a path, "." when it has none.
std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool FolderExists(const std::string& path) {
    struct stat info {};
    return ::stat(FolderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Writes all bytes, going on after a partial write; the error of the write
// that stops short is reported.
void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            ThrowIoError(errno, path);
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

// A descriptor that is closed on every path out of a scope; Close() checks.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    void Close(const std::string& path) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) != 0) ThrowIoError(errno, path);
    }

private:
    int fd_;
};

}  // namespace

std::string IoErrorText(int code, const std::string& path) {
    switch (code) {
    case ENOENT: return FolderExists(path) ? "File not found" : "Invalid filename";
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return "File access denied";
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return "Disk full";
    default: return "I/O error " + std::to_string(code);
    }
}

void ThrowIoError(int code, const std::string& path) { throw RunError(IoErrorText(code, path), path); }

void ThrowAccessDenied(const std::string& path) { ThrowIoError(EACCES, path); }

EntryKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return EntryKind::Missing;
    return S_ISREG(info.st_mode) ? EntryKind::RegularFile : EntryKind::Other;
}

SourceFile::~SourceFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void SourceFile::Open(const std::string& path) {
    path_ = path;
    // Not blocking: a pipe put in the log's place since it was looked at
    // must not hold the open until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowIoError(errno, path);
    handle_ = fd;  // from here the destructor closes it, whatever happens
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowIoError(errno, path);
    // Only a file is a log: a folder, a pipe or a device is refused.
    if (!S_ISREG(info.st_mode)) ThrowAccessDenied(path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowIoError(errno, path);
}

std::int64_t SourceFile::Size() {
    struct stat info {};
    if (::fstat(static_cast<int>(handle_), &info) != 0) ThrowIoError(errno, path_);
    return static_cast<std::int64_t>(info.st_size);
}

int SourceFile::Read(std::uint8_t* buffer, int max) {
    int delivered = 0;
    while (delivered < max) {
        const ssize_t got =
            ::read(static_cast<int>(handle_), buffer + delivered, static_cast<std::size_t>(max - delivered));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowIoError(errno, path_);
        }
        if (got == 0) break;
        delivered += static_cast<int>(got);
    }
    return delivered;
}

void SourceFile::Close() {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (::close(fd) != 0) ThrowIoError(errno, path_);
}

WrittenFile::~WrittenFile() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

void WrittenFile::Create(const std::string& path) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ThrowIoError(errno, path);
    handle_ = fd;
}

void WrittenFile::Write(const char* data, std::size_t size) { WriteAll(static_cast<int>(handle_), data, size, path_); }

void WrittenFile::Close() {
    const int fd = static_cast<int>(handle_);
    handle_ = -1;
    if (::close(fd) != 0) ThrowIoError(errno, path_);
}

void RemoveCreatedFile(const std::string& path) { (void)::unlink(path.c_str()); }

void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces, std::size_t pieceCount) {
    Descriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (file.Get() < 0) ThrowIoError(errno, path);
    for (std::size_t i = 0; i < pieceCount; ++i) {
        WriteAll(file.Get(), data, pieces[i], path);
        data += pieces[i];
    }
    file.Close(path);
}

void AppendAndClose(const std::string& path, const char* data, std::size_t size) {
    // No O_CREAT: an output file removed since the last line is not made again.
    Descriptor file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (file.Get() < 0) ThrowIoError(errno, path);
    WriteAll(file.Get(), data, size, path);
    file.Close(path);
}

void ClearReadOnly(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return;
    if ((info.st_mode & S_IWUSR) != 0) return;
    (void)::chmod(path.c_str(), (info.st_mode & 07777) | S_IWUSR);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

char RegionalDecimalSymbol() {
    // A locale object of its own, so the program's global locale is untouched.
    locale_t regional = ::newlocale(LC_NUMERIC_MASK, "", nullptr);
    if (regional == nullptr) return '.';
    const char* point = ::nl_langinfo_l(RADIXCHAR, regional);
    const char symbol = (point != nullptr && point[0] != '\0') ? point[0] : '.';
    ::freelocale(regional);
    return symbol;
}

bool IsPathSeparator(char c) { return c == '/'; }

bool IsSystemHelpSwitch(const std::string& /*argument*/) { return false; }

bool StderrIsTerminal() { return ::isatty(STDERR_FILENO) == 1; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// The dynamic linker searches only the system's paths and the program's own
// RUNPATH, never the current folder.
void RestrictLibrarySearch() {}

}  // namespace tolvane::platform
