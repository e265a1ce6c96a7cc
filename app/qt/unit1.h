// The main window: the source and output names, "Browse" for each, "End",
// "Recovery" and the progress bar of a run.
#pragma once

#include <QWidget>
#include <chrono>
#include <exception>
#include <memory>

#include "app/qt/form_dialogs.h"
#include "app/recovery_run.h"
#include "app/window_logic.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The program-wide settings made at start: the application title "Tolvane"
// (the caption of the error box and the name in the task bar), its version
// and its desktop entry.
void InitialiseApplication();

class TForm1 : public QWidget, private tolvane::app::RunFrontEnd {
    Q_OBJECT

public:
    // `dialogs` answers the file dialogs and message boxes; the real ones
    // when none is given.
    explicit TForm1(std::unique_ptr<FormDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~TForm1() override;

    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QLineEdit* Edit2;
    QPushButton* Button4;
    QProgressBar* ProgressBar1;
    TFileDialog OpenDialog1;
    TFileDialog SaveDialog1;

    // The decimal symbol of the regional settings, as the run reads dates.
    char DecimalSymbol = '.';

    void FormCreate();
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();

    // The one place where an error that ends a handler is shown.
    void ApplicationException(const std::exception& error);

    bool Running() const { return running_; }

    // How often a run lets paint and timer events through.
    void SetPaintInterval(std::chrono::milliseconds interval) { pacer_ = tolvane::app::PaintPacer(interval); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void SetTabOrder();
    void ConnectHandlers();
    template <typename Handler>
    void Guarded(Handler handler);
    void ReadRegionalSettings();
    void MoveProgressBar();

    // The run's view of the window.
    void ShowErrorMessage(const std::string& text) override;
    void ShowCompletion(const std::string& text) override;
    void SetProgressMaximum(std::int64_t maximum) override;
    void ShowProgress() override;
    void SetProgressPosition(std::int64_t position) override;
    void HideProgress() override;

    std::unique_ptr<FormDialogs> dialogs_;
    tolvane::app::PaintPacer pacer_;
    int barPosition_ = -1;  // where the run has got to, until the bar is moved there
    bool running_ = false;
    bool localeChangedDuringRun_ = false;
    bool centred_ = false;
};
