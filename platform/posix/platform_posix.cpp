// The platform layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <fcntl.h>
#include <iterator>
#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, declared here
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/fs.h>  // BLKGETSIZE64
#endif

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

// Writes all bytes, going on after a partial write. Returns 0, or the error
// of the write that stopped short with `written` the bytes that got there;
// a write that takes nothing without an error is a full disk.
int WriteAll(int fd, const char* data, std::size_t size, std::size_t& written) {
    written = 0;
    while (written < size) {
        const ssize_t got = ::write(fd, data + written, size - written);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno;
        if (got == 0) return ENOSPC;
        written += static_cast<std::size_t>(got);
    }
    return 0;
}

// Cuts the file back to `size` bytes. Best effort: the failed write's own
// error is the one reported, so a failure here is not.
void CutBackTo(int fd, off_t size) {
    if (::ftruncate(fd, size) != 0) return;
}

// Takes back the `written` bytes a failed write left at the end of the file,
// so the file ends where the last whole request ended.
void CutBackTornTail(int fd, std::size_t written) {
    struct stat info {};
    if (written == 0 || ::fstat(fd, &info) != 0) return;
    CutBackTo(fd, info.st_size - static_cast<off_t>(written));
}

// Writes the bytes at the file's end as one request: whole, or not at all
// (what a failed write left is taken back before its error is thrown).
void WriteWholeOrNothing(int fd, const char* data, std::size_t size, const std::string& path) {
    std::size_t written = 0;
    if (const int error = WriteAll(fd, data, size, written); error != 0) {
        CutBackTornTail(fd, written);
        ThrowIoError(error, path);
    }
}

bool SameIdentity(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

EntryKind KindOfMode(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::RegularFile;
    if (S_ISDIR(mode)) return EntryKind::Folder;
    if (S_ISFIFO(mode)) return EntryKind::Pipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return EntryKind::Device;
    return EntryKind::Other;
}

int Fd(const FileHandle& handle) { return static_cast<int>(handle.Get()); }

}  // namespace

std::string IoErrorText(int code, const std::string& path) {
    switch (code) {
    case ENOENT: return FolderExists(path) ? "File not found" : "Path not found";
    case ENOTDIR: return "Path not found";
    case ENAMETOOLONG:
    case ELOOP: return "Invalid filename";
    case EMFILE:
    case ENFILE: return "Too many open files";
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return "File access denied";
    case EISDIR: return "Is a folder, not a file";
    case ENOSPC:
    case EDQUOT: return "Disk full";
    case EFBIG: return "File too large: over the size limit of the system or of the process";
    default: return "I/O error " + std::to_string(code);
    }
}

void ThrowIoError(int code, const std::string& path) { throw RunError(IoErrorText(code, path), path); }

void ThrowAccessDenied(const std::string& path) { ThrowIoError(EACCES, path); }

EntryKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return EntryKind::Missing;
    return KindOfMode(info.st_mode);
}

bool DenotesStandardStream(const std::string& path) {
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) return false;
    for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        struct stat stream {};
        if (::fstat(fd, &stream) == 0 && SameIdentity(stream, named)) return true;
    }
    return false;
}

void FileHandle::Close(const std::string& path) {
    const int fd = static_cast<int>(value_);
    value_ = kNone;
    if (::close(fd) != 0) ThrowIoError(errno, path);
}

void FileHandle::CloseQuietly() noexcept {
    if (value_ != kNone) ::close(static_cast<int>(value_));
    value_ = kNone;
}

namespace {

// Opens a source for reading only: a file, or a block device when
// `blockDeviceAllowed` (a disk to carve). Anything else is refused.
void OpenForReading(const std::string& path, FileHandle& handle, bool blockDeviceAllowed) {
    // Not blocking: a pipe put in the log's place since it was looked at
    // must not hold the open until a writer comes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowIoError(errno, path);
    handle = FileHandle(fd);  // from here it is closed, whatever happens
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowIoError(errno, path);
    // Only a file is a log: a folder, a pipe or a device is refused.
    if (blockDeviceAllowed && S_ISCHR(info.st_mode))
        throw RunError("Is a character device, not a disk or a disk image", path);
    if (!S_ISREG(info.st_mode) && !(blockDeviceAllowed && S_ISBLK(info.st_mode))) ThrowAccessDenied(path);
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) ThrowIoError(errno, path);
}

// A block device's size, asked of the device: its stat gives none.
std::int64_t DeviceSize(int fd, const std::string& path) {
#if defined(__linux__)
    std::uint64_t size = 0;
    if (::ioctl(fd, BLKGETSIZE64, &size) == 0) return static_cast<std::int64_t>(size);
#endif
    const off_t end = ::lseek(fd, 0, SEEK_END);
    if (end < 0 || ::lseek(fd, 0, SEEK_SET) != 0) ThrowIoError(errno, path);
    return static_cast<std::int64_t>(end);
}

}  // namespace

void SourceFile::Open(const std::string& path) {
    path_ = path;
    OpenForReading(path, handle_, false);
}

void SourceFile::OpenImage(const std::string& path) {
    path_ = path;
    OpenForReading(path, handle_, true);
#if defined(POSIX_FADV_SEQUENTIAL)
    // The image is read once from start to end: the system may read ahead.
    (void)::posix_fadvise(Fd(handle_), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
}

std::int64_t SourceFile::Size() {
    struct stat info {};
    if (::fstat(Fd(handle_), &info) != 0) ThrowIoError(errno, path_);
    if (S_ISBLK(info.st_mode)) return DeviceSize(Fd(handle_), path_);
    return static_cast<std::int64_t>(info.st_size);
}

int SourceFile::Read(std::uint8_t* buffer, int max) {
    int delivered = 0;
    while (delivered < max) {
        const ssize_t got = ::read(Fd(handle_), buffer + delivered, static_cast<std::size_t>(max - delivered));
        if (got < 0) {
            if (errno == EINTR) continue;
            ThrowIoError(errno, path_);
        }
        if (got == 0) break;
        delivered += static_cast<int>(got);
    }
    return delivered;
}

void SourceFile::Close() { handle_.Close(path_); }

void WrittenFile::Create(const std::string& path) {
    path_ = path;
    size_ = 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) ThrowIoError(errno, path);
    handle_ = FileHandle(fd);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    std::size_t written = 0;
    if (const int error = WriteAll(Fd(handle_), data, size, written); error != 0) {
        CutBackTo(Fd(handle_), static_cast<off_t>(size_));
        ThrowIoError(error, path_);
    }
    size_ += static_cast<std::int64_t>(size);
}

void WrittenFile::SyncToDevice() {
    if (::fsync(Fd(handle_)) != 0) ThrowIoError(errno, path_);
}

void WrittenFile::Close() { handle_.Close(path_); }

void RemoveCreatedFile(const std::string& path) { (void)::unlink(path.c_str()); }

void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces, std::size_t pieceCount) {
    FileHandle file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file.IsOpen()) ThrowIoError(errno, path);
    for (std::size_t i = 0; i < pieceCount; ++i) {
        WriteWholeOrNothing(Fd(file), data, pieces[i], path);
        data += pieces[i];
    }
    file.Close(path);
}

void AppendAndClose(const std::string& path, const char* data, std::size_t size) {
    // No O_CREAT: an output file removed since the last line is not made again.
    FileHandle file(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file.IsOpen()) ThrowIoError(errno, path);
    WriteWholeOrNothing(Fd(file), data, size, path);
    file.Close(path);
}

void OutputClaim::Take(const std::string& path) {
    path_ = path;
    // Created here when missing (and known to be), never emptied: the file
    // is not touched before the claim is held. Not blocking, so a pipe put
    // in the file's place since it was looked at cannot hold the open.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
    created_ = fd >= 0;
    if (fd < 0 && errno == EEXIST) fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) ThrowIoError(errno, path);
    handle_ = FileHandle(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) ThrowIoError(errno, path);
    if (!S_ISREG(info.st_mode)) ThrowAccessDenied(path);
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return;
    if (errno == EWOULDBLOCK) throw RunError(path + " is being written by another run");
    // A file system that keeps no locks (ENOLCK, EOPNOTSUPP): the run goes
    // on unguarded, as every run did before there were claims.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return;
    ThrowIoError(errno, path);
}

void OutputClaim::SyncToDevice() {
    if (::fsync(Fd(handle_)) != 0) ThrowIoError(errno, path_);
}

void OutputClaim::Release() {
    guard_ = FileHandle();  // unused here: the lock is on the file's own handle
    handle_ = FileHandle();
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return SameIdentity(first, second);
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

namespace {

volatile std::sig_atomic_t gStopRequest = 0;  // a StopRequest, as an int

constexpr int kWatchedSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gFormerActions[std::size(kWatchedSignals)];

extern "C" void NoteStopRequest(int signal) {
    if (gStopRequest != 0) return;  // the first request is the one answered
    gStopRequest = static_cast<int>(signal == SIGINT    ? StopRequest::Interrupt
                                    : signal == SIGTERM ? StopRequest::Terminate
                                                        : StopRequest::HangUp);
}

}  // namespace

StopRequestWatch::StopRequestWatch() {
    gStopRequest = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopRequest;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // reads and writes in progress complete
    for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
        (void)::sigaction(kWatchedSignals[i], &action, &gFormerActions[i]);
}

StopRequestWatch::~StopRequestWatch() {
    for (std::size_t i = 0; i < std::size(kWatchedSignals); ++i)
        (void)::sigaction(kWatchedSignals[i], &gFormerActions[i], nullptr);
}

StopRequest StopRequested() { return static_cast<StopRequest>(gStopRequest); }

void ReportFileSizeLimitAsError() { (void)::signal(SIGXFSZ, SIG_IGN); }

// The dynamic linker searches only the system's paths and the program's own
// RUNPATH, never the current folder.
void RestrictLibrarySearch() {}

}  // namespace tolvane::platform
