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

[[noreturn]] void ThrowLastError(const std::string& path) {
    ThrowIoError(static_cast<int>(::GetLastError()), path);
}

// A file handle that is closed on every path out of a scope; Close() checks.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void Close(const std::string& path) {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        if (!::CloseHandle(handle)) ThrowLastError(path);
    }

private:
    HANDLE handle_;
};

// Writes all bytes; a write that stops short without an error is a full disk.
void WriteAll(HANDLE file, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        const DWORD request = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
        DWORD written = 0;
        if (!::WriteFile(file, data, request, &written, nullptr)) ThrowLastError(path);
        if (written == 0) ThrowIoError(ERROR_DISK_FULL, path);
        data += written;
        size -= written;
    }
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
    return file.valid() && ::GetFileInformationByHandle(file.get(), &info) != 0;
}

}  // namespace

std::string IoErrorText(int code, const std::string& /*path*/) {
    switch (code) {
    case ERROR_FILE_NOT_FOUND: return "File not found";
    case ERROR_PATH_NOT_FOUND: return "Invalid filename";
    case ERROR_TOO_MANY_OPEN_FILES: return "Too many open files";
    case ERROR_ACCESS_DENIED: return "File access denied";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return "Disk full";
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
    if (!entry.valid()) {
        const DWORD error = ::GetLastError();
        // Any other failure is left to the run's own open, which reports it.
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? EntryKind::Missing
                                                                                : EntryKind::RegularFile;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (::GetFileType(entry.get()) != FILE_TYPE_DISK) return EntryKind::Other;
    if (::GetFileInformationByHandle(entry.get(), &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return EntryKind::Other;
    return EntryKind::RegularFile;
}

SourceFile::~SourceFile() {
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

void SourceFile::Open(const std::string& path) {
    path_ = path;
    // Read access only: the log is never written. Other programs may go on
    // reading and writing it meanwhile. A folder does not open without
    // backup semantics and is refused with "File access denied".
    const HANDLE file = ::CreateFileW(WideName(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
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
    const HANDLE file = OpenOutput(path, CREATE_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) ThrowLastError(path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
}

void WrittenFile::Write(const char* data, std::size_t size) {
    WriteAll(reinterpret_cast<HANDLE>(handle_), data, size, path_);
}

void WrittenFile::Close() {
    const HANDLE file = reinterpret_cast<HANDLE>(handle_);
    handle_ = -1;
    if (!::CloseHandle(file)) ThrowLastError(path_);
}

void RemoveCreatedFile(const std::string& path) { (void)::DeleteFileW(WideName(path).c_str()); }

void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces,
                    std::size_t pieceCount) {
    Handle file(OpenOutput(path, CREATE_ALWAYS));
    if (!file.valid()) ThrowLastError(path);
    for (std::size_t i = 0; i < pieceCount; ++i) {
        WriteAll(file.get(), data, pieces[i], path);
        data += pieces[i];
    }
    file.Close(path);
}

void AppendAndClose(const std::string& path, const char* data, std::size_t size) {
    // OPEN_EXISTING: an output file removed since the last line is not made
    // again. Nobody else can write while it is open, so the end found here
    // stays the end.
    Handle file(OpenOutput(path, OPEN_EXISTING));
    if (!file.valid()) ThrowLastError(path);
    if (!::SetFilePointerEx(file.get(), LARGE_INTEGER{}, nullptr, FILE_END)) ThrowLastError(path);
    WriteAll(file.get(), data, size, path);
    file.Close(path);
}

void ClearReadOnly(const std::string& path) {
    const std::wstring name = WideName(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    // The low 16 bits written back with the read-only bit cleared; the
    // outcome is not looked at, a failed open later says what is wrong.
    (void)::SetFileAttributesW(name.c_str(), (attributes & 0xFFFFu) & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
}

bool SameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    if (!FileIdentity(a, first) || !FileIdentity(b, second)) return false;
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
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
