// The main window: the source and output names, "Browse" for each, "End",
// "Recovery" and the progress bar of a run. A log dropped onto the window is
// taken as the source "Browse" takes a chosen one.
#pragma once

#include <QWidget>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/window_dialogs.h"
#include "app/window_logic.h"

class QLabel;
class QLineEdit;
class QMimeData;
class QProgressBar;
class QPushButton;

// The program-wide settings made at start: the application title "Tolvane"
// (the caption of the error box and the name in the task bar), its version
// and its desktop entry.
void InitialiseApplication();

// The local files among dropped data, as names of this system, in order.
std::vector<std::string> DroppedFiles(const QMimeData& data);

class MainWindow : public QWidget, private tolvane::app::RunWindow {
    Q_OBJECT

public:
    // `dialogs` answers the file dialogs and message boxes; the real ones
    // when none is given.
    explicit MainWindow(std::unique_ptr<WindowDialogs> dialogs = nullptr, QWidget* parent = nullptr);
    ~MainWindow() override;

    QLabel* sourceLabel;
    QLabel* versionLabel;
    QLabel* outputLabel;
    QLineEdit* sourceEdit;
    QPushButton* browseSourceButton;
    QPushButton* endButton;
    QPushButton* recoveryButton;
    QLineEdit* outputEdit;
    QPushButton* browseOutputButton;
    QProgressBar* progressBar;
    FileDialogSettings openDialog;
    FileDialogSettings saveDialog;
    // The output's form, as the save dialog's file type last chose it.
    tolvane::run::AdifForm adifForm = tolvane::run::AdifForm::AsItWas;

    // The run's bookkeeping, the regional decimal symbol among it.
    tolvane::app::WindowRun run{*this};

    void OnCreate() const;
    void OnBrowseSource();
    void OnEnd();
    void OnRecovery();
    void OnBrowseOutput();

    // The names in the two boxes, as the program's arguments or a drop give them.
    tolvane::app::NameBoxes Names() const;
    void SetNames(const tolvane::app::NameBoxes& names) const;

    // The one place where an error that ends a handler is shown.
    void ShowApplicationError(const std::exception& error);

    bool Running() const { return run.Running(); }
    void SetPaintInterval(std::chrono::milliseconds interval) { run.SetPaintInterval(interval); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateControls();
    void NameForScreenReaders() const;
    void SetTabOrder();
    void ConnectHandlers();
    template <typename Handler>
    void Guarded(Handler handler);
    bool TakenDuringRun(const QObject* watched, const QEvent* event) const;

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

    std::unique_ptr<WindowDialogs> dialogs_;
    bool centred_ = false;
};
