// set_decimal_symbol C: sets the decimal symbol of the user's regional
// settings and announces the change to every window, as the regional
// settings of the control panel do. A helper of the window's smoke test;
// on Windows it also shows an open window taking up the change.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 2 || std::strlen(argv[1]) != 1) {
        std::fputs("usage: set_decimal_symbol C\n", stderr);
        return 2;
    }
    const wchar_t symbol[2] = {static_cast<wchar_t>(static_cast<unsigned char>(argv[1][0])), L'\0'};
    if (!::SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, symbol)) {
        std::fprintf(stderr, "set_decimal_symbol: SetLocaleInfoW failed (%lu)\n", ::GetLastError());
        return 1;
    }
    DWORD_PTR ignored = 0;
    ::SendMessageTimeoutW(HWND_BROADCAST, WM_SETTINGCHANGE, 0, reinterpret_cast<LPARAM>(L"intl"), SMTO_ABORTIFHUNG,
                          5000, &ignored);
    return 0;
}
