// tolvane: the program start on Windows. One window, Form1, and the message
// loop until "End" or the window's close box ends it.
#include "app/win32/unit1.h"
#include "platform/platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    tolvane::platform::RestrictLibrarySearch();
    InitialiseApplication(instance);
    TForm1 Form1(instance);
    Form1.Show(showCommand);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Tab and the arrow keys move between the controls as in a dialog.
        if (::IsDialogMessageW(Form1.Handle(), &message)) continue;
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return static_cast<int>(message.wParam);
}
