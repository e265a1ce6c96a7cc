#include "app/qt/main_window.h"

#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <optional>

namespace app = tolvane::app;
namespace run = tolvane::run;

namespace {

const app::ControlLayout& Layout(const char* name) { return *app::FindControl(name); }

template <typename Control>
Control* Place(QWidget* parent, const char* name) {
    const app::ControlLayout& layout = Layout(name);
    auto* control = new Control(parent);
    control->setObjectName(QString::fromLatin1(layout.name));
    control->setGeometry(layout.left, layout.top, layout.width, layout.height);
    return control;
}

QLabel* PlaceLabel(QWidget* parent, const char* name) {
    QLabel* label = Place<QLabel>(parent, name);
    label->setText(QString::fromLatin1(app::ShownCaption(Layout(name)).c_str()));
    // A caption wider than its place in this font grows to the right
    // rather than being cut off.
    if (label->sizeHint().width() > label->width()) label->resize(label->sizeHint().width(), label->height());
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const char* name) {
    QPushButton* button = Place<QPushButton>(parent, name);
    button->setText(QString::fromLatin1(app::ShownCaption(Layout(name)).c_str()));
    // Enter presses the focused button, as Space does; outside a dialog no
    // button is pressed by Enter elsewhere.
    button->setAutoDefault(true);
    return button;
}

QLineEdit* PlaceEdit(QWidget* parent, const char* name) {
    QLineEdit* edit = Place<QLineEdit>(parent, name);
    // A file dropped here is the window's to take, not text to insert.
    edit->setAcceptDrops(false);
    return edit;
}

// File names are bytes on this system; QFile knows their encoding.
std::string NameOf(const QLineEdit* edit) { return QFile::encodeName(edit->text()).toStdString(); }
QString ShownName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::optional<std::string> Confirmed(bool confirmed, const FileDialogSettings& dialog) {
    if (!confirmed) return std::nullopt;
    return QFile::encodeName(dialog.fileName).toStdString();
}

QFont WindowFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSize(app::kWindowFontPoints);
    return font;
}

QFont VersionFont() {
    QFont font(QStringLiteral("Arial"));
    font.setStyleHint(QFont::SansSerif);  // any Arial-like face where Arial is missing
    font.setPixelSize(app::kVersionFontPixels);
    font.setBold(true);
    font.setItalic(true);
    return font;
}

// Keyboard, mouse, touch and drag input; what moves, minimises or restores
// the window comes from the window manager and is not among it.
bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop: return true;
    default: return false;
    }
}

// The main window is a plain widget, which Qt would hand to a screen reader
// as a mere pane ("filler"): it is told as the application's window.
QAccessibleInterface* MainWindowAccessible(const QString& className, QObject* object) {
    if (className != QLatin1String("MainWindow") || !object->isWidgetType()) return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

}  // namespace

void InitialiseApplication() {
    QAccessible::installFactory(&MainWindowAccessible);
    QCoreApplication::setApplicationName(QString::fromLatin1(app::kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral(TOLVANE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvane"));
}

std::vector<std::string> DroppedFiles(const QMimeData& data) {
    std::vector<std::string> files;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) files.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return files;
}

MainWindow::MainWindow(std::unique_ptr<WindowDialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtWindowDialogs>()) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QString::fromLatin1(app::kWindowCaption));
    setFont(WindowFont());
    resize(app::kClientWidth, app::kClientHeight);
    // It may grow, never shrink below its layout: no control is cut off.
    setMinimumSize(app::kClientWidth, app::kClientHeight);
    setAcceptDrops(true);
    CreateControls();
    SetTabOrder();
    ConnectHandlers();
    // Input that arrives during a run is dropped, not held back until after it.
    QCoreApplication::instance()->installEventFilter(this);
    OnCreate();
}

MainWindow::~MainWindow() = default;

void MainWindow::CreateControls() {
    sourceLabel = PlaceLabel(this, "sourceLabel");
    versionLabel = Place<QLabel>(this, "versionLabel");
    versionLabel->setText(QString::fromLatin1(app::kVersionText));
    versionLabel->setFont(VersionFont());
    QPalette blue = versionLabel->palette();
    blue.setColor(QPalette::WindowText, QColor::fromRgb(app::kVersionFontRgb));
    versionLabel->setPalette(blue);
    outputLabel = PlaceLabel(this, "outputLabel");

    sourceEdit = PlaceEdit(this, "sourceEdit");
    sourceEdit->setReadOnly(true);  // only the source "Browse" (or a drop) fills it
    // ... and looks it: the window's colour behind it, as a box one cannot type into.
    QPalette readOnly = sourceEdit->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    sourceEdit->setPalette(readOnly);
    browseSourceButton = PlaceButton(this, "browseSourceButton");
    endButton = PlaceButton(this, "endButton");
    recoveryButton = PlaceButton(this, "recoveryButton");
    outputEdit = PlaceEdit(this, "outputEdit");
    browseOutputButton = PlaceButton(this, "browseOutputButton");

    progressBar = Place<QProgressBar>(this, "progressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->hide();
    NameForScreenReaders();
}

// A screen reader names each edit box by its label (its buddy), and tells the
// two "Browse" buttons apart by what they browse for; the bar has no caption
// to be named by. Nothing of this is seen.
void MainWindow::NameForScreenReaders() const {
    sourceLabel->setBuddy(sourceEdit);
    outputLabel->setBuddy(outputEdit);
    browseSourceButton->setAccessibleDescription(QString::fromLatin1(app::kBrowseSourceDescription));
    browseOutputButton->setAccessibleDescription(QString::fromLatin1(app::kBrowseOutputDescription));
    progressBar->setAccessibleName(QString::fromLatin1(app::kProgressBarAccessibleName));
}

void MainWindow::SetTabOrder() {
    QWidget* previous = nullptr;
    for (const app::ControlLayout* layout : app::TabOrder()) {
        auto* control = findChild<QWidget*>(QString::fromLatin1(layout->name), Qt::FindDirectChildrenOnly);
        if (layout->kind == app::ControlKind::ProgressBar) continue;  // the bar takes no focus
        if (previous != nullptr) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

// Every handler runs inside the one catch of the window.
template <typename Handler>
void MainWindow::Guarded(Handler handler) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        ShowApplicationError(error);
    }
}

void MainWindow::ConnectHandlers() {
    connect(browseSourceButton, &QPushButton::clicked, this, [this] { Guarded(&MainWindow::OnBrowseSource); });
    connect(endButton, &QPushButton::clicked, this, [this] { Guarded(&MainWindow::OnEnd); });
    connect(recoveryButton, &QPushButton::clicked, this, [this] {
        Guarded(&MainWindow::OnRecovery);
        if (run.CloseRequested() && !run.Running()) close();  // closed during the run: now it may
    });
    connect(browseOutputButton, &QPushButton::clicked, this, [this] { Guarded(&MainWindow::OnBrowseOutput); });
}

void MainWindow::ShowApplicationError(const std::exception& error) {
    const std::string text = run::ErrorBoxText(error);
    dialogs_->ShowMessage(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(text.c_str()));
}

app::NameBoxes MainWindow::Names() const { return {NameOf(sourceEdit), NameOf(outputEdit), adifForm}; }

void MainWindow::SetNames(const app::NameBoxes& names) const {
    sourceEdit->setText(ShownName(names.source));
    outputEdit->setText(ShownName(names.output));
}

void MainWindow::OnCreate() const { sourceEdit->clear(); }

void MainWindow::OnBrowseSource() {
    openDialog.filter = QString::fromLatin1(app::kSourceFilter);
    openDialog.filterIndex = app::kFirstFilterEntry;
    const bool confirmed = dialogs_->ExecuteOpen(this, openDialog);
    SetNames(app::AfterSourceDialog(Names(), Confirmed(confirmed, openDialog)));
}

void MainWindow::OnEnd() {
    // During a run: the run stops and the window closes after it.
    if (run.StopAndClose()) return;
    // Ends the event loop at once: nothing is asked, nothing to save.
    QCoreApplication::exit(0);
}

void MainWindow::OnRecovery() { run.Recover(Names()); }

void MainWindow::OnBrowseOutput() {
    const std::string lastChosen = QFile::encodeName(saveDialog.fileName).toStdString();
    saveDialog.fileName = ShownName(app::SaveDialogStartName(NameOf(outputEdit), lastChosen));
    saveDialog.filter = QString::fromLatin1(app::kOutputFilter);
    saveDialog.filterIndex = app::OutputFilterEntry(adifForm);
    const bool confirmed = dialogs_->ExecuteSave(this, saveDialog);
    adifForm = app::AfterOutputDialogForm(adifForm, confirmed, saveDialog.filterIndex);
    outputEdit->setText(ShownName(app::AfterOutputDialog(NameOf(outputEdit), Confirmed(confirmed, saveDialog))));
}

void MainWindow::ShowErrorBox(const std::string& text) {
    dialogs_->ShowMessage(this, QMessageBox::Critical, QString::fromLatin1(app::kRefusalBoxCaption),
                          QString::fromLocal8Bit(text.c_str()));
}

void MainWindow::ShowInformationBox(const std::string& text) {
    dialogs_->ShowMessage(this, QMessageBox::Information, QString::fromLatin1(app::kCompletionBoxCaption),
                          QString::fromLocal8Bit(text.c_str()));
}

bool MainWindow::AskYesNo(const std::string& text) {
    return dialogs_->AskYesNo(this, QString::fromLatin1(app::kQuestionBoxCaption),
                              QString::fromLocal8Bit(text.c_str()));
}

void MainWindow::ShowCompletionBox(const std::string& text, const std::string& mapName) {
    const WindowDialogs::CompletionChoice choice = dialogs_->ShowCompletion(
        this, QString::fromLatin1(app::kCompletionBoxCaption), QString::fromLocal8Bit(text.c_str()));
    if (choice == WindowDialogs::CompletionChoice::Ok) return;
    // The system's own viewer: of pictures for the map, its file manager for
    // the folder.
    const QFileInfo map(ShownName(mapName));
    const QString target =
        choice == WindowDialogs::CompletionChoice::ShowMap ? map.absoluteFilePath() : map.absolutePath();
    QDesktopServices::openUrl(QUrl::fromLocalFile(target));
}

void MainWindow::SetBarMaximum(int maximum) { progressBar->setMaximum(maximum); }

void MainWindow::SetBarPosition(int position) { progressBar->setValue(position); }

void MainWindow::SetBarVisible(bool visible) { progressBar->setVisible(visible); }

void MainWindow::SetTitle(const std::string& title) { setWindowTitle(QString::fromUtf8(title.c_str())); }

void MainWindow::ShowRunning(bool running) {
    recoveryButton->setText(
        QString::fromLatin1(running ? app::kStopCaption : app::ShownCaption(Layout("recoveryButton")).c_str()));
}

void MainWindow::ProcessPendingEvents() {
    // Everything goes through: paint, timers, the window manager's moves.
    // Input is dropped by the event filter while the run lasts, so no second
    // run can start and nothing typed meanwhile acts after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void MainWindow::DiscardInput() {
    // Input still queued is delivered now, while the filter drops it.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The input a run takes besides Esc: the mouse on "Stop" (that is
// "Recovery") and on "End". Keys stay dropped, Space and Enter on the
// focused "Stop" too: keys pressed while waiting would otherwise end the run
// or answer its box unseen.
bool MainWindow::TakenDuringRun(const QObject* watched, const QEvent* event) const {
    if (watched != recoveryButton && watched != endButton) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: return true;
    default: return false;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (run.DropsInput() && IsUserInput(event->type())) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            run.RequestStop();
        else if (TakenDuringRun(watched, event)) return QWidget::eventFilter(watched, event);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (run.StopAndClose()) {
        event->ignore();  // the run ends first, in order; the window closes after it
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) run.RegionalSettingsChanged();
    QWidget::changeEvent(event);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!run.Running() && !DroppedFiles(*event->mimeData()).empty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    if (run.Running()) return;  // nothing is taken while a run lasts
    const std::vector<std::string> files = DroppedFiles(*event->mimeData());
    if (files.empty()) return;
    SetNames(app::AfterDroppedFiles(Names(), files));
    event->acceptProposedAction();
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    // Only the bar follows the window: the bottom edge, the full width.
    progressBar->setGeometry(0, height() - app::kProgressBarHeight, width(), app::kProgressBarHeight);
    QWidget::resizeEvent(event);
}

void MainWindow::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* shown = screen()) {
            move(shown->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}
