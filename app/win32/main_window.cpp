#include "app/win32/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

// The GUIDs of the accessibility interfaces are defined here: initguid.h first.
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/win32/system_viewer.h"
#include "platform/win32/wide_text.h"

namespace app = tolvane::app;
namespace run = tolvane::run;

namespace {

using tolvane::platform::Utf8Text;
using tolvane::platform::WideText;

// Names travel as UTF-8 between the window and the run; the platform layer
// turns them back into UTF-16 at the file system.
std::string NameOf(HWND edit) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return Utf8Text(text);
}

void SetName(HWND edit, const std::string& name) { ::SetWindowTextW(edit, WideText(name).c_str()); }

const app::ControlLayout& Layout(const char* name) { return *app::FindControl(name); }

// "description|pattern|..." as the dialogs take it: each piece ended by a
// zero, the whole by a second zero.
std::wstring DialogFilter(const std::wstring& filter) {
    std::wstring pieces;
    for (const app::FilterEntry& entry : app::FilterEntries(Utf8Text(filter))) {
        pieces += WideText(entry.description) + L'\0' + WideText(entry.pattern) + L'\0';
    }
    return pieces + L'\0';
}

// Room for the longest path Windows accepts.
constexpr DWORD kNameRoom = 32768;

// Shows a file dialog; the confirmed name, or nothing when cancelled.
std::optional<std::string> Execute(HWND owner, FileDialogSettings& dialog, bool save) {
    const std::wstring filter = DialogFilter(dialog.filter);
    std::vector<wchar_t> name(kNameRoom, L'\0');
    std::copy_n(dialog.fileName.c_str(), std::min<std::size_t>(dialog.fileName.size(), kNameRoom - 1), name.begin());

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = static_cast<DWORD>(dialog.filterIndex);
    request.lpstrFile = name.data();
    request.nMaxFile = kNameRoom;
    // No more than that: the open dialog takes a name of a file that does
    // not exist, the save dialog neither asks before an existing file is
    // replaced nor adds an extension.
    request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    const BOOL confirmed = save ? ::GetSaveFileNameW(&request) : ::GetOpenFileNameW(&request);
    if (!confirmed) return std::nullopt;
    dialog.fileName = name.data();
    dialog.filterIndex = static_cast<int>(request.nFilterIndex);
    return Utf8Text(dialog.fileName);
}

HFONT MakeFont(int pixelHeight, int weight, bool italic, const wchar_t* face) {
    return ::CreateFontW(-pixelHeight, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

// ---- Dots per inch ------------------------------------------------------------
// The calls that know a monitor's own dpi came with Windows 10; before it,
// the system's one dpi is every monitor's.

template <typename Function>
Function User32Function(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"user32.dll"), name)));
}

int SystemDpi() {
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : app::kDesignDpi;
}

int DpiOf(HWND window) {
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    const int dpi = getDpiForWindow != nullptr ? static_cast<int>(getDpiForWindow(window)) : 0;
    return dpi > 0 ? dpi : SystemDpi();
}

// The outer size of a window whose client area is width x height at dpi.
SIZE FrameSize(int width, int height, DWORD style, DWORD extendedStyle, int dpi) {
    using AdjustForDpiFunction = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT frame{0, 0, width, height};
    if (adjustForDpi != nullptr) adjustForDpi(&frame, style, FALSE, extendedStyle, static_cast<UINT>(dpi));
    else ::AdjustWindowRectEx(&frame, style, FALSE, extendedStyle);
    return {frame.right - frame.left, frame.bottom - frame.top};
}

// ---- Screen readers ----------------------------------------------------------------
// A screen reader names an edit box by the static text created directly
// before it, and a button by its caption. The two "Browse" buttons would
// sound the same, so each carries a description of what it browses for; the
// progress bar, which has no caption, a name. Both are set as dynamic
// annotations, which every client of Microsoft Active Accessibility reads.

void Annotate(HWND control, const MSAAPROPID& property, const char* text) {
    IAccPropServices* services = nullptr;
    if (FAILED(::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                  reinterpret_cast<void**>(&services)))) {
        return;  // nothing changes for a sighted user; the window works on
    }
    services->SetHwndPropStr(control, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, property, WideText(text).c_str());
    services->Release();
}

constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kWindowExtendedStyle = WS_EX_CONTROLPARENT | WS_EX_ACCEPTFILES;

// ---- Input during a run ---------------------------------------------------------

bool IsKeyboardOrMouse(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST);
}

// Messages handled per call, so that a window that keeps posting cannot
// hold the run.
constexpr int kMostMessages = 256;

// ---- The completion box -------------------------------------------------------

// Esc answers the completion box as OK does, as it answers a message box.
// The system's task dialog takes Esc as a cancel where it is allowed one
// (TDF_ALLOW_DIALOG_CANCELLATION); Wine's ignores it when no button is a
// cancel. Either way it becomes a press of OK here.
LRESULT CALLBACK EscapeAsOk(HWND box, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        ::PostMessageW(box, TDM_CLICK_BUTTON, IDOK, 0);
        return 0;
    }
    if (message == WM_NCDESTROY) ::RemoveWindowSubclass(box, &EscapeAsOk, id);
    return ::DefSubclassProc(box, message, wParam, lParam);
}

HRESULT CALLBACK CompletionBoxEvents(HWND box, UINT notification, WPARAM, LPARAM, LONG_PTR) {
    if (notification == TDN_CREATED) ::SetWindowSubclass(box, &EscapeAsOk, 0, 0);
    return S_OK;
}

}  // namespace

void InitialiseApplication(HINSTANCE instance) {
    // For the accessibility annotations of the controls.
    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &MainWindow::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = MainWindow::kClassName;
    ::RegisterClassExW(&windowClass);
}

MainWindow::MainWindow(HINSTANCE instance) : instance_(instance) {
    // Made at its 96-dpi size first: only the window knows the monitor it
    // is on, and so the dpi it is laid out for.
    const SIZE designFrame =
        FrameSize(app::kClientWidth, app::kClientHeight, kWindowStyle, kWindowExtendedStyle, app::kDesignDpi);
    // The window procedure learns its object from WM_NCCREATE.
    ::CreateWindowExW(kWindowExtendedStyle, kClassName, WideText(app::kWindowCaption).c_str(), kWindowStyle,
                      CW_USEDEFAULT, CW_USEDEFAULT, designFrame.cx, designFrame.cy, nullptr, nullptr, instance_, this);
    dpi_ = DpiOf(window_);
    MakeFonts();
    CreateControls();

    // In the centre of the screen when first shown.
    const SIZE frame =
        FrameSize(Scaled(app::kClientWidth), Scaled(app::kClientHeight), kWindowStyle, kWindowExtendedStyle, dpi_);
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - frame.cx) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - frame.cy) / 2;
    ::SetWindowPos(window_, nullptr, left, top, frame.cx, frame.cy, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();
    OnCreate();
}

MainWindow::~MainWindow() {
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no messages to a window being torn down
        ::DestroyWindow(window_);
    }
    ::DeleteObject(windowFont_);
    ::DeleteObject(versionFont_);
}

void MainWindow::Show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
    ::SetFocus(sourceEdit);
}

app::NameBoxes MainWindow::Names() const { return {NameOf(sourceEdit), NameOf(outputEdit), adifForm}; }

void MainWindow::SetNames(const app::NameBoxes& names) {
    SetName(sourceEdit, names.source);
    SetName(outputEdit, names.output);
}

// Fonts at the window's dpi: 8 points for the window, 9 pixels at 96 dpi
// for the version label.
void MainWindow::MakeFonts() {
    const HFONT oldWindowFont = windowFont_;
    const HFONT oldVersionFont = versionFont_;
    windowFont_ = MakeFont(::MulDiv(app::kWindowFontPoints, dpi_, 72), FW_NORMAL, false, L"MS Sans Serif");
    versionFont_ = MakeFont(Scaled(app::kVersionFontPixels), FW_BOLD, true, L"Arial");
    for (HWND control : {sourceLabel, outputLabel, sourceEdit, outputEdit, browseSourceButton, endButton,
                         recoveryButton, browseOutputButton, progressBar}) {
        if (control != nullptr) ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
    }
    if (versionLabel != nullptr)
        ::SendMessageW(versionLabel, WM_SETFONT, reinterpret_cast<WPARAM>(versionFont_), FALSE);
    if (oldWindowFont != nullptr) ::DeleteObject(oldWindowFont);
    if (oldVersionFont != nullptr) ::DeleteObject(oldVersionFont);
}

HWND MainWindow::Place(const char* name, const wchar_t* windowClass, DWORD style, DWORD extendedStyle) {
    const std::wstring caption = WideText(app::ShownCaption(Layout(name)));
    HWND control = ::CreateWindowExW(extendedStyle, windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0,
                                     0, 0, window_, nullptr, instance_, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
    return control;
}

void MainWindow::CreateControls() {
    versionLabel = Place("versionLabel", WC_STATICW, SS_LEFTNOWORDWRAP);
    ::SendMessageW(versionLabel, WM_SETFONT, reinterpret_cast<WPARAM>(versionFont_), FALSE);

    // Created in tab order: Windows moves the focus in the order of creation.
    // Each label comes directly before its edit box, which it names for a
    // screen reader; labels take no focus, so the tab order stays.
    for (const app::ControlLayout* layout : app::TabOrder()) {
        const std::string name = layout->name;
        if (name == "sourceEdit") {
            sourceLabel = Place("sourceLabel", WC_STATICW, SS_LEFTNOWORDWRAP);
            // Read-only: only the source "Browse" (or a drop) fills it.
            sourceEdit = Place("sourceEdit", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE);
        } else if (name == "outputEdit") {
            outputLabel = Place("outputLabel", WC_STATICW, SS_LEFTNOWORDWRAP);
            outputEdit = Place("outputEdit", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
        } else if (name == "progressBar") {
            // Hidden until a run shows it; the bar takes no focus.
            progressBar = Place("progressBar", PROGRESS_CLASSW, 0);
            ::ShowWindow(progressBar, SW_HIDE);
            ::SendMessageW(progressBar, PBM_SETRANGE32, 0, 100);
            Annotate(progressBar, PROPID_ACC_NAME, app::kProgressBarAccessibleName);
        } else {
            HWND button = Place(layout->name, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON);
            if (name == "browseSourceButton") browseSourceButton = button;
            if (name == "endButton") endButton = button;
            if (name == "recoveryButton") recoveryButton = button;
            if (name == "browseOutputButton") browseOutputButton = button;
        }
    }
    Annotate(browseSourceButton, PROPID_ACC_DESCRIPTION, app::kBrowseSourceDescription);
    Annotate(browseOutputButton, PROPID_ACC_DESCRIPTION, app::kBrowseOutputDescription);
}

HWND MainWindow::Control(std::string_view name) const {
    const std::pair<std::string_view, HWND> controls[] = {
        {"sourceLabel", sourceLabel},
        {"versionLabel", versionLabel},
        {"outputLabel", outputLabel},
        {"sourceEdit", sourceEdit},
        {"browseSourceButton", browseSourceButton},
        {"endButton", endButton},
        {"recoveryButton", recoveryButton},
        {"outputEdit", outputEdit},
        {"browseOutputButton", browseOutputButton},
        {"progressBar", progressBar},
    };
    for (const auto& [controlName, control] : controls) {
        if (controlName == name) return control;
    }
    return nullptr;
}

// Every control at its place scaled to the window's dpi; the bar along the
// bottom edge of the client area as it is now.
void MainWindow::LayOut() {
    for (const app::ControlLayout& layout : app::kControls) {
        ::MoveWindow(Control(layout.name), Scaled(layout.left), Scaled(layout.top), Scaled(layout.width),
                     Scaled(layout.height), TRUE);
    }
    GrowToCaption(sourceLabel, windowFont_);
    GrowToCaption(versionLabel, versionFont_);
    GrowToCaption(outputLabel, windowFont_);
    RECT client{};
    ::GetClientRect(window_, &client);
    const int barHeight = Scaled(app::kProgressBarHeight);
    ::MoveWindow(progressBar, 0, client.bottom - barHeight, client.right, barHeight, TRUE);
}

// A caption wider than its place in the font at hand grows to the right
// rather than being cut off.
void MainWindow::GrowToCaption(HWND label, HFONT font) {
    std::wstring caption(static_cast<std::size_t>(::GetWindowTextLengthW(label)) + 1, L'\0');
    caption.resize(static_cast<std::size_t>(::GetWindowTextW(label, caption.data(), static_cast<int>(caption.size()))));
    HDC context = ::GetDC(label);
    const HGDIOBJ previous = ::SelectObject(context, font);
    SIZE extent{};
    ::GetTextExtentPoint32W(context, caption.c_str(), static_cast<int>(caption.size()), &extent);
    ::SelectObject(context, previous);
    ::ReleaseDC(label, context);
    RECT place{};
    ::GetWindowRect(label, &place);
    if (extent.cx > place.right - place.left) {
        ::SetWindowPos(label, nullptr, 0, 0, extent.cx, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER);
    }
}

// Moved to a monitor of another dpi (or the user changed its scale): the
// system suggests the window's new place and size; the rest follows.
void MainWindow::OnDpiChanged(int dpi, const RECT& suggested) {
    dpi_ = dpi;
    MakeFonts();
    ::SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
                   suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
    LayOut();
    ::InvalidateRect(window_, nullptr, TRUE);
}

void MainWindow::OnDropFiles(HDROP drop) {
    struct DropEnd {
        HDROP drop;
        ~DropEnd() { ::DragFinish(drop); }
    } dropEnd{drop};
    if (run.Running()) return;  // nothing is taken while a run lasts
    std::vector<std::string> files;
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring name(static_cast<std::size_t>(::DragQueryFileW(drop, i, nullptr, 0)) + 1, L'\0');
        name.resize(::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size())));
        files.push_back(Utf8Text(name));
    }
    SetNames(app::AfterDroppedFiles(Names(), files));
}

LRESULT CALLBACK MainWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* mainWindow = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (mainWindow == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    return mainWindow->OnMessage(message, wParam, lParam);
}

LRESULT MainWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Command(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC: return LabelColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SIZE:
        // Only the bar follows the window: the bottom edge, the full width.
        if (progressBar != nullptr) {
            const int barHeight = Scaled(app::kProgressBarHeight);
            ::MoveWindow(progressBar, 0, HIWORD(lParam) - barHeight, LOWORD(lParam), barHeight, TRUE);
        }
        return 0;
    case WM_GETMINMAXINFO: {
        // It may grow, never shrink below its layout: no control is cut off.
        // The frame as it is drawn now (a window manager may draw none).
        RECT outer{};
        RECT client{};
        ::GetWindowRect(window_, &outer);
        ::GetClientRect(window_, &client);
        auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
        limits->ptMinTrackSize = {Scaled(app::kClientWidth) + (outer.right - outer.left) - client.right,
                                  Scaled(app::kClientHeight) + (outer.bottom - outer.top) - client.bottom};
        return 0;
    }
    case WM_DPICHANGED: OnDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam)); return 0;
    case WM_DROPFILES: OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0;
    case WM_SETTINGCHANGE: run.RegionalSettingsChanged(); return 0;
    case WM_CLOSE:
        // During a run: the run stops first, in order; the window closes after it.
        if (run.StopAndClose()) return 0;
        ::PostQuitMessage(0);
        return 0;
    default: return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

LRESULT MainWindow::LabelColours(HDC context, HWND control) {
    // The read-only source box is drawn in the window's colour, as the
    // system draws a box one cannot type into.
    if (control == versionLabel) {
        ::SetTextColor(context, RGB((app::kVersionFontRgb >> 16) & 0xFF, (app::kVersionFontRgb >> 8) & 0xFF,
                                    app::kVersionFontRgb & 0xFF));
    }
    ::SetBkColor(context, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

void MainWindow::Command(HWND control) {
    if (run.Running()) {
        // Only the stop acts during a run: "Stop" (that is "Recovery"), and
        // "End", which closes the window once the run has stopped.
        if (control == recoveryButton) run.RequestStop();
        else if (control == endButton) (void)run.StopAndClose();
        return;
    }
    if (control == browseSourceButton) Guarded(&MainWindow::OnBrowseSource);
    else if (control == endButton) Guarded(&MainWindow::OnEnd);
    else if (control == recoveryButton) {
        Guarded(&MainWindow::OnRecovery);
        if (run.CloseRequested()) ::PostQuitMessage(0);  // closed during the run: now it may
    } else if (control == browseOutputButton) Guarded(&MainWindow::OnBrowseOutput);
}

bool MainWindow::PressFocusedButton(const MSG& message) {
    if (message.message != WM_KEYDOWN || message.wParam != VK_RETURN) return false;
    const HWND button = message.hwnd;
    if (button != browseSourceButton && button != endButton && button != recoveryButton && button != browseOutputButton)
        return false;
    ::SendMessageW(button, BM_CLICK, 0, 0);
    return true;
}

// Every handler runs inside the one catch of the window.
template <typename Handler>
void MainWindow::Guarded(Handler handler) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        ShowApplicationError(error);
    }
}

void MainWindow::ShowApplicationError(const std::exception& error) {
    const std::wstring text = WideText(run::ErrorBoxText(error));
    ::MessageBoxW(window_, text.c_str(), WideText(app::kApplicationTitle).c_str(), MB_OK | MB_ICONSTOP);
}

void MainWindow::OnCreate() { ::SetWindowTextW(sourceEdit, L""); }

void MainWindow::OnBrowseSource() {
    openDialog.filter = WideText(app::kSourceFilter);
    openDialog.filterIndex = app::kFirstFilterEntry;
    const std::optional<std::string> chosen = Execute(window_, openDialog, false);
    SetNames(app::AfterSourceDialog(Names(), chosen));
}

void MainWindow::OnEnd() {
    // Ends the message loop at once: nothing is asked, nothing to save.
    ::PostQuitMessage(0);
}

void MainWindow::OnRecovery() {
    // The boxes of the run take the focus; it comes back where it was.
    HWND focus = ::GetFocus();
    struct FocusBack {
        HWND focus;
        HWND fallback;
        ~FocusBack() { ::SetFocus(focus != nullptr ? focus : fallback); }
    } focusBack{focus, recoveryButton};
    run.Recover(Names());
}

void MainWindow::OnBrowseOutput() {
    saveDialog.fileName = WideText(app::SaveDialogStartName(NameOf(outputEdit), Utf8Text(saveDialog.fileName)));
    saveDialog.filter = WideText(app::kOutputFilter);
    saveDialog.filterIndex = app::OutputFilterEntry(adifForm);
    const std::optional<std::string> chosen = Execute(window_, saveDialog, true);
    adifForm = app::AfterOutputDialogForm(adifForm, chosen.has_value(), saveDialog.filterIndex);
    SetName(outputEdit, app::AfterOutputDialog(NameOf(outputEdit), chosen));
}

void MainWindow::ShowErrorBox(const std::string& text) {
    ::MessageBoxW(window_, WideText(text).c_str(), WideText(app::kRefusalBoxCaption).c_str(), MB_OK | MB_ICONERROR);
}

void MainWindow::ShowInformationBox(const std::string& text) {
    ::MessageBoxW(window_, WideText(text).c_str(), WideText(app::kCompletionBoxCaption).c_str(),
                  MB_OK | MB_ICONINFORMATION);
}

// The box of ShowInformationBox, as a task dialog (version 6 of the common
// controls, which the manifest asks for) for the buttons beside OK. OK is
// the default, as in every box of a run; Esc and the close box answer as
// it does.
void MainWindow::ShowCompletionBox(const std::string& text, const std::string& mapName) {
    constexpr int kShowMapButton = 100;
    constexpr int kOpenFolderButton = 101;
    const std::wstring caption = WideText(app::kCompletionBoxCaption);
    const std::wstring content = WideText(text);
    const std::wstring showMap = WideText(app::kShowMapCaption);
    const std::wstring openFolder = WideText(app::kOpenFolderCaption);
    // Both are there to offer once the run has drawn its map beside the ADIF file.
    std::vector<TASKDIALOG_BUTTON> buttons;
    if (!mapName.empty()) buttons = {{kShowMapButton, showMap.c_str()}, {kOpenFolderButton, openFolder.c_str()}};

    TASKDIALOGCONFIG box{};
    box.cbSize = sizeof box;
    box.hwndParent = window_;
    box.hInstance = instance_;
    box.dwFlags = TDF_ALLOW_DIALOG_CANCELLATION;
    box.dwCommonButtons = TDCBF_OK_BUTTON;
    box.pszWindowTitle = caption.c_str();
    box.pszMainIcon = TD_INFORMATION_ICON;
    box.pszContent = content.c_str();
    box.cButtons = static_cast<UINT>(buttons.size());
    box.pButtons = buttons.data();
    box.nDefaultButton = IDOK;
    box.pfCallback = &CompletionBoxEvents;
    int chosen = IDOK;
    if (FAILED(::TaskDialogIndirect(&box, &chosen, nullptr, nullptr))) {
        ShowInformationBox(text);  // the count and the notes all the same
        return;
    }
    if (chosen == kShowMapButton) tolvane::platform::OpenWithSystemViewer(window_, mapName);
    else if (chosen == kOpenFolderButton) tolvane::platform::OpenFolderOf(window_, mapName);
}

bool MainWindow::AskYesNo(const std::string& text) {
    return ::MessageBoxW(window_, WideText(text).c_str(), WideText(app::kQuestionBoxCaption).c_str(),
                         MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

void MainWindow::SetBarMaximum(int maximum) { ::SendMessageW(progressBar, PBM_SETRANGE32, 0, maximum); }

void MainWindow::SetBarPosition(int position) {
    ::SendMessageW(progressBar, PBM_SETPOS, static_cast<WPARAM>(position), 0);
}

void MainWindow::SetBarVisible(bool visible) {
    ::ShowWindow(progressBar, visible ? SW_SHOWNA : SW_HIDE);
    if (visible) ::UpdateWindow(progressBar);
}

void MainWindow::SetTitle(const std::string& title) { ::SetWindowTextW(window_, WideText(title).c_str()); }

void MainWindow::ShowRunning(bool running) {
    ::SetWindowTextW(
        recoveryButton,
        WideText(running ? std::string(app::kStopCaption) : app::ShownCaption(Layout("recoveryButton"))).c_str());
}

void MainWindow::ProcessPendingEvents() {
    // Everything but keyboard and mouse input in the client area goes
    // through: paint, timers, and the frame's own mouse messages, so the
    // window can be moved, minimised and restored. Of the input only the
    // stop is taken: Esc, and the mouse on "Stop" and "End"; closing the
    // window stops the run too (WM_CLOSE). The rest is dropped, so no second
    // run can start and nothing typed meanwhile is left to answer a box.
    MSG message;
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (message.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(message.wParam));  // for the message loop, after the run
            return;
        }
        if (IsKeyboardOrMouse(message.message)) {
            if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE) run.RequestStop();
            const bool onStop = message.hwnd == recoveryButton || message.hwnd == endButton;
            if (onStop && message.message >= WM_MOUSEFIRST && message.message <= WM_MOUSELAST)
                ::DispatchMessageW(&message);
            continue;
        }
        ::DispatchMessageW(&message);
    }
}

void MainWindow::DiscardInput() {
    // The frame's mouse messages too: a click on its close box queued now
    // would otherwise end the program once the run is over.
    MSG message;
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE); ++i) {
    }
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE);
         ++i) {
    }
    for (int i = 0;
         i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE); ++i) {
    }
    // Files dropped while the run lasted are not taken either.
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_DROPFILES, WM_DROPFILES, PM_REMOVE);
         ++i) {
        ::DragFinish(reinterpret_cast<HDROP>(message.wParam));
    }
}
