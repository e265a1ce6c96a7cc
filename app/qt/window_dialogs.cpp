#include "app/qt/window_dialogs.h"

#include <QFileDialog>
#include <QPushButton>

#include "app/window_logic.h"

QStringList QtNameFilters(const QString& filter) {
    QStringList filters;
    for (const auto& entry : tolvane::app::FilterEntries(filter.toStdString())) {
        // "*.*" means every file where the filters come from; here it would
        // hide the names without a dot, such as a log saved as LOG.
        const QString pattern = entry.pattern == "*.*" ? QStringLiteral("*") : QString::fromStdString(entry.pattern);
        filters << QString::fromStdString(entry.description) + " (" + pattern + ")";
    }
    return filters;
}

namespace {

// Shows the dialog with the window's settings; a confirmed name and the
// selected filter entry are written back.
bool Execute(QFileDialog& fileDialog, FileDialogSettings& dialog) {
    const QStringList filters = QtNameFilters(dialog.filter);
    fileDialog.setNameFilters(filters);
    if (dialog.filterIndex >= 1 && dialog.filterIndex <= filters.size()) {
        fileDialog.selectNameFilter(filters[dialog.filterIndex - 1]);
    }
    if (!dialog.fileName.isEmpty()) fileDialog.selectFile(dialog.fileName);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty()) return false;
    dialog.fileName = fileDialog.selectedFiles().constFirst();
    dialog.filterIndex = static_cast<int>(filters.indexOf(fileDialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace

bool QtWindowDialogs::ExecuteOpen(QWidget* owner, FileDialogSettings& dialog) {
    QFileDialog fileDialog(owner);
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is taken too; the run
    // reports the missing file.
    fileDialog.setFileMode(QFileDialog::AnyFile);
    return Execute(fileDialog, dialog);
}

bool QtWindowDialogs::ExecuteSave(QWidget* owner, FileDialogSettings& dialog) {
    QFileDialog fileDialog(owner);
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // No question before an existing file is taken, no extension added.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite);
    fileDialog.setDefaultSuffix(QString());
    return Execute(fileDialog, dialog);
}

void QtWindowDialogs::ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption, const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}

bool QtWindowDialogs::AskYesNo(QWidget* owner, const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

WindowDialogs::CompletionChoice QtWindowDialogs::ShowCompletion(QWidget* owner, const QString& caption,
                                                                const QString& text) {
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, owner);
    QPushButton* showMap = box.addButton(QString::fromLatin1(tolvane::app::kShowMapCaption), QMessageBox::ActionRole);
    QPushButton* openFolder =
        box.addButton(QString::fromLatin1(tolvane::app::kOpenFolderCaption), QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    if (box.clickedButton() == showMap) return CompletionChoice::ShowMap;
    if (box.clickedButton() == openFolder) return CompletionChoice::OpenFolder;
    return CompletionChoice::Ok;
}
