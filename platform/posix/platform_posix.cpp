// The platform layer on Linux and other POSIX systems.
#include "platform/platform.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <langinfo.h>
#include <locale.h>  // NOLINT(modernize-deprecated-headers): newlocale and locale_t are POSIX, declared here
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/xattr.h>
#endif

#include "platform/file_faults.h"
#include "platform/io_failure.h"

#ifndef O_NOATIME
#define O_NOATIME 0  // a system without it: the access time follows its own rule
#endif

#if defined(__linux__)
#include <linux/fs.h>  // BLKGETSIZE64
#endif

#if defined(__linux__) && defined(STATX_INO) && !defined(__EMSCRIPTEN__)
// An identity asked of statx for the inode alone costs a third of a whole
// stat; it is asked before every line.
#define TOLVANE_INODE_BY_STATX 1
#endif

namespace tolvane::platform {
namespace {

// ---- The file operations, each one counted in a test build, so that a
// test can make any one of them fail (platform/file_faults.h). In the
// programs' build the check is a constant and goes.

bool FailsNow() {
    const int error = testing::FileOperationFault();
    if (error == 0) return false;
    errno = error;
    return true;
}

int OpenFile(const std::string& path, int flags, mode_t mode = 0) {
    return FailsNow() ? -1 : ::open(path.c_str(), flags, mode);
}
ssize_t ReadFile(int fd, void* buffer, std::size_t size) { return FailsNow() ? -1 : ::read(fd, buffer, size); }
ssize_t WriteFile(int fd, const void* data, std::size_t size) { return FailsNow() ? -1 : ::write(fd, data, size); }
int SyncFile(int fd) { return FailsNow() ? -1 : ::fsync(fd); }
int RenameFile(const std::string& from, const std::string& to) {
    return FailsNow() ? -1 : ::rename(from.c_str(), to.c_str());
}
int LockFile(int fd) { return FailsNow() ? -1 : ::flock(fd, LOCK_EX | LOCK_NB); }
// The descriptor is given up whatever the outcome, as close() itself does.
int CloseFile(int fd) {
    if (!FailsNow()) return ::close(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
}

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
        const ssize_t got = WriteFile(fd, data + written, size - written);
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

IoFailure FailureOf(int code, const std::string& path) {
    switch (code) {
    case ENOENT: return FolderExists(path) ? IoFailure::FileNotFound : IoFailure::InvalidFilename;
    case ENOTDIR:  // a part of the folder's path is a file
    case ENAMETOOLONG:
    case ELOOP: return IoFailure::InvalidFilename;
    case EMFILE:
    case ENFILE: return IoFailure::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
    case EISDIR: return IoFailure::AccessDenied;  // a folder opened for writing, as Windows tells it
    case ENOSPC:
    case EDQUOT: return IoFailure::DiskFull;
    case EFBIG: return IoFailure::FileTooLarge;
    default: return IoFailure::Other;
    }
}

}  // namespace

std::string IoErrorText(int code, const std::string& path) { return IoFailureText(FailureOf(code, path), code); }

void ThrowIoError(int code, const std::string& path) { throw RunError(IoErrorText(code, path), path); }

void ThrowAccessDenied(const std::string& path) { ThrowIoError(EACCES, path); }

EntryKind KindOf(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return KindOfMode(info.st_mode);
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) return EntryKind::DanglingLink;
    return KindOfFailure(FailureOf(error, path));
}

std::string ReadFileStart(const std::string& path, std::size_t max) {
    // Not blocking, as a pipe put in the file's place must not hold the open.
    FileHandle file(OpenFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen()) ThrowIoError(errno, path);
    struct stat info {};
    if (::fstat(Fd(file), &info) != 0) ThrowIoError(errno, path);
    if (!S_ISREG(info.st_mode)) ThrowAccessDenied(path);
    std::string start(max, '\0');
    std::size_t filled = 0;
    while (filled < max) {
        const ssize_t got = ReadFile(Fd(file), start.data() + filled, max - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) ThrowIoError(errno, path);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    start.resize(filled);
    file.Close(path);
    return start;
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
    if (CloseFile(fd) != 0) ThrowIoError(errno, path);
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
    // must not hold the open until a writer comes. The access time is left
    // as it was where the system lets this program ask (it owns the log, or
    // is root); elsewhere the system's own rule holds (relatime: at most once
    // a day, and only when the log changed since it was last read). A
    // system that does not know the flag refuses it (EINVAL: Node's file
    // system under WebAssembly) and opens the log without it.
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = OpenFile(path, kFlags | O_NOATIME);
    if (fd < 0 && (errno == EPERM || errno == EINVAL)) fd = OpenFile(path, kFlags);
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
        const ssize_t got = ReadFile(Fd(handle_), buffer + delivered, static_cast<std::size_t>(max - delivered));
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
    const int fd = OpenFile(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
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
    if (SyncFile(Fd(handle_)) != 0) ThrowIoError(errno, path_);
}

void WrittenFile::Close() { handle_.Close(path_); }

SystemName::SystemName(std::string path) : path_(std::move(path)) {}

void ClaimGuard::Release() noexcept { held_ = 0; }  // no guard here: the lock is on the file's own handle

void AppendAndClose(const SystemName& name, const char* data, std::size_t size) {
    const std::string& path = name.Path();
    // No O_CREAT: an output file removed since the last line is not made again.
    FileHandle file(OpenFile(path, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file.IsOpen()) ThrowIoError(errno, path);
    WriteWholeOrNothing(Fd(file), data, size, path);
    file.Close(path);
}

namespace {

// A claim that finds its file gone from under its name once locked tries the
// name afresh; so many times in a row mean runs keep taking and letting go
// of the name, and this one gives way.
constexpr int kClaimAttempts = 100;

// The file a symbolic link leads to, so that the file is replaced, not the
// link. A link that leads nowhere was refused before the claim.
std::string LinkTarget(const std::string& path) {
    struct stat link {};
    if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return path;
    std::string target(resolved);
    std::free(resolved);  // NOLINT(cppcoreguidelines-no-malloc): realpath's own allocation
    return target;
}

// The longest file name the folder takes, at most the usual 255 bytes.
std::size_t NameLimitIn(const std::string& folder) {
    constexpr std::size_t kUsualLimit = 255;
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    return limit >= 64 && static_cast<std::size_t>(limit) < kUsualLimit ? static_cast<std::size_t>(limit) : kUsualLimit;
}

// Eight hex digits that differ from run to run and from call to call.
std::string UniqueSuffix() {
    static unsigned calls = 0;
    const auto now = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    const unsigned mixed =
        static_cast<unsigned>(now ^ (now >> 32)) ^ (static_cast<unsigned>(::getpid()) << 12) ^ (++calls * 0x9E3779B9u);
    char digits[9];
    std::snprintf(digits, sizeof digits, "%08x", mixed);
    return digits;
}

// Locks the open file for this run; false when another run holds it.
bool LockForRun(int fd, const std::string& path) {
    if (LockFile(fd) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    // A file system that keeps no locks (ENOLCK, EOPNOTSUPP): the run goes
    // on unguarded, as every run did before there were claims.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return true;
    ThrowIoError(errno, path);
}

FileIdentity IdentityOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

#ifdef TOLVANE_INODE_BY_STATX
// The device and inode alone of what `path` leads to in `folder` (with ""
// and AT_EMPTY_PATH: of the open file `folder` itself).
bool InodeOf(int folder, const char* path, int flags, FileIdentity& identity) {
    struct statx inode {};
    if (::statx(folder, path, flags | AT_STATX_DONT_SYNC, STATX_INO, &inode) != 0) return false;
    identity = {static_cast<std::uint64_t>(makedev(inode.stx_dev_major, inode.stx_dev_minor)), inode.stx_ino};
    return true;
}
#endif

// The identity of an open file.
bool IdentityOfOpen(int fd, FileIdentity& identity) {
#ifdef TOLVANE_INODE_BY_STATX
    if (InodeOf(fd, "", AT_EMPTY_PATH, identity)) return true;
    if (errno != ENOSYS) return false;
#endif
    struct stat info {};
    if (::fstat(fd, &info) != 0) return false;
    identity = IdentityOf(info);
    return true;
}

// The identity of the file a name leads to, links followed. It is asked
// before each line, in the place of the open a line once had, and counted
// as a file operation as that open was.
bool IdentityOfName(const std::string& path, FileIdentity& identity) {
    if (FailsNow()) return false;
#ifdef TOLVANE_INODE_BY_STATX
    if (InodeOf(AT_FDCWD, path.c_str(), 0, identity)) return true;
    if (errno != ENOSYS) return false;
#endif
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    identity = IdentityOf(info);
    return true;
}

// True while the name denotes the open file.
bool StillUnder(int fd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    return ::fstat(fd, &held) == 0 && ::stat(name.c_str(), &named) == 0 && SameIdentity(held, named);
}

// A refusal that comes from the folder rather than the file, said as such:
// a folder this user may not write in, one on a file system mounted
// read-only, or a sticky one, where only a file's owner may replace it.
[[noreturn]] void ThrowRefusal(int error, const std::string& target, const std::string& path) {
    const std::string folder = FolderOf(target);
    if (error == EROFS)
        throw RunError("File access denied: the folder " + folder + " is on a file system mounted read-only", path);
    if (error == EACCES || error == EPERM) {
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
            throw RunError("File access denied: the folder " + folder + " may not be written", path);
        struct stat info {};
        if (::stat(folder.c_str(), &info) == 0 && (info.st_mode & S_ISVTX) != 0)
            throw RunError("File access denied: the folder " + folder +
                               " is sticky, where only the owner of a file may replace it",
                           path);
    }
    ThrowIoError(error, path);
}

// Brings a folder's names to the device, where the system allows it: a
// folder this program may not open, or a file system that cannot sync one,
// is left to the system.
void SyncFolder(const std::string& folder, const std::string& path) {
    FileHandle handle(OpenFile(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!handle.IsOpen()) {
        if (errno == EACCES || errno == EPERM) return;
        ThrowIoError(errno, path);
    }
    if (SyncFile(Fd(handle)) != 0 && errno != EINVAL && errno != EROFS && errno != EBADF && errno != ENOTSUP)
        ThrowIoError(errno, path);
    handle.Close(path);
}

// The extended attributes of one file given to another, the ACL among them
// (the system keeps it as one); those the other cannot be given are named.
void KeepExtendedAttributes(int from, int to, std::vector<std::string>& notKept) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    const ssize_t listed = ::flistxattr(from, nullptr, 0);
    if (listed <= 0) return;  // none, or a file system that keeps none
    std::string names(static_cast<std::size_t>(listed), '\0');
    const ssize_t size = ::flistxattr(from, names.data(), names.size());
    if (size < 0) {
        notKept.emplace_back("its extended attributes");
        return;
    }
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
        const std::string name = names.c_str() + at;
        const ssize_t length = ::fgetxattr(from, name.c_str(), nullptr, 0);
        std::string value(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
        const bool read = length >= 0 && ::fgetxattr(from, name.c_str(), value.data(), value.size()) == length;
        if (!read || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            notKept.push_back(name == "system.posix_acl_access" ? "its ACL" : "its extended attribute " + name);
    }
#else
    (void)from;
    (void)to;
    (void)notKept;
#endif
}

// The replaced file's owner and group (as far as this user may give them),
// ACL, extended attributes and permissions given to the new file. The owner
// goes first, as a change of owner clears the set-group-ID bit.
void KeepAttributes(int from, int to, const struct stat& old, std::vector<std::string>& notKept) {
    struct stat made {};
    if (::fstat(to, &made) == 0 && (made.st_uid != old.st_uid || made.st_gid != old.st_gid) &&
        ::fchown(to, old.st_uid, old.st_gid) != 0) {
        // A user may give a file any group of its own: the group alone, then.
        const bool groupKept = made.st_gid == old.st_gid || ::fchown(to, static_cast<uid_t>(-1), old.st_gid) == 0;
        if (made.st_uid != old.st_uid) notKept.emplace_back(groupKept ? "its owner" : "its owner and group");
        else if (!groupKept) notKept.emplace_back("its group");
    }
    KeepExtendedAttributes(from, to, notKept);
    // The system may drop the set-group-ID bit without an error (for a group
    // this user is not in): the mode is looked at again.
    struct stat kept {};
    if (::fchmod(to, old.st_mode & 07777) != 0 || ::fstat(to, &kept) != 0 ||
        (kept.st_mode & 07777) != (old.st_mode & 07777))
        notKept.emplace_back("its permissions");
}

// True when the open file begins with `mark`.
bool BeginsWith(int fd, std::string_view mark) {
    std::string start(mark.size(), '\0');
    return ::pread(fd, start.data(), start.size(), 0) == static_cast<ssize_t>(start.size()) && start == mark;
}

// Removes the hidden files left beside `target` by runs that were killed
// before they could remove them: named as this run would name its own,
// beginning with the claim's mark, and held by no run (their lock is free).
void RemoveStaleStagedFiles(const std::string& target, std::string_view mark) {
    const std::string folder = FolderOf(target);
    const std::string fileName = FileNameOf(target);
    const std::size_t nameLimit = NameLimitIn(folder);
    DIR* listing = ::opendir(folder.c_str());
    if (listing == nullptr) return;  // the claim's own open says what is wrong
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsStagedFileNameOf(entry->d_name, fileName, nameLimit)) continue;
        const std::string name = folder + "/" + entry->d_name;
        FileHandle file(::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
        struct stat info {};
        if (!file.IsOpen() || ::fstat(Fd(file), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        if (::flock(Fd(file), LOCK_EX | LOCK_NB) != 0 || !BeginsWith(Fd(file), mark)) continue;
        if (StillUnder(Fd(file), name)) (void)::unlink(name.c_str());
    }
    ::closedir(listing);
}

// A second handle of the same file, held until the file is in place, so
// that the handle the folder's sync at the end opens is there already (a
// rename over an old file frees that file's handle instead).
FileHandle ReserveHandle(int fd, const std::string& path) {
#if defined(__EMSCRIPTEN__)
    // Node's file system, as emscripten reaches it, makes no second handle
    // of an open file (F_DUPFD gives a number that is taken, dup fails with
    // EEXIST), and has no limit of handles to keep one against.
    (void)fd;
    (void)path;
    return FileHandle();
#else
    FileHandle reserve(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
    if (!reserve.IsOpen()) ThrowIoError(errno, path);
    return reserve;
#endif
}

void SyncQuietly(const FileHandle& file) {
    if (file.IsOpen()) (void)::fsync(Fd(file));
}

}  // namespace

OutputClaim::~OutputClaim() { Withdraw(); }

void OutputClaim::Take(const std::string& path, std::string_view mark) {
    path_ = path;
    target_ = LinkTarget(path);
    if (!mark.empty()) RemoveStaleStagedFiles(target_, mark);
    // Created here when missing, never emptied: the file under the name is
    // not touched. Not blocking, so a pipe put in the file's place since it
    // was looked at cannot hold the open. Once locked, the file must still
    // be the one under the name: a run that let go of its claim may have
    // removed it, or put a new file in its place, since it was opened.
    for (int attempt = 1;; ++attempt) {
        int fd = OpenFile(target_, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC | O_NONBLOCK, 0666);
        created_ = fd >= 0;
        if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) ThrowRefusal(errno, target_, path);
        // Write access asked of an existing file, too: one that may not be
        // written is not replaced either.
        if (fd < 0 && errno == EEXIST) fd = OpenFile(target_, O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        if (fd < 0 && errno == ENOENT && attempt < kClaimAttempts && KindOf(target_) == EntryKind::Missing &&
            FolderExists(target_))
            continue;  // removed between the two opens
        if (fd < 0 && errno == EROFS) ThrowRefusal(errno, target_, path);
        if (fd < 0) ThrowIoError(errno, path);
        // A file made here is this run's to remove until another run holds it.
        if (created_) stagedName_ = target_;
        FileHandle& file = created_ ? staged_ : handle_;
        file = FileHandle(fd);
        struct stat info {};
        if (::fstat(fd, &info) != 0) ThrowIoError(errno, path);
        if (!S_ISREG(info.st_mode)) ThrowAccessDenied(path);
        const bool held = LockForRun(fd, path);
        if (!held || !StillUnder(fd, target_)) {
            file = FileHandle();  // another run's now, or no longer under the name: not removed
            if (held && attempt < kClaimAttempts) continue;
            throw RunError(path + " is being written by another run");
        }
        if (created_) {
            if (!IdentityOfOpen(fd, stagedIdentity_)) ThrowIoError(errno, path);
            reserve_ = ReserveHandle(fd, path);
        } else {
            MakeStagedFile();
        }
        WriteWholeOrNothing(Fd(staged_), mark.data(), mark.size(), path_);
        nameIsNew_ = true;
        return;
    }
}

void OutputClaim::MakeStagedFile() {
    const std::string folder = FolderOf(target_);
    const std::size_t nameLimit = NameLimitIn(folder);
    for (int attempt = 1;; ++attempt) {
        stagedName_ = folder + "/" + StagedFileName(FileNameOf(target_), UniqueSuffix(), nameLimit);
        const int fd = OpenFile(stagedName_, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno == EEXIST && attempt < kClaimAttempts) continue;
        if (fd < 0) ThrowRefusal(errno, target_, path_);
        staged_ = FileHandle(fd);
        break;
    }
    if (!LockForRun(Fd(staged_), path_)) throw RunError(path_ + " is being written by another run");
    struct stat old {};
    if (::fstat(Fd(handle_), &old) != 0 || !IdentityOfOpen(Fd(staged_), stagedIdentity_)) ThrowIoError(errno, path_);
    KeepAttributes(Fd(handle_), Fd(staged_), old, notKept_);
}

void OutputClaim::Write(const char* data, std::size_t size) { WriteWholeOrNothing(Fd(staged_), data, size, path_); }

void OutputClaim::AppendUnderName(const SystemName& name, const char* data, std::size_t size) {
    // The claim's own handle writes (opened for appending), once the name is
    // seen to lead to it still: a file removed from its name fails as a
    // failed open would, and one another program put there gets nothing.
    const std::string& path = name.Path();
    FileIdentity named;
    if (!IdentityOfName(path, named)) ThrowIoError(errno, path);
    if (!(named == stagedIdentity_)) {
        SyncQuietly(staged_);
        throw RunError(TakenOverText(path_));
    }
    WriteWholeOrNothing(Fd(staged_), data, size, path);
}

void OutputClaim::Place() {
    if (placed_) return;
    // The name must still lead to the file claimed: a file another program
    // put there since is not replaced. One removed meanwhile is not missed.
    struct stat named {};
    const bool nameExists = ::stat(target_.c_str(), &named) == 0;
    const FileHandle& claimed = created_ ? staged_ : handle_;
    struct stat held {};
    if (nameExists && (::fstat(Fd(claimed), &held) != 0 || !SameIdentity(held, named))) {
        SyncQuietly(staged_);
        throw RunError(TakenOverText(path_));
    }
    if (created_ && !nameExists) ThrowIoError(ENOENT, path_);
    if (!created_ && RenameFile(stagedName_, target_) != 0) ThrowRefusal(errno, target_, path_);
    // The replaced file is let go at once, so its room on the disk is free
    // for the lines to come; the new file's lock goes on holding the claim.
    handle_ = FileHandle();
    reserve_ = FileHandle();
    placed_ = true;
}

bool OutputClaim::StillUnderItsName() const { return staged_.IsOpen() && StillUnder(Fd(staged_), target_); }

void OutputClaim::SyncToDevice() {
    if (SyncFile(Fd(staged_)) != 0) ThrowIoError(errno, path_);
    if (nameIsNew_ && placed_) SyncFolder(FolderOf(target_), path_);
}

void OutputClaim::Release() {
    Withdraw();
    staged_ = FileHandle();
    handle_ = FileHandle();
    reserve_ = FileHandle();
}

void OutputClaim::Withdraw() noexcept {
    // Only the file this run made and still holds under its name goes: the
    // lock keeps other runs from putting one of theirs there meanwhile.
    if (!placed_ && staged_.IsOpen() && StillUnder(Fd(staged_), stagedName_)) (void)::unlink(stagedName_.c_str());
    if (!placed_) staged_ = FileHandle();
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) return false;
    return SameIdentity(first, second);
}

RegionalSymbol ReadRegionalDecimalSymbol() {
    // A locale object of its own, so the program's global locale is untouched.
    locale_t regional = ::newlocale(LC_NUMERIC_MASK, "", nullptr);
    if (regional == nullptr) return {};
    const std::string point = ::nl_langinfo_l(RADIXCHAR, regional);
    ::freelocale(regional);
    if (point == "." || point == ",") return {point[0], false};
    return {'.', !point.empty()};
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

void RequestStop() {
    // The signal's handler takes the same way, so the first request still wins.
    NoteStopRequest(SIGINT);
}

void ReportFileSizeLimitAsError() { (void)::signal(SIGXFSZ, SIG_IGN); }

void ReportClosedPipesAsErrors() { (void)::signal(SIGPIPE, SIG_IGN); }

// The dynamic linker searches only the system's paths and the program's own
// RUNPATH, never the current folder.
void RestrictLibrarySearch() {}

int AnsiCodePage() { return 0; }  // no ANSI code page here: the log's is named, or Windows-1252

}  // namespace tolvane::platform
