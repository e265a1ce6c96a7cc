// The Win32 main window in this process, for what the smoke test cannot do
// from outside: files dropped onto it as the shell hands them over (a
// WM_DROPFILES message with the names), and a move to a monitor of another
// dpi (WM_DPICHANGED). Needs a display (Wine under Xvfb), so the window's
// smoke test runs it: win32_window_test.exe FOLDER, FOLDER a writable folder
// for a log of its own. Prints each failed check; exit 0 when all hold.
#include <shlobj.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "app/win32/main_window.h"
#include "tools/record_builder.h"

namespace {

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

// The text of the latest "Information" box answered.
std::wstring informationText;

// Answers the run's "Information" box as soon as it is up, keeping its text
// (a message box shows it in its static control 0xFFFF).
void CALLBACK AnswerInformationBox(HWND, UINT, UINT_PTR, DWORD) {
    if (HWND box = ::FindWindowW(L"#32770", L"Information")) {
        if (HWND text = ::GetDlgItem(box, 0xFFFF)) informationText = TextOf(text);
        ::PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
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
    Check(informationText ==
              L"100 QSOs were recovered and saved in the ADIF file. Parts of the log could not be read: "
              L"QSOs logged between 2019-03-02 and 2019-06-11 may be missing.",
          "the completion says which QSOs may be missing");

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

    if (failures == 0) std::puts("win32_window_test: passed");
    return failures == 0 ? 0 : 1;
}
