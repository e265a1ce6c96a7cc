// The main window on Windows, Form1, drawn with the Win32 API alone. What
// each handler decides comes from app/window_logic.h; this class only draws
// the controls, asks the dialogs and shows the boxes.
#pragma once

#include <windows.h>

#include <cstdint>
#include <exception>
#include <string>

#include "app/recovery_run.h"
#include "app/window_logic.h"

// The program's start: the common controls, and the window class of Form1.
void InitialiseApplication(HINSTANCE instance);

// What a file dialog keeps between two uses.
struct TFileDialog {
    std::wstring Filter;  // "description|pattern|..."
    int FilterIndex = tolvane::app::kFirstFilterEntry;
    std::wstring FileName;
};

class TForm1 final : public tolvane::app::RunFrontEnd {
public:
    static constexpr const wchar_t* kClassName = L"TForm1";
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    explicit TForm1(HINSTANCE instance);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return window_; }
    void Show(int showCommand);

    // RunFrontEnd: what a run asks of the window.
    void ShowErrorMessage(const std::string& text) override;
    void ShowCompletion(const std::string& text) override;
    void SetProgressMaximum(std::int64_t maximum) override;
    void ShowProgress() override;
    void SetProgressPosition(std::int64_t position) override;
    void HideProgress() override;

    // The controls, by the names of the window's layout.
    HWND Label1 = nullptr, Label2 = nullptr, Label3 = nullptr;
    HWND Edit1 = nullptr, Edit2 = nullptr;
    HWND Button1 = nullptr, Button2 = nullptr, Button3 = nullptr, Button4 = nullptr;
    HWND ProgressBar1 = nullptr;
    TFileDialog OpenDialog1, SaveDialog1;

    char DecimalSymbol = '.';

private:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

    void CreateControls();
    HWND Place(const char* name, const wchar_t* windowClass, DWORD style, DWORD extendedStyle = 0);
    void GrowToCaption(HWND label, HFONT font);
    void Command(HWND control);
    template <typename Handler>
    void Guarded(Handler handler);
    void ApplicationException(const std::exception& error);

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    void ReadRegionalSettings();
    void PumpPaintAndTimers();
    void ShowBox(const std::string& text, const wchar_t* caption, UINT icon);
    void MoveProgressBar();
    LRESULT LabelColours(HDC context, HWND control);

    HINSTANCE instance_;
    HWND window_ = nullptr;
    HFONT windowFont_ = nullptr;
    HFONT versionFont_ = nullptr;
    bool running_ = false;
    bool settingsChangedDuringRun_ = false;
    std::int64_t barPosition_ = -1;  // a position not yet shown
    tolvane::app::PaintPacer pacer_;
};
