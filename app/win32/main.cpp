// tolvane: the program start on Windows. One window, and the message loop
// until "End" or the window's close box ends it. A log named on the command
// line (`tolvane.exe LOG.isd`, as "Open with" does) starts as the source,
// with the output name derived from it.
#include "app/win32/main_window.h"
#include "platform/platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    tolvane::platform::RestrictLibrarySearch();
    InitialiseApplication(instance);
    MainWindow window(instance);
    // The wide command line: argv could not spell every file name.
    window.SetNames(tolvane::app::FromCommandLine(tolvane::platform::CommandLineArguments(0, nullptr)));
    window.Show(showCommand);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (window.PressFocusedButton(message)) continue;
        // Tab and the arrow keys move between the controls as in a dialog.
        if (::IsDialogMessageW(window.Handle(), &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
