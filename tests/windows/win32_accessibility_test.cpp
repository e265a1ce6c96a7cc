// What a screen reader is told about the Win32 main window, read as one reads
// it: through Microsoft Active Accessibility (AccessibleObjectFromWindow, then
// the name, role, value and description of each control). Needs a display
// (Wine under Xvfb).
//
//   win32_accessibility_test.exe FOLDER   the window in this process: the
//       labels created directly before their edit boxes, the tab order, and
//       what each control tells; a run of a log written into FOLDER for the
//       bar's value. Prints each failed check; exit 0 when all hold.
//   win32_accessibility_test.exe --window TITLE   prints, for each control of
//       another program's window of that title, what it tells (one line
//       each: class, role, name, value, description); exit 1 when there is
//       no such window.
//
// Wine's accessibility layer answers names from the labels and the values of
// the edit boxes, but keeps no dynamic annotations; what it cannot answer is
// checked on Windows only and printed as "not answered" under Wine.
#include <oleacc.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "tools/record_builder.h"

namespace {

int failures = 0;

void Check(bool holds, const std::string& what) {
    if (!holds) {
        std::fprintf(stderr, "win32_accessibility_test: FAILED: %s\n", what.c_str());
        ++failures;
    }
}

bool UnderWine() { return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                          nullptr);
    return narrow;
}

// What Microsoft Active Accessibility tells about a control; a text it does
// not answer is "?".
struct Told {
    std::string className;
    long role = 0;
    std::string name = "?";
    std::string value = "?";
    std::string description = "?";
};

// One of the texts of IAccessible, read with `get`; "?" when not answered.
template <typename Get>
std::string TextOf(IAccessible* accessible, Get get) {
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR text = nullptr;
    const HRESULT result = (accessible->*get)(self, &text);
    std::string told = result == S_OK && text != nullptr ? Narrow(text) : "?";
    ::SysFreeString(text);
    return told;
}

Told TellAbout(HWND control) {
    Told told;
    wchar_t className[64] = {};
    ::GetClassNameW(control, className, 64);
    told.className = Narrow(className);
    IAccessible* accessible = nullptr;
    if (FAILED(::AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&accessible)))) {
        return told;
    }
    told.name = TextOf(accessible, &IAccessible::get_accName);
    told.value = TextOf(accessible, &IAccessible::get_accValue);
    told.description = TextOf(accessible, &IAccessible::get_accDescription);
    VARIANT self;
    ::VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role;
    ::VariantInit(&role);
    if (accessible->get_accRole(self, &role) == S_OK && role.vt == VT_I4) told.role = role.lVal;
    accessible->Release();
    return told;
}

std::string RoleName(long role) {
    wchar_t text[64] = {};
    ::GetRoleTextW(static_cast<DWORD>(role), text, 64);
    return Narrow(text);
}

void Print(const Told& told) {
    std::printf("%s | %s | name \"%s\" | value \"%s\" | description \"%s\"\n", told.className.c_str(),
                RoleName(told.role).c_str(), told.name.c_str(), told.value.c_str(), told.description.c_str());
}

BOOL CALLBACK PrintControl(HWND control, LPARAM) {
    Print(TellAbout(control));
    return TRUE;
}

int PrintWindow(const wchar_t* title) {
    HWND window = ::FindWindowW(nullptr, title);
    if (window == nullptr) {
        std::fprintf(stderr, "win32_accessibility_test: no window \"%s\"\n", Narrow(title).c_str());
        return 1;
    }
    ::EnumChildWindows(window, &PrintControl, 0);
    return 0;
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// What each control must tell. Wine answers the names and the roles of the
// edit boxes; the roles of the other controls, the annotations (the
// descriptions, the bar's name) are checked on Windows alone.
struct Expected {
    HWND MainWindow::*control;
    const char* what;
    long role;
    const char* name;
    const char* description;  // "?": none
    bool wineAnswers;         // whether Wine answers more than the name
};

void CheckControls(const MainWindow& window) {
    namespace app = tolvane::app;
    // clang-format off
    const Expected expected[] = {
        {&MainWindow::sourceEdit, "source edit box", ROLE_SYSTEM_TEXT, "Source ISD file", "?", true},
        {&MainWindow::browseSourceButton, "source Browse", ROLE_SYSTEM_PUSHBUTTON, "Browse", app::kBrowseSourceDescription, false},
        {&MainWindow::endButton, "End", ROLE_SYSTEM_PUSHBUTTON, "End", "?", false},
        {&MainWindow::recoveryButton, "Recovery", ROLE_SYSTEM_PUSHBUTTON, "Recovery", "?", false},
        {&MainWindow::outputEdit, "output edit box", ROLE_SYSTEM_TEXT, "Output ADIF file", "?", true},
        {&MainWindow::browseOutputButton, "output Browse", ROLE_SYSTEM_PUSHBUTTON, "Browse", app::kBrowseOutputDescription, false},
        {&MainWindow::progressBar, "progress bar", ROLE_SYSTEM_PROGRESSBAR, app::kProgressBarAccessibleName, "?", false},
    };
    // clang-format on
    const bool wine = UnderWine();
    for (const Expected& control : expected) {
        const Told told = TellAbout(window.*control.control);
        const std::string what = std::string(control.what) + ": ";
        if (wine && !control.wineAnswers) {
            // Wine keeps no annotations: the bar's name and the descriptions
            // are reported, not checked.
            if (control.control == &MainWindow::progressBar) {
                std::printf("%snot answered by Wine: name \"%s\"\n", what.c_str(), control.name);
            } else {
                Check(told.name == control.name, what + "name " + told.name);
            }
            if (told.description != control.description) {
                std::printf("%snot answered by Wine: description \"%s\"\n", what.c_str(), control.description);
            }
            continue;
        }
        Check(told.name == control.name, what + "name " + told.name);
        Check(told.role == control.role, what + "role " + RoleName(told.role));
        Check(told.description == control.description, what + "description " + told.description);
    }
}

// The tab order as the dialog manager walks it, from the source box round.
void CheckTabOrder(const MainWindow& window) {
    const HWND order[] = {window.sourceEdit,     window.browseSourceButton, window.endButton,
                          window.recoveryButton, window.outputEdit,         window.browseOutputButton};
    HWND focus = order[0];
    for (std::size_t i = 1; i <= std::size(order); ++i) {
        focus = ::GetNextDlgTabItem(window.Handle(), focus, FALSE);
        Check(focus == order[i % std::size(order)], "tab stop " + std::to_string(i) + " out of order");
    }
}

// The bar's value as read while the run lasts, and the box that ends it answered.
std::vector<std::string> barValues;
HWND runBar = nullptr;

void CALLBACK DuringRun(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = ::FindWindowW(L"#32770", L"Information")) {
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        return;
    }
    if (::IsWindowVisible(runBar)) barValues.push_back(TellAbout(runBar).value);
}

void CheckBarDuringRun(MainWindow& window, const std::wstring& folder) {
    tolvane::tools::IsdRecord record;
    record.field[1] = "DL1ABC";
    const std::wstring log = folder + L"\\accessibility.isd";
    {
        std::ofstream out(log.c_str(), std::ios::binary);
        const auto bytes = tolvane::tools::EncodeRecord(record);
        for (int i = 0; i < 20000; ++i) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    ::SetWindowTextW(window.sourceEdit, log.c_str());
    ::SetWindowTextW(window.outputEdit, (folder + L"\\accessibility.adi").c_str());
    runBar = window.progressBar;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &DuringRun);
    ::SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.recoveryButton));
    ::KillTimer(nullptr, timer);
    Pump();
    std::printf("progress bar during the run: %zu readings, the last \"%s\"\n", barValues.size(),
                barValues.empty() ? "" : barValues.back().c_str());
    if (UnderWine()) return;  // Wine answers no value for a bar
    Check(!barValues.empty(), "the bar was never read during the run");
    for (const std::string& value : barValues) Check(value.find('%') != std::string::npos, "bar value " + value);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--window") {
        ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        return PrintWindow(argv[2]);
    }
    if (argc != 2) {
        std::fputs("usage: win32_accessibility_test FOLDER | --window TITLE\n", stderr);
        return 2;
    }
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    InitialiseApplication(instance);
    MainWindow window(instance);
    window.Show(SW_SHOWNORMAL);
    Pump();
    ::EnumChildWindows(window.Handle(), &PrintControl, 0);

    // A screen reader names an edit box by the static text just before it.
    Check(::GetWindow(window.sourceEdit, GW_HWNDPREV) == window.sourceLabel, "the source label is not before its box");
    Check(::GetWindow(window.outputEdit, GW_HWNDPREV) == window.outputLabel, "the output label is not before its box");
    CheckTabOrder(window);
    CheckControls(window);

    // The boxes' values are the names in them.
    window.SetNames({"C:\\logs\\my.isd", "C:\\logs\\my.adi"});
    Check(TellAbout(window.sourceEdit).value == "C:\\logs\\my.isd", "the source box's value");
    Check(TellAbout(window.outputEdit).value == "C:\\logs\\my.adi", "the output box's value");
    CheckBarDuringRun(window, argv[1]);
    return failures == 0 ? 0 : 1;
}
