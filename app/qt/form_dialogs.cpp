#include "app/qt/form_dialogs.h"

#include <QFileDialog>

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
bool Execute(QFileDialog& fileDialog, TFileDialog& dialog) {
    const QStringList filters = QtNameFilters(dialog.Filter);
    fileDialog.setNameFilters(filters);
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size()) {
        fileDialog.selectNameFilter(filters[dialog.FilterIndex - 1]);
    }
    if (!dialog.FileName.isEmpty()) fileDialog.selectFile(dialog.FileName);
    if (fileDialog.exec() != QDialog::Accepted || fileDialog.selectedFiles().isEmpty()) return false;
    dialog.FileName = fileDialog.selectedFiles().constFirst();
    dialog.FilterIndex = static_cast<int>(filters.indexOf(fileDialog.selectedNameFilter())) + 1;
    return true;
}

}  // namespace

bool QtFormDialogs::ExecuteOpen(QWidget* owner, TFileDialog& dialog) {
    QFileDialog fileDialog(owner);
    fileDialog.setAcceptMode(QFileDialog::AcceptOpen);
    // A typed name of a file that does not exist is taken too; the run
    // reports the missing file.
    fileDialog.setFileMode(QFileDialog::AnyFile);
    return Execute(fileDialog, dialog);
}

bool QtFormDialogs::ExecuteSave(QWidget* owner, TFileDialog& dialog) {
    QFileDialog fileDialog(owner);
    fileDialog.setAcceptMode(QFileDialog::AcceptSave);
    fileDialog.setFileMode(QFileDialog::AnyFile);
    // No question before an existing file is taken, no extension added.
    fileDialog.setOption(QFileDialog::DontConfirmOverwrite);
    fileDialog.setDefaultSuffix(QString());
    return Execute(fileDialog, dialog);
}

void QtFormDialogs::ShowMessage(QWidget* owner, QMessageBox::Icon icon, const QString& caption,
                                const QString& text) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner);
    box.exec();
}
