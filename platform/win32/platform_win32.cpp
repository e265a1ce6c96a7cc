// The platform layer on Windows, through the Win32 API. Names arrive as
// UTF-8 and are turned into UTF-16 right here, so a file of any name can be
// read and written.
#include "platform/file_faults.h"
#include "platform/io_failure.h"
#include "platform/platform.h"
#include "platform/win32/wide_text.h"

#include <windows.h>
#include <shellapi.h>

#include <cctype>
#include <climits>
#include <cwchar>
#include <memory>
#include <utility>
#include <vector>

namespace tolvane::platform {
namespace {

// ---- The file operations, each one counted in a test build, so that a
// test can make any one of them fail (platform/file_faults.h), as the POSIX
// layer's are: the opens, reads, writes, flushes, renames and replacements, and checked closes
// of files, and the claim's mutex (the POSIX layer's lock). Each takes the
// system call's own arguments. In the programs' build the check is a
// constant and goes. Opens that only look at a file's identity or kind, as
// POSIX's stat, and the best-effort look at stale hidden files, are not
// counted.

bool FailsNow() {
    const int error = testing::FileOperationFault();
    if (error == 0) return false;
    ::SetLastError(static_cast<DWORD>(error));
    return true;
}

HANDLE CountedCreateFile(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security, DWORD disposition,
                         DWORD flags, HANDLE model) {
    return FailsNow() ? INVALID_HANDLE_VALUE : ::CreateFileW(name, access, share, security, disposition, flags, model);
}
HANDLE CountedReOpenFile(HANDLE file, DWORD access, DWORD share, DWORD flags) {
    return FailsNow() ? INVALID_HANDLE_VALUE : ::ReOpenFile(file, access, share, flags);
}
BOOL CountedReplaceFile(LPCWSTR replaced, LPCWSTR replacement, DWORD flags) {
    return FailsNow() ? FALSE : ::ReplaceFileW(replaced, replacement, nullptr, flags, nullptr, nullptr);
}
BOOL CountedReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED overlapped) {
    return FailsNow() ? FALSE : ::ReadFile(file, buffer, size, got, overlapped);
}
BOOL CountedWriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED overlapped) {
    return FailsNow() ? FALSE : ::WriteFile(file, data, size, written, overlapped);
}
BOOL CountedFlushFileBuffers(HANDLE file) { return FailsNow() ? FALSE : ::FlushFileBuffers(file); }
BOOL CountedMoveFileEx(LPCWSTR from, LPCWSTR to, DWORD flags) {
    return FailsNow() ? FALSE : ::MoveFileExW(from, to, flags);
}
HANDLE CountedCreateMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCWSTR name) {
    return FailsNow() ? nullptr : ::CreateMutexW(security, owned, name);
}
// The handle is given up whatever the outcome, as a failed CloseHandle gives it up.
BOOL CountedCloseHandle(HANDLE handle) {
    const int error = testing::FileOperationFault();
    const BOOL closed = ::CloseHandle(handle);
    if (error == 0) return closed;
    ::SetLastError(static_cast<DWORD>(error));
    return FALSE;
}

std::wstring WideName(const std::string& name) { return WideText(name); }

[[noreturn]] void ThrowLastError(const std::string& path) { ThrowIoError(static_cast<int>(::GetLastError()), path); }

HANDLE Raw(const FileHandle& handle) { return reinterpret_cast<HANDLE>(handle.Get()); }

// Takes a handle CreateFileW gave (INVALID_HANDLE_VALUE on failure) into
// the keeping of a FileHandle.
FileHandle Owned(HANDLE handle) { return FileHandle(reinterpret_cast<std::intptr_t>(handle)); }

// Writes all bytes. Returns 0, or the error of the write that stopped short;
// a write that stops short without an error is a full disk.
DWORD WriteAll(HANDLE file, const char* data, std::size_t size) {
    while (size > 0) {
        const DWORD request = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!CountedWriteFile(file, data, request, &written, nullptr)) return ::GetLastError();
        if (written == 0) return ERROR_DISK_FULL;
        data += written;
        size -= written;
    }
    return 0;
}

// Cuts the file back to `size` bytes, taking back what a failed write left
// after it. Best effort: the write's own error is the one reported.
void CutBackTo(HANDLE file, std::int64_t size) {
    LARGE_INTEGER end{};
    end.QuadPart = size;
    if (::SetFilePointerEx(file, end, nullptr, FILE_BEGIN)) (void)::SetEndOfFile(file);
}

// Writes the bytes as one request, the file holding `sizeBefore` bytes:
// whole, or not at all (what a failed write left is taken back before its
// error is thrown).
void WriteWholeOrNothing(HANDLE file, const char* data, std::size_t size, std::int64_t sizeBefore,
                         const std::string& path) {
    if (const DWORD error = WriteAll(file, data, size); error != 0) {
        CutBackTo(file, sizeBefore);
        ThrowIoError(static_cast<int>(error), path);
    }
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
    return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

// An output file, shared for reading only while it is open.
HANDLE OpenOutput(const wchar_t* wideName, DWORD disposition) {
    return CountedCreateFile(wideName, GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
}

// The volume and file index of an existing file or folder.
bool NamedFileInformation(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access rights asked: only the file's identity is read, so a file
    // that another program holds locked is still recognised.
    const FileHandle file =
        Owned(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.IsOpen() && ::GetFileInformationByHandle(Raw(file), &info) != 0;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The names the system keeps for its devices, in any folder and with any
// extension (CON, NUL, PRN, AUX, COM1..COM9, LPT1..LPT9: "nul.adi" is the
// null device), and every name in the device namespace ("\\.\...").
bool IsDeviceName(const std::string& path) {
    if (path.rfind("\\\\.\\", 0) == 0 || path.rfind("//./", 0) == 0) return true;
    std::string base = FileNameOf(path);
    base = base.substr(0, base.find('.'));
    while (!base.empty() && base.back() == ' ') base.pop_back();  // "CON .txt" is CON too
    for (char& c : base) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (base == "CON" || base == "NUL" || base == "PRN" || base == "AUX" || base == "CONIN$" || base == "CONOUT$")
        return true;
    return base.size() == 4 && (base.rfind("COM", 0) == 0 || base.rfind("LPT", 0) == 0) && base[3] >= '1' &&
           base[3] <= '9';
}

// True while the name denotes the open file.
bool StillUnder(HANDLE file, const std::string& name) {
    BY_HANDLE_FILE_INFORMATION held{};
    BY_HANDLE_FILE_INFORMATION named{};
    return ::GetFileInformationByHandle(file, &held) != 0 && NamedFileInformation(name, named) &&
           SameIdentity(held, named);
}

// The claim of one file: a named mutex of its identity. The system drops it
// with the process that made it, however that process ends.
//
// An identity can outlive its file for a moment: a run that removes the file
// it made lets go of the file's mutex just after, and a system whose file
// identities are inode numbers (Wine's) gives the number to the next file
// made at once, perhaps by another run. A mutex found existing is therefore
// asked for again a few times over half a second before the file is taken
// for one another run is writing; a run at work holds its mutex far longer.
constexpr int kMutexAttempts = 25;
constexpr DWORD kMutexPauseMilliseconds = 20;

ClaimGuard ClaimMutex(HANDLE file, const std::string& path) {
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!::GetFileInformationByHandle(file, &identity)) ThrowLastError(path);
    wchar_t mutexName[96];
    (void)::swprintf(mutexName, 96, L"Global\\Tolvane output %08lX-%08lX%08lX", identity.dwVolumeSerialNumber,
                     identity.nFileIndexHigh, identity.nFileIndexLow);
    for (int attempt = 1;; ++attempt) {
        // A failed call gives no handle (0), which the guard then does not close.
        ClaimGuard mutex(reinterpret_cast<std::intptr_t>(CountedCreateMutex(nullptr, FALSE, mutexName)));
        const DWORD error = ::GetLastError();
        // ERROR_ACCESS_DENIED: it exists, made by a run of another user.
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED) {
            if (attempt < kMutexAttempts) {
                mutex = ClaimGuard();
                ::Sleep(kMutexPauseMilliseconds);
                continue;
            }
            throw RunError(path + " is being written by another run");
        }
        if (!mutex.IsHeld()) ThrowIoError(static_cast<int>(error), path);
        return mutex;
    }
}

// The folder part of a name, with its separator; "" when it has none.
std::string FolderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

constexpr int kClaimAttempts = 100;

FileIdentity IdentityOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

bool IdentityOfOpen(HANDLE file, FileIdentity& identity) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file, &info)) return false;
    identity = IdentityOf(info);
    return true;
}

// True when the open file begins with `mark`.
bool BeginsWith(HANDLE file, std::string_view mark) {
    std::string start(mark.size(), '\0');
    DWORD got = 0;
    return ::ReadFile(file, start.data(), static_cast<DWORD>(start.size()), &got, nullptr) && got == start.size() &&
           start == mark;
}

// Removes the hidden files left beside `target` by runs that were killed
// before they could remove them: named as this run would name its own,
// beginning with the claim's mark, and held by no run (no run's mutex for
// their identity exists; this run's, made here, keeps others out meanwhile).
void RemoveStaleStagedFiles(const std::string& target, std::string_view mark) {
    const std::string folder = FolderPart(target);
    const std::string fileName = target.substr(folder.size());
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW(WideName(folder + ".*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = Utf8Text(found.cFileName);
        if (!IsStagedFileNameOf(name, fileName)) continue;
        const std::string path = folder + name;
        const FileHandle file = Owned(::CreateFileW(WideName(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.IsOpen() || ::GetFileType(Raw(file)) != FILE_TYPE_DISK) continue;
        try {
            const ClaimGuard mutex = ClaimMutex(Raw(file), path);
            if (BeginsWith(Raw(file), mark) && StillUnder(Raw(file), path)) (void)::DeleteFileW(WideName(path).c_str());
        } catch (const RunError&) {
            // Held by a run at work: left alone.
        }
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
}

IoFailure FailureOf(DWORD code) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return IoFailure::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY: return IoFailure::InvalidFilename;
    case ERROR_TOO_MANY_OPEN_FILES: return IoFailure::TooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT: return IoFailure::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return IoFailure::DiskFull;
    case ERROR_FILE_TOO_LARGE: return IoFailure::FileTooLarge;
    default: return IoFailure::Other;
    }
}

}  // namespace

std::string IoErrorText(int code, const std::string& /*path*/) {
    return IoFailureText(FailureOf(static_cast<DWORD>(code)), code);
}

void ThrowIoError(int code, const std::string& path) {
    // 32 and 33: another program holds the file, or a part of it, locked.
    const bool inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    throw RunError(IoErrorText(code, path), path, inUse);
}

void ThrowAccessDenied(const std::string& path) { ThrowIoError(ERROR_ACCESS_DENIED, path); }

EntryKind KindOf(const std::string& path) {
    if (IsDeviceName(path)) return EntryKind::Device;
    // No access rights asked: nothing is read and nothing waits, and a file
    // another program holds is still looked at. Devices (CON, NUL, COM1) and
    // pipes may show the attributes of a file; the handle's type tells them.
    const FileHandle entry =
        Owned(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.IsOpen()) return KindOfFailure(FailureOf(::GetLastError()));
    BY_HANDLE_FILE_INFORMATION info{};
    switch (::GetFileType(Raw(entry))) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return EntryKind::Device;
    case FILE_TYPE_PIPE: return EntryKind::Pipe;
    default: return EntryKind::Other;
    }
    if (::GetFileInformationByHandle(Raw(entry), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EntryKind::Folder;
    return EntryKind::RegularFile;
}

bool DenotesStandardStream(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION named{};
    if (!NamedFileInformation(path, named)) return false;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE stream = ::GetStdHandle(which);
        BY_HANDLE_FILE_INFORMATION info{};
        if (stream == nullptr || stream == INVALID_HANDLE_VALUE || ::GetFileType(stream) != FILE_TYPE_DISK) continue;
        if (::GetFileInformationByHandle(stream, &info) && SameIdentity(info, named)) return true;
    }
    return false;
}

std::wstring WideText(std::string_view text) {
    if (text.empty()) return {};
    if (text.size() > static_cast<std::size_t>(INT_MAX)) ThrowIoError(ERROR_FILENAME_EXCED_RANGE, std::string(text));
    const int size = static_cast<int>(text.size());
    UINT codePage = CP_UTF8;
    int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length == 0) {
        codePage = CP_ACP;
        length = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Text(std::wstring_view text) {
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX)) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

SystemName::SystemName(std::string path) : path_(std::move(path)), wide_(WideText(path_)) {}

void ClaimGuard::Release() noexcept {
    if (held_ != 0) ::CloseHandle(reinterpret_cast<HANDLE>(held_));
    held_ = 0;
}

void FileHandle::Close(const std::string& path) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value_);
    value_ = kNone;
    if (!CountedCloseHandle(handle)) ThrowLastError(path);
}

void FileHandle::CloseQuietly() noexcept {
    if (value_ != kNone) ::CloseHandle(reinterpret_cast<HANDLE>(value_));
    value_ = kNone;
}

void SourceFile::Open(const std::string& path) {
    path_ = path;
    // Read access only: the log is never written. Other programs may go on
    // reading and writing it meanwhile. A folder does not open without
    // backup semantics and is refused with "File access denied".
    const HANDLE file = CountedCreateFile(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = Owned(file);
    // Only a file on disk is a log: a device or a pipe is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
}

namespace {

// A name of the device namespace (\\.\PhysicalDrive1, \\.\C:, and the
// \\?\ forms that name a volume or a device), not of a file.
bool InDeviceNamespace(const std::string& path) {
    std::string head = path.substr(0, 14);
    for (char& c : head) c = static_cast<char>(c == '/' ? '\\' : std::toupper(static_cast<unsigned char>(c)));
    return head.rfind("\\\\.\\", 0) == 0 || head.rfind("\\\\?\\GLOBALROOT", 0) == 0 ||
           head.rfind("\\\\?\\VOLUME{", 0) == 0;
}

}  // namespace

void SourceFile::OpenImage(const std::string& path) {
    // Reading a disk while it fails makes it worse, and a disk in use keeps
    // changing: on Windows only images are carved.
    if (InDeviceNamespace(path))
        throw RunError(
            "Is a disk or a device: on Windows Tolvane carves disk images only. Make an image of the disk "
            "first (GNU ddrescue, for one) and carve the image",
            path);
    Open(path);
}

std::int64_t SourceFile::Size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(Raw(handle_), &size)) ThrowLastError(path_);
    return static_cast<std::int64_t>(size.QuadPart);
}

int SourceFile::Read(std::uint8_t* buffer, int max) {
    int delivered = 0;
    while (delivered < max) {
        DWORD got = 0;
        if (!CountedReadFile(Raw(handle_), buffer + delivered, static_cast<DWORD>(max - delivered), &got, nullptr)) {
            ThrowLastError(path_);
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
    const HANDLE file = OpenOutput(WideName(path).c_str(), CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = Owned(file);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    WriteWholeOrNothing(Raw(handle_), data, size, size_, path_);
    size_ += static_cast<std::int64_t>(size);
}

void WrittenFile::SyncToDevice() {
    if (!CountedFlushFileBuffers(Raw(handle_))) ThrowLastError(path_);
}

void WrittenFile::Close() { handle_.Close(path_); }

std::string ReadFileStart(const std::string& path, std::size_t max) {
    const FileHandle file = Owned(CountedCreateFile(WideName(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) ThrowLastError(path);
    if (::GetFileType(Raw(file)) != FILE_TYPE_DISK) ThrowAccessDenied(path);
    std::string start(max, '\0');
    std::size_t filled = 0;
    while (filled < max) {
        DWORD got = 0;
        const DWORD request = static_cast<DWORD>(max - filled > 0x40000000 ? 0x40000000 : max - filled);
        if (!CountedReadFile(Raw(file), start.data() + filled, request, &got, nullptr)) ThrowLastError(path);
        if (got == 0) break;
        filled += got;
    }
    start.resize(filled);
    return start;
}

void AppendAndClose(const SystemName& name, const char* data, std::size_t size) {
    // OPEN_EXISTING: an output file removed since the last line is not made
    // again. Nobody else can write while it is open, so the end found here
    // stays the end. The name was widened once, for the whole run.
    const std::string& path = name.Path();
    FileHandle file = Owned(OpenOutput(name.Wide(), OPEN_EXISTING));
    if (!file.IsOpen()) ThrowLastError(path);
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(Raw(file), LARGE_INTEGER{}, &end, FILE_END)) ThrowLastError(path);
    WriteWholeOrNothing(Raw(file), data, size, end.QuadPart, path);
    file.Close(path);
}

OutputClaim::~OutputClaim() { Withdraw(); }

void OutputClaim::Take(const std::string& path, std::string_view mark) {
    path_ = path;
    target_ = path;
    if (!mark.empty()) RemoveStaleStagedFiles(target_, mark);
    // Read access alone, every kind of sharing: the run's own writes (shared
    // for reading only) still open beside it. Created when missing, never
    // emptied: the file under the name is not touched. The claim is a named
    // mutex of the file's identity rather than a lock on the file: with a
    // lock held, Wine keeps every handle of the file that the run's per-line
    // writes close open until the lock goes, and a long run ran out of
    // handles. Once held, the file must still be the one under the name: a
    // run that let go of its claim may have removed it since it was opened.
    const std::wstring name = WideName(path);
    for (int attempt = 1;; ++attempt) {
        HANDLE file = CountedCreateFile(name.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        created_ = file != INVALID_HANDLE_VALUE;
        if (!created_ && ::GetLastError() == ERROR_FILE_EXISTS)
            file = CountedCreateFile(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
        FileHandle handle = Owned(file);
        // A file made here is this run's to remove, should its claim fail.
        if (created_) {
            staged_ = std::move(handle);
            stagedName_ = target_;
        }
        if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
        ClaimGuard mutex = ClaimMutex(file, path);
        if (!StillUnder(file, target_)) {
            if (attempt < kClaimAttempts) continue;
            throw RunError(path + " is being written by another run");
        }
        if (created_) {
            stagedGuard_ = std::move(mutex);
        } else {
            handle_ = std::move(handle);
            guard_ = std::move(mutex);
            MakeStagedFile();
        }
        if (!IdentityOfOpen(Raw(staged_), stagedIdentity_)) ThrowLastError(path);
        if (!mark.empty()) Write(mark.data(), mark.size());
        nameIsNew_ = true;
        return;
    }
}

void OutputClaim::MakeStagedFile() {
    const std::size_t folderLength = FolderPart(target_).size();
    for (int attempt = 1;; ++attempt) {
        wchar_t suffix[16];
        (void)::swprintf(suffix, 16, L"%08lX",
                         static_cast<unsigned long>(::GetTickCount64() ^ (::GetCurrentProcessId() << 12) ^
                                                    (static_cast<unsigned long>(attempt) * 0x9E3779B9ul)));
        stagedName_ = target_.substr(0, folderLength) + StagedFileName(target_.substr(folderLength), Utf8Text(suffix));
        const HANDLE file = CountedCreateFile(WideName(stagedName_).c_str(), GENERIC_READ, kShareAll, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_EXISTS && attempt < kClaimAttempts) continue;
        if (file == INVALID_HANDLE_VALUE) ThrowLastError(path_);
        staged_ = Owned(file);
        break;
    }
    stagedGuard_ = ClaimMutex(Raw(staged_), path_);
}

void OutputClaim::Write(const char* data, std::size_t size) {
    // A handle of its own for writing, kept while the file is written
    // through it (the report all the run, the ADIF file until its first
    // line); the claim's handle has read access only.
    if (!writer_.IsOpen()) {
        writer_ = Owned(CountedCreateFile(WideName(placed_ ? target_ : stagedName_).c_str(), GENERIC_WRITE, kShareAll,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writer_.IsOpen()) ThrowLastError(path_);
    }
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(Raw(writer_), LARGE_INTEGER{}, &end, FILE_END)) ThrowLastError(path_);
    WriteWholeOrNothing(Raw(writer_), data, size, end.QuadPart, path_);
}

void OutputClaim::AppendUnderName(const SystemName& name, const char* data, std::size_t size) {
    // OPEN_EXISTING: an output file removed since the last line is not made
    // again. Nobody else can write while it is open, so the end found here
    // stays the end; and the name must still lead to this run's file.
    const std::string& path = name.Path();
    FileHandle file = Owned(OpenOutput(name.Wide(), OPEN_EXISTING));
    if (!file.IsOpen()) ThrowLastError(path);
    FileIdentity named;
    if (!IdentityOfOpen(Raw(file), named)) ThrowLastError(path);
    if (!(named == stagedIdentity_)) {
        file = FileHandle();
        throw RunError(TakenOverText(path_));
    }
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(Raw(file), LARGE_INTEGER{}, &end, FILE_END)) ThrowLastError(path);
    WriteWholeOrNothing(Raw(file), data, size, end.QuadPart, path);
    file.Close(path);
}

void OutputClaim::Place() {
    if (placed_) return;
    // The name must still lead to the file claimed: a file another program
    // put there since is not replaced. One removed meanwhile is not missed.
    BY_HANDLE_FILE_INFORMATION named{};
    const bool nameExists = NamedFileInformation(target_, named);
    FileIdentity claimed;
    if (nameExists && (!IdentityOfOpen(Raw(created_ ? staged_ : handle_), claimed) || !(IdentityOf(named) == claimed)))
        throw RunError(TakenOverText(path_));
    if (created_ && !nameExists) ThrowIoError(ERROR_FILE_NOT_FOUND, path_);
    // Every handle of this run's on the file it replaces is closed first: a
    // file with an open handle cannot give up its name. The mutex goes on
    // holding its claim. The writer goes too, as the run's per-line writes
    // share the file for reading only.
    writer_ = FileHandle();
    handle_ = FileHandle();
    if (!created_) ReplaceWithStaged(claimed);
    // The replaced file is gone, and its identity may be given to a new file
    // (Wine's are inode numbers, which the system reuses at once): its mutex
    // goes, and the new file's goes on holding the name.
    if (!created_) guard_ = ClaimGuard();
    placed_ = true;
}

namespace {

HANDLE OpenToHold(const std::string& name) {
    return CountedCreateFile(WideName(name).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

// The new file takes the old one's name and, with ReplaceFileW, its
// attributes, ACL and streams. Where that fails having let go of the old
// file's name already, the new file takes the name by a plain rename.
// ReplaceFileW opens the new file for itself alone: the claim's handle on it
// is closed meanwhile (its mutex goes on holding the claim), and opened again
// on the file under the name, or, after a failure, under its hidden name, so
// that letting the claim go still removes it.
void OutputClaim::ReplaceWithStaged(const FileIdentity& replaced) {
    const std::wstring target = WideName(target_);
    const std::wstring staged = WideName(stagedName_);
    staged_ = FileHandle();
    if (!CountedReplaceFile(target.c_str(), staged.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS)) {
        const DWORD error = ::GetLastError();
        const bool oldNameKept = ::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES &&
                                 error != ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
                                 error != ERROR_UNABLE_TO_MOVE_REPLACEMENT_2;
        if (oldNameKept ||
            !CountedMoveFileEx(staged.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            const DWORD failure = oldNameKept ? error : ::GetLastError();
            staged_ = Owned(OpenToHold(stagedName_));
            ThrowIoError(static_cast<int>(failure), path_);
        }
    }
    staged_ = Owned(OpenToHold(target_));
    FileIdentity now;
    if (!staged_.IsOpen() || !IdentityOfOpen(Raw(staged_), now)) ThrowLastError(path_);
    // A system that gives the result the replaced file's identity: that
    // file's mutex holds the claim from here.
    if (now == replaced) stagedGuard_ = std::move(guard_);
    else if (!(now == stagedIdentity_)) throw RunError(TakenOverText(path_));
    stagedIdentity_ = now;
}

bool OutputClaim::StillUnderItsName() const { return staged_.IsOpen() && StillUnder(Raw(staged_), target_); }

void OutputClaim::SyncToDevice() {
    // The file the claim holds is flushed, as the POSIX layer syncs the
    // descriptor it holds; never a file found again by its name, which
    // another program may have put there since. Flushing needs write access,
    // which the claim's handle has not: a handle of the same file is made
    // from it. The folder's names are the system's to flush: Windows has no
    // call for it.
    FileHandle file = Owned(CountedReOpenFile(Raw(staged_), GENERIC_WRITE, kShareAll, 0));
    if (!file.IsOpen()) ThrowLastError(path_);
    if (!CountedFlushFileBuffers(Raw(file))) ThrowLastError(path_);
    file.Close(path_);
}

void OutputClaim::Release() {
    Withdraw();
    writer_ = FileHandle();
    staged_ = FileHandle();
    handle_ = FileHandle();
    stagedGuard_ = ClaimGuard();
    guard_ = ClaimGuard();
}

void OutputClaim::Withdraw() noexcept {
    // Only the file this run made and still holds under its name goes; the
    // mutex keeps other runs from putting one of theirs there meanwhile.
    if (placed_ || !staged_.IsOpen()) return;
    writer_ = FileHandle();
    if (StillUnder(Raw(staged_), stagedName_)) (void)::DeleteFileW(WideName(stagedName_).c_str());
    staged_ = FileHandle();
    // The file is gone and its identity free for the next file made: its
    // mutex goes at once, not with the rest of the claim.
    stagedGuard_ = ClaimGuard();
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!NamedFileInformation(a, first) || !NamedFileInformation(b, second)) return false;
    return SameIdentity(first, second);
}

RegionalSymbol ReadRegionalDecimalSymbol() {
    wchar_t symbol[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8) == 0 || symbol[0] == L'\0') return {};
    // A log's date texts are written with "." or ","; any other regional
    // symbol (one beyond ASCII, or of several characters) cannot read them.
    if ((symbol[0] == L'.' || symbol[0] == L',') && symbol[1] == L'\0') return {static_cast<char>(symbol[0]), false};
    return {'.', true};
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }

bool IsSystemHelpSwitch(const std::string& argument) { return argument == "/?"; }

bool StderrIsTerminal() {
    const HANDLE stderrHandle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return stderrHandle != nullptr && stderrHandle != INVALID_HANDLE_VALUE &&
           ::GetFileType(stderrHandle) == FILE_TYPE_CHAR && ::GetConsoleMode(stderrHandle, &mode) != 0;
}

namespace {

volatile LONG gStopRequest = 0;  // a StopRequest, as a number
HANDLE gRunEnded = nullptr;      // set when the watch ends

BOOL WINAPI NoteStopRequest(DWORD event) {
    StopRequest request = StopRequest::Interrupt;
    if (event == CTRL_CLOSE_EVENT) request = StopRequest::HangUp;
    if (event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) request = StopRequest::Terminate;
    (void)::InterlockedCompareExchange(&gStopRequest, static_cast<LONG>(request), 0);
    // The process ends once this returns from a console being closed or a
    // session ending: the run is given the time the system allows to end in
    // order first.
    if (request != StopRequest::Interrupt && gRunEnded != nullptr) (void)::WaitForSingleObject(gRunEnded, 4500);
    return TRUE;
}

}  // namespace

StopRequestWatch::StopRequestWatch() {
    gStopRequest = 0;
    gRunEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    (void)::SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl+C reaches the handler even if a parent turned it off
    (void)::SetConsoleCtrlHandler(NoteStopRequest, TRUE);
}

StopRequestWatch::~StopRequestWatch() {
    (void)::SetConsoleCtrlHandler(NoteStopRequest, FALSE);
    // A handler that is waiting goes on now; each watch makes its own event
    // and closes it, so a program that runs many runs keeps no handles.
    const HANDLE runEnded = gRunEnded;
    gRunEnded = nullptr;
    if (runEnded != nullptr) {
        (void)::SetEvent(runEnded);
        (void)::CloseHandle(runEnded);
    }
}

StopRequest StopRequested() { return static_cast<StopRequest>(gStopRequest); }

void RequestStop() { (void)::InterlockedCompareExchange(&gStopRequest, static_cast<LONG>(StopRequest::Interrupt), 0); }

void ReportFileSizeLimitAsError() {}

void ReportClosedPipesAsErrors() {}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // argv holds the arguments in the ANSI code page, which cannot spell
    // every file name; the wide command line can. Its array is freed on every
    // path out, a failed conversion included.
    int count = 0;
    const std::unique_ptr<wchar_t*, decltype(&::LocalFree)> wide(::CommandLineToArgvW(::GetCommandLineW(), &count),
                                                                 &::LocalFree);
    if (wide == nullptr) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide.get()[i]));  // a zero-ended text
    return arguments;
}

int AnsiCodePage() { return static_cast<int>(GetACP()); }

}  // namespace tolvane::platform
