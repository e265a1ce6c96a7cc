// The system's viewers through the shell: ShellExecuteEx with the "open"
// verb, which opens a file with the program its kind is registered with and
// a folder in Explorer. In a test build the requests can be kept instead.
#include "platform/win32/system_viewer.h"

#include <shellapi.h>

#include "platform/win32/wide_text.h"

namespace tolvane::platform {

#ifdef TOLVANE_FILE_FAULTS
namespace testing {
namespace {

bool gKeepingRequests = false;

std::vector<std::string>& Requests() {
    static std::vector<std::string> requests;
    return requests;
}

}  // namespace

void KeepViewerRequests() { gKeepingRequests = true; }

const std::vector<std::string>& KeptViewerRequests() { return Requests(); }

}  // namespace testing
#endif

namespace {

// The full path of `path`; the name as it stands where it has none.
std::wstring FullPath(const std::string& path) {
    const std::wstring wide = WideText(path);
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = ::GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return wide;
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);  // the room it asked for, with its ending zero
    }
}

void OpenWithShell(HWND owner, const std::wstring& target) {
#ifdef TOLVANE_FILE_FAULTS
    if (testing::gKeepingRequests) {
        testing::Requests().push_back(Utf8Text(target));
        return;
    }
#endif
    SHELLEXECUTEINFOW request{};
    request.cbSize = sizeof request;
    request.hwnd = owner;
    request.lpVerb = L"open";
    request.lpFile = target.c_str();
    request.nShow = SW_SHOWNORMAL;
    // Without SEE_MASK_FLAG_NO_UI a failure is told by the shell itself.
    ::ShellExecuteExW(&request);
}

}  // namespace

void OpenWithSystemViewer(HWND owner, const std::string& path) { OpenWithShell(owner, FullPath(path)); }

void OpenFolderOf(HWND owner, const std::string& path) {
    std::wstring folder = FullPath(path);
    const std::size_t separator = folder.find_last_of(L"\\/");
    // A drive's root keeps its separator ("C:\"); any other folder goes without it.
    if (separator != std::wstring::npos) folder.resize(separator == 2 && folder[1] == L':' ? 3 : separator);
    OpenWithShell(owner, folder);
}

}  // namespace tolvane::platform
