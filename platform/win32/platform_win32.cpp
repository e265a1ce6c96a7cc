// The platform layer on Windows, through the Win32 API. Names arrive as
// UTF-8 and are turned into UTF-16 right here, so a file of any name can be
// read and written.
#include "platform/platform.h"

#include <windows.h>
#include <shellapi.h>

#include <climits>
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

// A file handle that is closed on every path out of a scope; Close() checks.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    HANDLE Get() const { return handle_; }
    bool Valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close(const std::string& path) {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) ThrowLastError(path);
    }

private:
    HANDLE handle_;
};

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

// An output file, shared for reading only while it is open.
HANDLE OpenOutput(const std::string& path, DWORD disposition) {
    return ::CreateFileW(WideName(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, disposition,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The volume and file index of an existing file or folder.
bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // No access rights asked: only the file's identity is read, so a file
    // that another program holds locked is still recognised.
    Handle file(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file.Valid() && ::GetFileInformationByHandle(file.Get(), &info) != 0;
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
    Handle entry(::CreateFileW(WideName(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!entry.Valid()) {
        const DWORD error = ::GetLastError();
        // Any other failure is left to the run's own open, which reports it.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                              : EntryKind::RegularFile;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    switch (::GetFileType(entry.Get())) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_CHAR: return EntryKind::Device;
    case FILE_TYPE_PIPE: return EntryKind::Pipe;
    default: return EntryKind::Other;
    }
    if (::GetFileInformationByHandle(entry.Get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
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
        if (::GetFileInformationByHandle(stream, &info) && info.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
            info.nFileIndexHigh == named.nFileIndexHigh && info.nFileIndexLow == named.nFileIndexLow)
            return true;
    }
    return false;
}

SourceFile::~SourceFile() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void SourceFile::Open(const std::string& path) {
    path_ = path;
    // Read access only: the log is never written. Other programs may go on
    // reading and writing it meanwhile. A folder does not open without
    // backup semantics and is refused with "File access denied".
    const HANDLE file = ::CreateFileW(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    // Only a file on disk is a log: a device or a pipe is refused.
    if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
}

std::int64_t SourceFile::Size() {
    LARGE_INTEGER size{};
    if (!::GetFileSizeEx(reinterpret_cast<HANDLE>(handle_), &size)) ThrowLastError(path_);
    return static_cast<std::int64_t>(size.QuadPart);
}

int SourceFile::Read(std::uint8_t* buffer, int max) {
    int delivered = 0;
    while (delivered < max) {
        DWORD got = 0;
        if (!::ReadFile(reinterpret_cast<HANDLE>(handle_), buffer + delivered, static_cast<DWORD>(max - delivered),
                        &got, nullptr)) {
            ThrowLastError(path_);
        }
        if (got == 0) break;
        delivered += static_cast<int>(got);
    }
    return delivered;
}

void SourceFile::Close() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    if (!::CloseHandle(file)) ThrowLastError(path_);
}

WrittenFile::~WrittenFile() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void WrittenFile::Create(const std::string& path) {
    path_ = path;
    size_ = 0;
    const HANDLE file = OpenOutput(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    if (const DWORD error = WriteAll(file, data, size); error != 0) {
        CutBackTo(file, size_);
        ThrowIoError(static_cast<int>(error), path_);
    }
    size_ += static_cast<std::int64_t>(size);
}

void WrittenFile::SyncToDevice() {
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(handle_))) ThrowLastError(path_);
}

void WrittenFile::Close() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    if (!::CloseHandle(file)) ThrowLastError(path_);
}

void RemoveCreatedFile(const std::string& path) { (void)::DeleteFileW(WideName(path).c_str()); }

void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces, std::size_t pieceCount) {
    Handle file(OpenOutput(path, CREATE_ALWAYS));
    if (!file.Valid()) ThrowLastError(path);
    std::int64_t written = 0;
    for (std::size_t i = 0; i < pieceCount; ++i) {
        if (const DWORD error = WriteAll(file.Get(), data, pieces[i]); error != 0) {
            CutBackTo(file.Get(), written);
            ThrowIoError(static_cast<int>(error), path);
        }
        data += pieces[i];
        written += static_cast<std::int64_t>(pieces[i]);
    }
    file.Close(path);
}

void AppendAndClose(const std::string& path, const char* data, std::size_t size) {
    // OPEN_EXISTING: an output file removed since the last line is not made
    // again. Nobody else can write while it is open, so the end found here
    // stays the end.
    Handle file(OpenOutput(path, OPEN_EXISTING));
    if (!file.Valid()) ThrowLastError(path);
    LARGE_INTEGER end{};
    if (!::SetFilePointerEx(file.Get(), LARGE_INTEGER{}, &end, FILE_END)) ThrowLastError(path);
    if (const DWORD error = WriteAll(file.Get(), data, size); error != 0) {
        CutBackTo(file.Get(), end.QuadPart);
        ThrowIoError(static_cast<int>(error), path);
    }
    file.Close(path);
}

OutputClaim::~OutputClaim() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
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
    handle_ = reinterpret_cast<std::intptr_t>(file);
    if (::GetFileType(file) != FILE_TYPE_DISK) ThrowAccessDenied(path);
    // The lock lies far past any byte a file holds: a lock on Windows keeps
    // every other handle from the bytes it covers, the run's own included.
    OVERLAPPED beyondAnyData{};
    beyondAnyData.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &beyondAnyData)) return;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
        throw RunError(path + " is being written by another run");
    // A file system that keeps no locks: the run goes on unguarded.
    if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) return;
    ThrowIoError(static_cast<int>(error), path);
}

void OutputClaim::SyncToDevice() {
    // Flushing needs write access, which the claim's handle has not.
    Handle file(::CreateFileW(WideName(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.Valid()) ThrowLastError(path_);
    if (!::FlushFileBuffers(file.Get())) ThrowLastError(path_);
    file.Close(path_);
}

void OutputClaim::Release() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    if (file != INVALID_HANDLE_VALUE) ::CloseHandle(file);
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!FileIdentity(a, first) || !FileIdentity(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber && first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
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
    // every file name; the wide command line can.
    int count = 0;
    wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        arguments.assign(argv, argv + argc);
        return arguments;
    }
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Text(wide[i]));
    ::LocalFree(wide);
    return arguments;
}

}  // namespace tolvane::platform
