// The main window on Windows, drawn with the Win32 API alone. What each
// handler decides comes from app/window_logic.h; this class only draws the
// controls, asks the dialogs and shows the boxes. It is laid out from its
// sizes at 96 dpi, scaled to the dpi of the monitor it is on.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <exception>
#include <string>
#include <string_view>

#include "app/window_logic.h"

// The program's start: the common controls, and the main window's class.
void InitialiseApplication(HINSTANCE instance);

// What a file dialog keeps between two uses.
struct FileDialogSettings {
    std::wstring filter;  // "description|pattern|..."
    int filterIndex = tolvane::app::kFirstFilterEntry;
    std::wstring fileName;
};

class MainWindow final : private tolvane::app::RunWindow {
public:
    static constexpr const wchar_t* kClassName = L"TolvaneMainWindow";
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    explicit MainWindow(HINSTANCE instance);
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Handle() const { return window_; }

    // Enter on a focused button presses it, as Space does (the message loop
    // asks before the dialog keys); true when it did.
    bool PressFocusedButton(const MSG& message);
    void Show(int showCommand);

    // The names in the two boxes, as the program's arguments or a drop give them.
    tolvane::app::NameBoxes Names() const;
    void SetNames(const tolvane::app::NameBoxes& names);

    // The controls, by the names of the window's layout.
    HWND sourceLabel = nullptr, versionLabel = nullptr, outputLabel = nullptr;
    HWND sourceEdit = nullptr, outputEdit = nullptr;
    HWND browseSourceButton = nullptr, endButton = nullptr, recoveryButton = nullptr, browseOutputButton = nullptr;
    HWND progressBar = nullptr;
    FileDialogSettings openDialog, saveDialog;
    // The output's form, as the save dialog's file type last chose it.
    tolvane::run::AdifForm adifForm = tolvane::run::AdifForm::AsItWas;

    // The run's bookkeeping, the regional decimal symbol among it.
    tolvane::app::WindowRun run{*this};

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    HWND Place(const char* name, const wchar_t* windowClass, DWORD style, DWORD extendedStyle = 0);
    HWND Control(std::string_view name) const;
    void LayOut();
    void MakeFonts();
    void GrowToCaption(HWND label, HFONT font);
    void OnDpiChanged(int dpi, const RECT& suggested);
    void OnDropFiles(HDROP drop);
    void Command(HWND control);
    template <typename Handler>
    void Guarded(Handler handler);
    void ShowApplicationError(const std::exception& error);

    void OnCreate();
    void OnBrowseSource();
    void OnEnd();
    void OnRecovery();
    void OnBrowseOutput();

    // RunWindow: the run's view of the window.
    void ShowErrorBox(const std::string& text) override;
    void ShowInformationBox(const std::string& text) override;
    void ShowCompletionBox(const std::string& text, const std::string& mapName) override;
    bool AskYesNo(const std::string& text) override;
    void SetBarMaximum(int maximum) override;
    void SetBarPosition(int position) override;
    void SetBarVisible(bool visible) override;
    void ShowRunning(bool running) override;
    void SetTitle(const std::string& title) override;
    void ProcessPendingEvents() override;
    void DiscardInput() override;

    LRESULT LabelColours(HDC context, HWND control);
    int Scaled(int designPixels) const { return tolvane::app::ScaledToDpi(designPixels, dpi_); }

    HINSTANCE instance_;
    HWND window_ = nullptr;
    int dpi_ = tolvane::app::kDesignDpi;
    HFONT windowFont_ = nullptr;
    HFONT versionFont_ = nullptr;
};
