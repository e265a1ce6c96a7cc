// The platform layer on Windows, through the Win32 API. Names arrive as
// UTF-8 and are turned into UTF-16 right here, so a file of any name can be
// read and written.
#include "platform/platform.h"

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

// The wide form of a UTF-8 name. A name that is not valid UTF-8 is taken in
// the system's ANSI code page instead, as a Windows program would read it.
std::wstring WideName(const std::string& name) {
    if (name.empty()) return {};
    if (name.size() > static_cast<std::size_t>(INT_MAX)) ThrowIoError(ERROR_FILENAME_EXCED_RANGE, name);
    const int size = static_cast<int>(name.size());
    UINT codePage = CP_UTF8;
    int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (length == 0) {
        codePage = CP_ACP;
        length = ::MultiByteToWideChar(codePage, 0, name.data(), size, nullptr, 0);
    }
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, name.data(), size, wide.data(), length);
    return wide;
}

std::string Utf8Text(const wchar_t* text) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), length, nullptr, nullptr);
    narrow.pop_back();  // the terminating zero
    return narrow;
}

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
        if (!::WriteFile(file, data, request, &written, nullptr)) return ::GetLastError();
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
HANDLE OpenOutput(const std::string& path, DWORD disposition) {
    return ::CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The volume and file index of an existing file or folder.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access rights asked: only the file's identity is read, so a file
    // that another program holds locked is still recognised.
    const FileHandle file =
        Owned(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.IsOpen() && ::GetFileInformationByHandle(Raw(file), &info) != 0;
}

}  // namespace

std::string IoErrorText(int code, const std::string& /*path*/) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "File not found";
    case ERROR_PATH_NOT_FOUND: return "Path not found";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_ACCESS_DENIED: return "File access denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "Disk full";
    case ERROR_FILE_TOO_LARGE: return "File too large: over the size limit of the system or of the process";
    default: return "I/O error " + std::to_string(code);
    }
}

void ThrowIoError(int code, const std::string& path) {
    // 32 and 33: another program holds the file, or a part of it, locked.
    const bool inUse = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION;
    throw RunError(IoErrorText(code, path), path, inUse);
}

void ThrowAccessDenied(const std::string& path) { ThrowIoError(ERROR_ACCESS_DENIED, path); }

EntryKind KindOf(const std::string& path) {
    // No access rights asked: nothing is read and nothing waits, and a file
    // another program holds is still looked at. Devices (CON, NUL, COM1) and
    // pipes may show the attributes of a file; the handle's type tells them.
    const FileHandle entry =
        Owned(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.IsOpen()) {
        const DWORD error = ::GetLastError();
        // Any other failure is left to the run's own open, which reports it.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                              : EntryKind::RegularFile;
    }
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
    if (!FileIdentity(path, named)) return false;
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE stream = ::GetStdHandle(which);
        BY_HANDLE_FILE_INFORMATION info{};
        if (stream == nullptr || stream == INVALID_HANDLE_VALUE || ::GetFileType(stream) != FILE_TYPE_DISK) continue;
        if (::GetFileInformationByHandle(stream, &info) && SameIdentity(info, named)) return true;
    }
    return false;
}

void FileHandle::Close(const std::string& path) {
    const HANDLE handle = reinterpret_cast<HANDLE>(value_);
    value_ = kNone;
    if (!::CloseHandle(handle)) ThrowLastError(path);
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
    const HANDLE file = ::CreateFileW(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = Owned(file);
    // Only a file on disk is a log: a device or a pipe is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
}

namespace {

// A name of the device namespace (\\.\PhysicalDrive1, \\.\C:, and the
// \\?\ forms that name a volume or a device), not of a file.
bool IsDeviceName(const std::string& path) {
    std::string head = path.substr(0, 14);
    for (char& c : head) c = static_cast<char>(c == '/' ? '\\' : std::toupper(static_cast<unsigned char>(c)));
    return head.rfind("\\\\.\\", 0) == 0 || head.rfind("\\\\?\\GLOBALROOT", 0) == 0 ||
           head.rfind("\\\\?\\VOLUME{", 0) == 0;
}

}  // namespace

void SourceFile::OpenImage(const std::string& path) {
    // Reading a disk while it fails makes it worse, and a disk in use keeps
    // changing: on Windows only images are carved.
    if (IsDeviceName(path))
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
        if (!::ReadFile(Raw(handle_), buffer + delivered, static_cast<DWORD>(max - delivered), &got, nullptr)) {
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
    const HANDLE file = OpenOutput(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = Owned(file);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    WriteWholeOrNothing(Raw(handle_), data, size, size_, path_);
    size_ += static_cast<std::int64_t>(size);
}

void WrittenFile::SyncToDevice() {
    if (!::FlushFileBuffers(Raw(handle_))) ThrowLastError(path_);
}

void WrittenFile::Close() { handle_.Close(path_); }

void RemoveCreatedFile(const std::string& path) { (void)::DeleteFileW(WideName(path).c_str()); }

void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces, std::size_t pieceCount) {
    FileHandle file = Owned(OpenOutput(path, CREATE_ALWAYS));
    if (!file.IsOpen()) ThrowLastError(path);
    std::int64_t written = 0;
    for (std::size_t i = 0; i < pieceCount; ++i) {
        WriteWholeOrNothing(Raw(file), data, pieces[i], written, path);
        data += pieces[i];
        written += static_cast<std::int64_t>(pieces[i]);
    }
    file.Close(path);
}

void AppendAndClose(const std::string& path, const char* data, std::size_t size) {
    // OPEN_EXISTING: an output file removed since the last line is not made
    // again. Nobody else can write while it is open, so the end found here
    // stays the end.
    FileHandle file = Owned(OpenOutput(path, OPEN_EXISTING));
    if (!file.IsOpen()) ThrowLastError(path);
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(Raw(file), LARGE_INTEGER{}, &end, FILE_END)) ThrowLastError(path);
    WriteWholeOrNothing(Raw(file), data, size, end.QuadPart, path);
    file.Close(path);
}

void OutputClaim::Take(const std::string& path) {
    path_ = path;
    // Read access alone, every kind of sharing: the run's own writes (shared
    // for reading only) still open beside it. Created when missing, never
    // emptied: the file is not touched before the claim is held.
    const std::wstring name = WideName(path);
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file =
        ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    created_ = file != INVALID_HANDLE_VALUE;
    if (!created_ && ::GetLastError() == ERROR_FILE_EXISTS)
        file = ::CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                             nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = Owned(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
    // The claim is a named mutex of the file's identity rather than a lock
    // on the file: with a lock held, Wine keeps every handle of the file
    // that the run's per-line writes close open until the lock goes, and a
    // long run ran out of handles. The system drops the mutex with the
    // process that made it, however that process ends.
    BY_HANDLE_FILE_INFORMATION identity{};
    if (!::GetFileInformationByHandle(file, &identity)) ThrowLastError(path);
    wchar_t mutexName[96];
    (void)::swprintf(mutexName, 96, L"Global\\Tolvane output %08lX-%08lX%08lX", identity.dwVolumeSerialNumber,
                     identity.nFileIndexHigh, identity.nFileIndexLow);
    FileHandle mutex(reinterpret_cast<std::intptr_t>(::CreateMutexW(nullptr, FALSE, mutexName)));
    const DWORD error = ::GetLastError();
    // ERROR_ACCESS_DENIED: it exists, made by a run of another user.
    if (error == ERROR_ALREADY_EXISTS || error == ERROR_ACCESS_DENIED)
        throw RunError(path + " is being written by another run");
    if (mutex.Get() == 0) ThrowIoError(static_cast<int>(error), path);
    guard_ = std::move(mutex);
}

void OutputClaim::SyncToDevice() {
    // Flushing needs write access, which the claim's handle has not.
    FileHandle file = Owned(::CreateFileW(WideName(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.IsOpen()) ThrowLastError(path_);
    if (!::FlushFileBuffers(Raw(file))) ThrowLastError(path_);
    file.Close(path_);
}

void OutputClaim::Release() {
    guard_ = FileHandle();
    handle_ = FileHandle();
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!FileIdentity(a, first) || !FileIdentity(b, second)) return false;
    return SameIdentity(first, second);
}

char RegionalDecimalSymbol() {
    wchar_t symbol[8] = {};
    if (::GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol, 8) == 0 || symbol[0] == L'\0') return '.';
    if (symbol[0] < 0x80) return static_cast<char>(symbol[0]);
    // Texts are 8-bit: a symbol beyond ASCII is taken in the ANSI code page.
    char narrow = 0;
    BOOL lossy = FALSE;
    if (::WideCharToMultiByte(CP_ACP, 0, symbol, 1, &narrow, 1, nullptr, &lossy) != 1 || lossy) return '.';
    return narrow;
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
    if (gRunEnded != nullptr) (void)::SetEvent(gRunEnded);
}

StopRequest StopRequested() { return static_cast<StopRequest>(gStopRequest); }

void ReportFileSizeLimitAsError() {}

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
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide.get()[i]));
    return arguments;
}

}  // namespace tolvane::platform
