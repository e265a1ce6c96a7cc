#include "app/win32/unit1.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "platform/platform.h"

namespace app = tolvane::app;

namespace {

const wchar_t* gApplicationTitle = L"Tolvane";

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), narrow.data(), length, nullptr,
                          nullptr);
    return narrow;
}

// Names travel as UTF-8 between the window and the run; the platform layer
// turns them back into UTF-16 at the file system.
std::string NameOf(HWND edit) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(edit)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(edit, text.data(), static_cast<int>(text.size()))));
    return Utf8(text);
}

void SetName(HWND edit, const std::string& name) { ::SetWindowTextW(edit, Wide(name).c_str()); }

const app::ControlLayout& Layout(const char* name) { return *app::FindControl(name); }

// "description|pattern|..." as the dialogs take it: each piece ended by a
// zero, the whole by a second zero.
std::wstring DialogFilter(const std::wstring& filter) {
    std::wstring pieces;
    for (const app::FilterEntry& entry : app::FilterEntries(Utf8(filter))) {
        pieces += Wide(entry.description) + L'\0' + Wide(entry.pattern) + L'\0';
    }
    return pieces + L'\0';
}

// Room for the longest path Windows accepts.
constexpr DWORD kNameRoom = 32768;

// Shows a file dialog; the confirmed name, or nothing when cancelled.
std::optional<std::string> Execute(HWND owner, TFileDialog& dialog, bool save) {
    const std::wstring filter = DialogFilter(dialog.Filter);
    std::vector<wchar_t> name(kNameRoom, L'\0');
    std::copy_n(dialog.FileName.c_str(), std::min<std::size_t>(dialog.FileName.size(), kNameRoom - 1), name.begin());

    OPENFILENAMEW request{};
    request.lStructSize = sizeof request;
    request.hwndOwner = owner;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = static_cast<DWORD>(dialog.FilterIndex);
    request.lpstrFile = name.data();
    request.nMaxFile = kNameRoom;
    // No more than that: the open dialog takes a name of a file that does
    // not exist, the save dialog neither asks before an existing file is
    // replaced nor adds an extension.
    request.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING;
    const BOOL confirmed = save ? ::GetSaveFileNameW(&request) : ::GetOpenFileNameW(&request);
    if (!confirmed) return std::nullopt;
    dialog.FileName = name.data();
    dialog.FilterIndex = static_cast<int>(request.nFilterIndex);
    return Utf8(dialog.FileName);
}

int BarValue(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, 0, INT_MAX)); }

// Fonts at the window's 96 pixels per inch.
HFONT MakeFont(int pixelHeight, int weight, bool italic, const wchar_t* face) {
    return ::CreateFontW(-pixelHeight, 0, 0, 0, weight, italic, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, face);
}

}  // namespace

void InitialiseApplication(HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);

    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &TForm1::WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = ::LoadIconW(instance, L"MAINICON");
    windowClass.hIconSm = static_cast<HICON>(::LoadImageW(
        instance, L"MAINICON", IMAGE_ICON, ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    windowClass.lpszClassName = TForm1::kClassName;
    ::RegisterClassExW(&windowClass);
}

TForm1::TForm1(HINSTANCE instance) : instance_(instance) {
    // 8 points at 96 pixels per inch: 11 pixels.
    windowFont_ = MakeFont(::MulDiv(app::kWindowFontPoints, 96, 72), FW_NORMAL, false, L"MS Sans Serif");
    versionFont_ = MakeFont(app::kVersionFontPixels, FW_BOLD, true, L"Arial");

    const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
    RECT frame{0, 0, app::kClientWidth, app::kClientHeight};
    ::AdjustWindowRectEx(&frame, style, FALSE, WS_EX_CONTROLPARENT);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // In the centre of the screen when first shown.
    const int left = (::GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (::GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    // The window procedure learns its form from WM_NCCREATE.
    ::CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, Wide(app::kWindowCaption).c_str(), style, left, top, width,
                      height, nullptr, nullptr, instance_, this);
    CreateControls();
    ReadRegionalSettings();
    FormCreate();
}

TForm1::~TForm1() {
    if (window_ != nullptr) {
        ::SetWindowLongPtrW(window_, GWLP_USERDATA, 0);  // no messages to a form being torn down
        ::DestroyWindow(window_);
    }
    ::DeleteObject(windowFont_);
    ::DeleteObject(versionFont_);
}

void TForm1::Show(int showCommand) {
    ::ShowWindow(window_, showCommand);
    ::UpdateWindow(window_);
    ::SetFocus(Edit1);
}

HWND TForm1::Place(const char* name, const wchar_t* windowClass, DWORD style, DWORD extendedStyle) {
    const app::ControlLayout& layout = Layout(name);
    const std::wstring caption = Wide(layout.caption);
    HWND control = ::CreateWindowExW(extendedStyle, windowClass, caption.c_str(), WS_CHILD | WS_VISIBLE | style,
                                     layout.left, layout.top, layout.width, layout.height, window_, nullptr,
                                     instance_, nullptr);
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(windowFont_), FALSE);
    return control;
}

// A caption wider than its place in the font at hand grows to the right
// rather than being cut off.
void TForm1::GrowToCaption(HWND label, HFONT font) {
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

void TForm1::CreateControls() {
    Label1 = Place("Label1", WC_STATICW, SS_LEFTNOWORDWRAP);
    Label2 = Place("Label2", WC_STATICW, SS_LEFTNOWORDWRAP);
    ::SendMessageW(Label2, WM_SETFONT, reinterpret_cast<WPARAM>(versionFont_), FALSE);
    Label3 = Place("Label3", WC_STATICW, SS_LEFTNOWORDWRAP);
    GrowToCaption(Label1, windowFont_);
    GrowToCaption(Label2, versionFont_);
    GrowToCaption(Label3, windowFont_);

    // Created in tab order: Windows moves the focus in the order of creation.
    for (const app::ControlLayout* layout : app::TabOrder()) {
        const std::string name = layout->name;
        if (name == "Edit1") {
            Edit1 = Place("Edit1", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY, WS_EX_CLIENTEDGE);
            ::SetWindowTextW(Edit1, L"Edit1");  // cleared by FormCreate
        } else if (name == "Edit2") {
            Edit2 = Place("Edit2", WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
        } else if (name == "ProgressBar1") {
            // Hidden until a run shows it; the bar takes no focus.
            ProgressBar1 = Place("ProgressBar1", PROGRESS_CLASSW, 0);
            ::ShowWindow(ProgressBar1, SW_HIDE);
            ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, 100);
        } else {
            HWND button = Place(layout->name, WC_BUTTONW, WS_TABSTOP | BS_PUSHBUTTON);
            if (name == "Button1") Button1 = button;
            if (name == "Button2") Button2 = button;
            if (name == "Button3") Button3 = button;
            if (name == "Button4") Button4 = button;
        }
    }
}

LRESULT CALLBACK TForm1::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<TForm1*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->window_ = window;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* form = reinterpret_cast<TForm1*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr) return ::DefWindowProcW(window, message, wParam, lParam);
    return form->OnMessage(message, wParam, lParam);
}

LRESULT TForm1::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED && lParam != 0) Command(reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CTLCOLORSTATIC:
        return LabelColours(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_SIZE:
        // Only the bar follows the window: the bottom edge, the full width.
        if (ProgressBar1 != nullptr) ::MoveWindow(ProgressBar1, 0, HIWORD(lParam) - app::kProgressBarHeight, LOWORD(lParam),
                     app::kProgressBarHeight, TRUE);
        return 0;
    case WM_SETTINGCHANGE:
        // A run reads dates with one decimal symbol from start to end.
        if (running_) settingsChangedDuringRun_ = true;
        else ReadRegionalSettings();
        return 0;
    case WM_CLOSE:
        if (running_) return 0;  // the run would lose its window mid-way
        ::PostQuitMessage(0);
        return 0;
    default:
        return ::DefWindowProcW(window_, message, wParam, lParam);
    }
}

LRESULT TForm1::LabelColours(HDC context, HWND control) {
    if (control == Edit1) {
        // Read-only, yet drawn as an edit box one can read from.
        ::SetBkColor(context, ::GetSysColor(COLOR_WINDOW));
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    if (control == Label2) ::SetTextColor(context, RGB((app::kVersionFontRgb >> 16) & 0xFF,
                                                        (app::kVersionFontRgb >> 8) & 0xFF, app::kVersionFontRgb & 0xFF));
    ::SetBkColor(context, ::GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::Command(HWND control) {
    if (control == Button1) Guarded(&TForm1::Button1Click);
    else if (control == Button2) Guarded(&TForm1::Button2Click);
    else if (control == Button3) Guarded(&TForm1::Button3Click);
    else if (control == Button4) Guarded(&TForm1::Button4Click);
}

// Every handler runs inside the one catch of the window.
template <typename Handler>
void TForm1::Guarded(Handler handler) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        ApplicationException(error);
    }
}

void TForm1::ApplicationException(const std::exception& error) {
    const std::wstring text = Wide(app::ShownErrorText(error.what()));
    ::MessageBoxW(window_, text.c_str(), gApplicationTitle, MB_OK | MB_ICONSTOP);
}

void TForm1::FormCreate() { ::SetWindowTextW(Edit1, L""); }

void TForm1::Button1Click() {
    OpenDialog1.Filter = Wide(app::kSourceFilter);
    OpenDialog1.FilterIndex = app::kFirstFilterEntry;
    const std::optional<std::string> chosen = Execute(window_, OpenDialog1, false);
    const app::NameBoxes boxes = app::AfterSourceDialog({NameOf(Edit1), NameOf(Edit2)}, chosen);
    SetName(Edit1, boxes.Edit1);
    SetName(Edit2, boxes.Edit2);
}

void TForm1::Button2Click() {
    // Ends the message loop at once: nothing is asked, nothing to save.
    ::PostQuitMessage(0);
}

void TForm1::Button3Click() {
    if (running_) return;
    const app::RunRequest request = app::MakeRunRequest({NameOf(Edit1), NameOf(Edit2)}, DecimalSymbol);
    // No input reaches a disabled window, so nothing the user does during
    // the run is left queued to act after it. The controls keep their look.
    HWND focus = ::GetFocus();
    ::EnableWindow(window_, FALSE);
    running_ = true;
    pacer_.Restart();
    struct RunEnd {
        TForm1& form;
        HWND focus;
        ~RunEnd() {
            form.MoveProgressBar();  // a failed run leaves the bar where the run got to
            form.running_ = false;
            ::EnableWindow(form.window_, TRUE);
            ::SetFocus(focus != nullptr ? focus : form.Button3);
            if (form.settingsChangedDuringRun_) form.ReadRegionalSettings();
        }
    } runEnd{*this, focus};
    app::RecoveryRun(request, *this);
}

void TForm1::Button4Click() {
    SaveDialog1.FileName =
        Wide(app::SaveDialogStartName(NameOf(Edit2), Utf8(SaveDialog1.FileName)));
    SaveDialog1.Filter = Wide(app::kOutputFilter);
    SaveDialog1.FilterIndex = app::kFirstFilterEntry;
    const std::optional<std::string> chosen = Execute(window_, SaveDialog1, true);
    SetName(Edit2, app::AfterOutputDialog(NameOf(Edit2), chosen));
}

void TForm1::ReadRegionalSettings() {
    DecimalSymbol = tolvane::platform::RegionalDecimalSymbol();
    settingsChangedDuringRun_ = false;
}

void TForm1::ShowErrorMessage(const std::string& text) { ShowBox(text, L"Error", MB_ICONERROR); }

void TForm1::ShowCompletion(const std::string& text) { ShowBox(text, L"Information", MB_ICONINFORMATION); }

void TForm1::ShowBox(const std::string& text, const wchar_t* caption, UINT icon) {
    // The box keeps the window from input while it is up; enabled before,
    // the window gets the focus back when the box closes.
    ::EnableWindow(window_, TRUE);
    ::MessageBoxW(window_, Wide(text).c_str(), caption, MB_OK | icon);
}

void TForm1::SetProgressMaximum(std::int64_t maximum) {
    // An empty range draws no bar at all; a source shorter than one unit
    // keeps an empty bar instead.
    ::SendMessageW(ProgressBar1, PBM_SETRANGE32, 0, std::max(1, BarValue(maximum)));
}

void TForm1::ShowProgress() {
    ::ShowWindow(ProgressBar1, SW_SHOWNA);
    ::UpdateWindow(ProgressBar1);
}

void TForm1::SetProgressPosition(std::int64_t position) {
    // The bar is only seen when paint messages go through, so it is moved
    // then; moving it at every block would slow the run down.
    barPosition_ = position;
    if (!pacer_.Due()) return;
    MoveProgressBar();
    PumpPaintAndTimers();
}

void TForm1::MoveProgressBar() {
    if (barPosition_ >= 0) ::SendMessageW(ProgressBar1, PBM_SETPOS, static_cast<WPARAM>(BarValue(barPosition_)), 0);
    barPosition_ = -1;
}

void TForm1::HideProgress() {
    MoveProgressBar();
    ::ShowWindow(ProgressBar1, SW_HIDE);
}

void TForm1::PumpPaintAndTimers() {
    // Paint and timer messages only: input stays out (the window is
    // disabled anyway), so no second run can start. Messages sent by other
    // threads are delivered by PeekMessage on its own.
    // Bounded: a window that paints without validating would come back.
    constexpr int kMostMessages = 64;
    MSG message;
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        ::DispatchMessageW(&message);
    }
    for (int i = 0; i < kMostMessages && ::PeekMessageW(&message, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE); ++i) {
        ::DispatchMessageW(&message);
    }
}
