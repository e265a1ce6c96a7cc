// The dialogs and message boxes of the main window, behind one interface so
// that tests can answer them without opening a real dialog.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QStringList>

class QWidget;

// What the window sets on a file dialog before showing it, and what it reads
// back: the filter as "description|pattern|...", the selected entry counting
// from 1, and the file name (the starting name, then the one confirmed).
struct FileDialogSettings {
    QString filter;
    int filterIndex = 1;
    QString fileName;
};

class WindowDialogs {
public:
    virtual ~WindowDialogs() = default;
    // True when the user confirmed a name; it is then in dialog.fileName.
    virtual bool ExecuteOpen(QWidget* owner, FileDialogSettings& dialog) = 0;
    virtual bool ExecuteSave(QWidget* owner, FileDialogSettings& dialog) = 0;
    // A modal box with one OK button.
    virtual void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) = 0;
    // A modal question with Yes and No, No the default; true for Yes.
    virtual bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) = 0;
    // The completion of a whole run: a box with OK, the default, and buttons
    // to show the map or open its folder. What the user chose.
    enum class CompletionChoice { Ok, ShowMap, OpenFolder };
    virtual CompletionChoice ShowCompletion(QWidget* owner, const QString& caption, const QString& text) {
        ShowMessage(owner, QMessageBox::Information, caption, text);
        return CompletionChoice::Ok;
    }
};

// The real dialogs: QFileDialog and QMessageBox.
class QtWindowDialogs final : public WindowDialogs {
public:
    bool ExecuteOpen(QWidget* owner, FileDialogSettings& dialog) override;
    bool ExecuteSave(QWidget* owner, FileDialogSettings& dialog) override;
    void ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) override;
    bool AskYesNo(QWidget* owner, const QString& caption, const QString& text) override;
    CompletionChoice ShowCompletion(QWidget* owner, const QString& caption, const QString& text) override;
};

// A "description|pattern|..." filter in QFileDialog's form.
QStringList QtNameFilters(const QString& filter);
