// The Win32 main window in this process, for what the smoke test cannot do
// from outside: files dropped onto it as the shell hands them over (a
// WM_DROPFILES message with the names), a move to a monitor of another dpi
// (WM_DPICHANGED), and what the completion's buttons ask the shell to open.
// Needs a display (Wine under Xvfb), so the window's smoke test runs it:
// win32_window_test.exe FOLDER, FOLDER a writable folder for a log of its
// own. Prints each failed check; exit 0 when all hold.
#include <shlobj.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/win32/main_window.h"
#include "platform/win32/system_viewer.h"
#include "platform/win32/wide_text.h"
#include "tools/record_builder.h"

namespace {

using tolvane::platform::WideText;
using tolvane::platform::testing::KeepViewerRequests;
using tolvane::platform::testing::KeptViewerRequests;

int failures = 0;

void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "win32_window_test: FAILED: %s\n", what);
        ++failures;
    }
}

SIZE ClientSize(HWND window) {
    RECT client{};
    ::GetClientRect(window, &client);
    return {client.right, client.bottom};
}

int WidthOf(HWND control) {
    RECT place{};
    ::GetWindowRect(control, &place);
    return place.right - place.left;
}

// What the system sends when the window moves to a monitor of `dpi`: the
// dpi, and the window's place and size there.
void MoveToMonitorOfDpi(HWND window, int dpi) {
    const DWORD style = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_STYLE));
    const DWORD extendedStyle = static_cast<DWORD>(::GetWindowLongPtrW(window, GWL_EXSTYLE));
    RECT suggested{0, 0, tolvane::app::ScaledToDpi(tolvane::app::kClientWidth, dpi),
                   tolvane::app::ScaledToDpi(tolvane::app::kClientHeight, dpi)};
    ::AdjustWindowRectEx(&suggested, style, FALSE, extendedStyle);
    ::OffsetRect(&suggested, 100 - suggested.left, 100 - suggested.top);
    ::SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
}

std::wstring TextOf(HWND control) {
    std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(control)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(control, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The memory block the shell posts with WM_DROPFILES: a DROPFILES header,
// then the names, each ended by a zero, and a zero after the last.
HDROP MakeDrop(const std::vector<std::wstring>& files) {
    std::size_t characters = 1;
    for (const std::wstring& file : files) characters += file.size() + 1;
    HGLOBAL memory = ::GlobalAlloc(GHND, sizeof(DROPFILES) + characters * sizeof(wchar_t));
    auto* header = static_cast<DROPFILES*>(::GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    auto* names = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(header) + sizeof(DROPFILES));
    for (const std::wstring& file : files) {
        file.copy(names, file.size());
        names += file.size() + 1;
    }
    ::GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}

void Pump() {
    MSG message;
    while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
}

// The text of the latest "Information" box answered, and of the latest
// error box ("Tolvane").
std::wstring informationText;
std::wstring errorText;

// How the completion of a whole run is answered; the other boxes (the
// stop's, the errors) with OK.
enum class Answer { ClickOk, Enter, Escape, ShowMap, OpenFolder, MapKey };
Answer completionAnswer = Answer::ClickOk;
// The completion box last seen: its buttons in order, and whether OK was
// its default and had the focus.
std::vector<std::wstring> completionButtons;
bool okDefaultAndFocused = false;
// A box given its answer, which must be gone by the next tick.
HWND answeredBox = nullptr;
bool answerLeftBoxOpen = false;

std::vector<HWND> ChildrenOfClass(HWND parent, const wchar_t* windowClass) {
    std::vector<HWND> children;
    for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[32] = {};
        ::GetClassNameW(child, name, static_cast<int>(std::size(name)));
        if (::lstrcmpiW(name, windowClass) == 0) children.push_back(child);
    }
    return children;
}

// A message box shows its text in its static control 0xFFFF; the
// completion box, a task dialog, in a static control of its own, the only
// one with text (Wine's task dialog is made of plain controls).
std::wstring BoxText(HWND box) {
    if (HWND text = ::GetDlgItem(box, 0xFFFF)) return TextOf(text);
    for (HWND label : ChildrenOfClass(box, L"Static")) {
        if (::GetWindowTextLengthW(label) > 0) return TextOf(label);
    }
    return L"";
}

HWND ButtonCaptioned(HWND box, const std::wstring& caption) {
    for (HWND button : ChildrenOfClass(box, L"Button")) {
        if (TextOf(button) == caption) return button;
    }
    return nullptr;
}

// The completion box answered as completionAnswer says: a click, or a key
// as the dialog's own loop receives it, at the control with the focus.
void AnswerCompletionBox(HWND box) {
    completionButtons.clear();
    for (HWND button : ChildrenOfClass(box, L"Button")) completionButtons.push_back(TextOf(button));
    const HWND ok = ::GetDlgItem(box, IDOK);
    const LRESULT defaultButton = ::SendMessageW(box, DM_GETDEFID, 0, 0);
    okDefaultAndFocused =
        ok != nullptr && ::GetFocus() == ok && HIWORD(defaultButton) == DC_HASDEFID && LOWORD(defaultButton) == IDOK;
    const auto click = [&](HWND button) {
        if (button != nullptr) ::PostMessageW(button, BM_CLICK, 0, 0);
    };
    switch (completionAnswer) {
    case Answer::ClickOk: click(ok); break;
    case Answer::Enter: ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0); break;
    case Answer::Escape: ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0); break;
    case Answer::ShowMap: click(ButtonCaptioned(box, L"Show the &map")); break;
    case Answer::OpenFolder: click(ButtonCaptioned(box, L"Open the &folder")); break;
    case Answer::MapKey: ::PostMessageW(::GetFocus(), WM_SYSCHAR, L'm', 1 << 29); break;  // Alt+M
    }
}

// Answers the run's "Information" box, or the error box, as soon as it is
// up, keeping its text. Posted input is handled before the next tick, so a
// box still up then was not closed by its answer: that is told, and it is
// closed with OK.
void CALLBACK AnswerInformationBox(HWND, UINT, UINT_PTR, DWORD) {
    const std::pair<const wchar_t*, std::wstring*> boxes[] = {{L"Information", &informationText},
                                                              {L"Tolvane", &errorText}};
    bool anyBox = false;
    for (const auto& [caption, kept] : boxes) {
        HWND box = ::FindWindowW(L"#32770", caption);
        if (box == nullptr) continue;
        anyBox = true;
        if (box == answeredBox) {
            answerLeftBoxOpen = true;
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
            continue;
        }
        answeredBox = box;
        *kept = BoxText(box);
        if (::GetDlgItem(box, 0xFFFF) == nullptr) AnswerCompletionBox(box);
        else ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    if (!anyBox) answeredBox = nullptr;
}

// "Recovery" pressed, the boxes of the run answered.
void ClickRecovery(const MainWindow& window) {
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerInformationBox);
    ::SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.recoveryButton));
    ::KillTimer(nullptr, timer);
    Pump();
}

// Where the box says the report and the map of a run into BASE.adi went.
std::wstring Beside(const std::wstring& base) {
    return L"The salvage report " + base + L"-report.csv and the map of the log " + base +
           L"-map.svg are beside the ADIF file.";
}

std::string ReadAll(const std::wstring& name) {
    std::ifstream in(name.c_str(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What a stopped run leaves: no file, or whole lines; and the box says which.
bool StopToldAndLinesWhole(const std::wstring& adifName) {
    const std::string adif = ReadAll(adifName);
    if (adif.empty())
        return informationText == L"Stopped before the first QSO; the ADIF file and the report were left as they were.";
    int lines = 0;
    for (std::size_t at = adif.find("<EOR>\r\n"); at != std::string::npos; at = adif.find("<EOR>\r\n", at + 1)) ++lines;
    return adif.size() >= 2 && adif.compare(adif.size() - 2, 2, "\r\n") == 0 && lines < 5000 &&
           informationText == L"Stopped after " + std::to_wstring(lines) +
                                  L" QSOs; the ADIF file and the report hold every line up to there.";
}

// Fifty QSOs of 2019-03-02, 8 KB of zeros, fifty of 2019-06-11.
void WriteLogWithAHole(const std::wstring& name) {
    std::ofstream out(name.c_str(), std::ios::binary);
    const auto write = [&out](const char* dateText) {
        tolvane::tools::IsdRecord record;
        record.dateText = dateText;
        record.field[4] = "DL1ABC";
        for (int i = 0; i < 50; ++i) {
            const auto bytes = tolvane::tools::EncodeRecord(record);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    };
    write("43526.5");
    out.write(std::string(8192, '\0').data(), 8192);
    write("43627.25");
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fputs("usage: win32_window_test FOLDER\n", stderr);
        return 2;
    }
    const std::wstring folder = argv[1];
    // What "Show the map" and "Open the folder" hand to the shell is kept,
    // and nothing is opened.
    KeepViewerRequests();
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    InitialiseApplication(instance);
    MainWindow window(instance);
    window.Show(SW_SHOWNORMAL);
    Pump();

    // Several files: the first is the source, the output derived from it.
    ::PostMessageW(window.Handle(), WM_DROPFILES,
                   reinterpret_cast<WPARAM>(MakeDrop({L"C:\\logs\\my.log.isd", L"C:\\logs\\other.isd"})), 0);
    Pump();
    Check(TextOf(window.sourceEdit) == L"C:\\logs\\my.log.isd", "the first dropped file is the source");
    Check(TextOf(window.outputEdit) == L"C:\\logs\\my.log.adi", "the output name is derived from it");

    // A file dropped while a run lasts is not taken, not even after it.
    tolvane::tools::IsdRecord record;
    record.field[1] = "DL1ABC";
    const std::wstring log = folder + L"\\drop.isd";
    {
        std::ofstream out(log.c_str(), std::ios::binary);
        for (int i = 0; i < 500; ++i) {
            const auto bytes = tolvane::tools::EncodeRecord(record);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    ::SetWindowTextW(window.sourceEdit, log.c_str());
    ::SetWindowTextW(window.outputEdit, (folder + L"\\drop.adi").c_str());
    ::PostMessageW(window.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\logs\\late.isd"})), 0);
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &AnswerInformationBox);
    ::SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.recoveryButton));
    ::KillTimer(nullptr, timer);
    Pump();
    Check(TextOf(window.sourceEdit) == log, "a file dropped during a run is not taken");
    Check(std::ifstream((folder + L"\\drop.adi").c_str()).good(), "the run wrote its ADIF file");

    // Idle again: a drop is taken.
    ::PostMessageW(window.Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({L"C:\\logs\\LOG"})), 0);
    Pump();
    Check(TextOf(window.sourceEdit) == L"C:\\logs\\LOG", "a drop after the run is taken");
    Check(TextOf(window.outputEdit) == L"C:\\logs\\LOG.adi", "a name without extension gets .adi");

    // A log with a destroyed stretch: the completion names the dates around it.
    WriteLogWithAHole(folder + L"\\hole.isd");
    ::SetWindowTextW(window.sourceEdit, (folder + L"\\hole.isd").c_str());
    ::SetWindowTextW(window.outputEdit, (folder + L"\\hole.adi").c_str());
    const UINT_PTR holeTimer = ::SetTimer(nullptr, 0, 50, &AnswerInformationBox);
    ::SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.recoveryButton));
    ::KillTimer(nullptr, holeTimer);
    Pump();
    // The count on a line of its own, then the estimate and the dates.
    const std::wstring holeStart =
        L"100 QSOs were recovered and saved in the ADIF file.\n\nParts of the log could not be read: about ";
    const std::wstring holeEnd =
        L" QSOs logged between 2019-03-02 and 2019-06-11 may be missing.\n\n" + Beside(L"hole");
    Check(informationText.size() > holeStart.size() + holeEnd.size() && informationText.rfind(holeStart, 0) == 0 &&
              informationText.compare(informationText.size() - holeEnd.size(), holeEnd.size(), holeEnd) == 0,
          "the completion says which QSOs may be missing");
    // Beside OK, the default with the focus, it offers the map and its folder.
    Check(completionButtons == std::vector<std::wstring>{L"Show the &map", L"Open the &folder", L"OK"},
          "the completion offers to show the map and to open the folder");
    Check(okDefaultAndFocused, "OK is the completion's default button and has the focus");

    // Every answer closes the box; the two buttons hand the map, and the
    // folder that holds it, to the system's viewer.
    struct AnswerCase {
        Answer answer;
        std::wstring opened;  // empty: nothing
        const char* why;
    };
    const AnswerCase answers[] = {
        {Answer::ClickOk, L"", "OK closes the completion, and nothing is opened"},
        {Answer::Enter, L"", "Enter presses OK, the default"},
        {Answer::Escape, L"", "Esc answers as OK does, as in a message box"},
        {Answer::ShowMap, folder + L"\\hole-map.svg", "\"Show the map\" opens the map"},
        {Answer::MapKey, folder + L"\\hole-map.svg", "Alt+M, its access key, opens the map"},
        {Answer::OpenFolder, folder, "\"Open the folder\" opens the folder that holds the map"},
    };
    for (const AnswerCase& c : answers) {
        completionAnswer = c.answer;
        answerLeftBoxOpen = false;
        const std::size_t openedBefore = KeptViewerRequests().size();
        ClickRecovery(window);
        Check(!answerLeftBoxOpen, c.why);
        const std::vector<std::string>& opened = KeptViewerRequests();
        Check(c.opened.empty() ? opened.size() == openedBefore
                               : opened.size() == openedBefore + 1 && WideText(opened.back()) == c.opened,
              c.why);
    }
    completionAnswer = Answer::ClickOk;

    // A file that is no log: the question tolvane-cli asks, under the count.
    { std::ofstream((folder + L"\\text.isd").c_str(), std::ios::binary) << "Not a log at all.\n"; }
    ::SetWindowTextW(window.sourceEdit, (folder + L"\\text.isd").c_str());
    ::SetWindowTextW(window.outputEdit, (folder + L"\\text.adi").c_str());
    ClickRecovery(window);
    Check(informationText == L"0 QSOs were recovered and saved in the ADIF file.\n\nNo QSO records were found in " +
                                 folder + L"\\text.isd. Is it a Logger32 log (.isd)?\n\n" + Beside(L"text"),
          "a file that is no log is told as such");

    // A missing source: the system's words, the file's name on a line of its own.
    ::SetWindowTextW(window.sourceEdit, (folder + L"\\missing.isd").c_str());
    ClickRecovery(window);
    Check(errorText.rfind(L"File not found.\n", 0) == 0 && errorText.find(L"missing.isd") != std::wstring::npos,
          "the error box names the missing file on a line of its own");

    // A long run stopped by Esc, then by a click on "Stop": whole lines on
    // disk, the stop told, the caption back to "Recovery". Every block lets
    // the queued input through.
    {
        std::ofstream out((folder + L"\\long.isd").c_str(), std::ios::binary);
        for (int i = 0; i < 5000; ++i) {
            const auto bytes = tolvane::tools::EncodeRecord(record);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
    }
    window.run.SetPaintInterval(std::chrono::milliseconds(0));
    ::SetWindowTextW(window.sourceEdit, (folder + L"\\long.isd").c_str());
    ::SetWindowTextW(window.outputEdit, (folder + L"\\esc.adi").c_str());
    ::PostMessageW(window.Handle(), WM_KEYDOWN, VK_ESCAPE, 0);
    ClickRecovery(window);
    Check(StopToldAndLinesWhole(folder + L"\\esc.adi"), "Esc stopped the run, and the box says what it left");
    Check(TextOf(window.recoveryButton) == L"&Recovery", "after the run the button says \"Recovery\" again");
    ::SetWindowTextW(window.outputEdit, (folder + L"\\click.adi").c_str());
    ::PostMessageW(window.recoveryButton, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(4, 4));
    ::PostMessageW(window.recoveryButton, WM_LBUTTONUP, 0, MAKELPARAM(4, 4));
    ClickRecovery(window);
    Check(StopToldAndLinesWhole(folder + L"\\click.adi"), "a click on \"Stop\" stopped the run");

    // Moved to a monitor at 150 %, and back: laid out anew each time. (The
    // size a frame adds is the same at both here, as Wine draws no frame.)
    const SIZE designClient = ClientSize(window.Handle());
    const int designWidth = WidthOf(window.recoveryButton);
    MoveToMonitorOfDpi(window.Handle(), 144);
    Pump();
    const SIZE scaledClient = ClientSize(window.Handle());
    Check(scaledClient.cx == tolvane::app::ScaledToDpi(designClient.cx, 144) &&
              scaledClient.cy == tolvane::app::ScaledToDpi(designClient.cy, 144),
          "at 144 dpi the client area is scaled");
    Check(WidthOf(window.recoveryButton) == tolvane::app::ScaledToDpi(designWidth, 144),
          "at 144 dpi the controls are scaled");
    const int scaledFont = [&] {
        HFONT font = reinterpret_cast<HFONT>(::SendMessageW(window.recoveryButton, WM_GETFONT, 0, 0));
        LOGFONTW description{};
        ::GetObjectW(font, sizeof description, &description);
        return description.lfHeight;
    }();
    Check(scaledFont == -16, "at 144 dpi the window font is 8 points: 16 pixels");
    MoveToMonitorOfDpi(window.Handle(), 96);
    Pump();
    const SIZE backClient = ClientSize(window.Handle());
    Check(backClient.cx == designClient.cx && backClient.cy == designClient.cy, "back at 96 dpi, the design size");
    Check(WidthOf(window.recoveryButton) == designWidth, "back at 96 dpi, the controls' design widths");

    // Enter on a focused button presses it (the message loop asks first): on
    // "End", the program ends.
    MSG enter{};
    enter.hwnd = window.endButton;
    enter.message = WM_KEYDOWN;
    enter.wParam = VK_RETURN;
    Check(window.PressFocusedButton(enter), "Enter on a focused button is taken");
    MSG quit{};
    Check(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, "Enter on \"End\" ends the program");

    // Closed during a run: the run stops first, and the program ends after
    // it with no box.
    informationText.clear();
    ::SetWindowTextW(window.outputEdit, (folder + L"\\closed.adi").c_str());
    ::PostMessageW(window.Handle(), WM_CLOSE, 0, 0);
    const UINT_PTR closeTimer = ::SetTimer(nullptr, 0, 50, &AnswerInformationBox);
    ::SendMessageW(window.Handle(), WM_COMMAND, MAKEWPARAM(0, BN_CLICKED),
                   reinterpret_cast<LPARAM>(window.recoveryButton));
    ::KillTimer(nullptr, closeTimer);
    Check(informationText.empty(), "a window closed during the run shows no box");
    const std::string closed = ReadAll(folder + L"\\closed.adi");
    Check(closed.empty() || closed.compare(closed.size() - 2, 2, "\r\n") == 0, "closed during the run: whole lines");
    Check(::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0, "closed during the run: the program ends");

    if (failures == 0) std::puts("win32_window_test: passed");
    return failures == 0 ? 0 : 1;
}
