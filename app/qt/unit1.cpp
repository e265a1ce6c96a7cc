#include "app/qt/unit1.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <climits>
#include <optional>

#include "platform/platform.h"

namespace app = tolvane::app;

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
    label->setText(QString::fromLatin1(Layout(name).caption));
    // A caption wider than its place in this font grows to the right
    // rather than being cut off.
    if (label->sizeHint().width() > label->width()) label->resize(label->sizeHint().width(), label->height());
    return label;
}

QPushButton* PlaceButton(QWidget* parent, const char* name) {
    QPushButton* button = Place<QPushButton>(parent, name);
    button->setText(QString::fromLatin1(Layout(name).caption));
    button->setAutoDefault(false);
    return button;
}

// File names are bytes on this system; QFile knows their encoding.
std::string NameOf(const QLineEdit* edit) { return QFile::encodeName(edit->text()).toStdString(); }
QString ShownName(const std::string& name) { return QFile::decodeName(QByteArray::fromStdString(name)); }

std::optional<std::string> Confirmed(bool confirmed, const TFileDialog& dialog) {
    if (!confirmed) return std::nullopt;
    return QFile::encodeName(dialog.FileName).toStdString();
}

int BarValue(std::int64_t value) { return static_cast<int>(std::min<std::int64_t>(value, INT_MAX)); }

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

}  // namespace

void InitialiseApplication() {
    QCoreApplication::setApplicationName(QString::fromLatin1(app::kApplicationTitle));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.0.1"));
    QGuiApplication::setDesktopFileName(QStringLiteral("tolvane"));
}

TForm1::TForm1(std::unique_ptr<FormDialogs> dialogs, QWidget* parent)
    : QWidget(parent), dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtFormDialogs>()) {
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromLatin1(app::kWindowCaption));
    setFont(WindowFont());
    resize(app::kClientWidth, app::kClientHeight);
    CreateControls();
    SetTabOrder();
    ConnectHandlers();
    ReadRegionalSettings();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::CreateControls() {
    Label1 = PlaceLabel(this, "Label1");
    Label2 = Place<QLabel>(this, "Label2");
    Label2->setText(QString::fromLatin1(app::kVersionText));
    Label2->setFont(VersionFont());
    QPalette blue = Label2->palette();
    blue.setColor(QPalette::WindowText, QColor::fromRgb(app::kVersionFontRgb));
    Label2->setPalette(blue);
    Label3 = PlaceLabel(this, "Label3");

    Edit1 = Place<QLineEdit>(this, "Edit1");
    Edit1->setText(QStringLiteral("Edit1"));  // cleared by FormCreate
    Edit1->setReadOnly(true);                 // only the source "Browse" fills it
    Button1 = PlaceButton(this, "Button1");
    Button2 = PlaceButton(this, "Button2");
    Button3 = PlaceButton(this, "Button3");
    Edit2 = Place<QLineEdit>(this, "Edit2");
    Button4 = PlaceButton(this, "Button4");

    ProgressBar1 = Place<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

void TForm1::SetTabOrder() {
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
void TForm1::Guarded(Handler handler) {
    try {
        (this->*handler)();
    } catch (const std::exception& error) {
        ApplicationException(error);
    }
}

void TForm1::ConnectHandlers() {
    connect(Button1, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button1Click); });
    connect(Button2, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button2Click); });
    connect(Button3, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button3Click); });
    connect(Button4, &QPushButton::clicked, this, [this] { Guarded(&TForm1::Button4Click); });
}

void TForm1::ApplicationException(const std::exception& error) {
    const std::string text = app::ShownErrorText(error.what());
    dialogs_->ShowMessage(this, QMessageBox::Critical, QCoreApplication::applicationName(),
                          QString::fromLocal8Bit(text.c_str()));
}

void TForm1::FormCreate() { Edit1->clear(); }

void TForm1::Button1Click() {
    OpenDialog1.Filter = QString::fromLatin1(app::kSourceFilter);
    OpenDialog1.FilterIndex = app::kFirstFilterEntry;
    const bool confirmed = dialogs_->ExecuteOpen(this, OpenDialog1);
    const app::NameBoxes boxes =
        app::AfterSourceDialog({NameOf(Edit1), NameOf(Edit2)}, Confirmed(confirmed, OpenDialog1));
    Edit1->setText(ShownName(boxes.Edit1));
    Edit2->setText(ShownName(boxes.Edit2));
}

void TForm1::Button2Click() {
    // Ends the event loop at once: nothing is asked, nothing to save.
    QCoreApplication::exit(0);
}

void TForm1::Button3Click() {
    if (running_) return;
    const app::RunRequest request = app::MakeRunRequest({NameOf(Edit1), NameOf(Edit2)}, DecimalSymbol);
    running_ = true;
    pacer_.Restart();
    struct RunEnd {
        TForm1& form;
        ~RunEnd() {
            form.MoveProgressBar();  // a failed run leaves the bar where the run got to
            form.running_ = false;
            if (form.localeChangedDuringRun_) form.ReadRegionalSettings();
        }
    } runEnd{*this};
    app::RecoveryRun(request, *this);
}

void TForm1::Button4Click() {
    const std::string lastChosen = QFile::encodeName(SaveDialog1.FileName).toStdString();
    SaveDialog1.FileName = ShownName(app::SaveDialogStartName(NameOf(Edit2), lastChosen));
    SaveDialog1.Filter = QString::fromLatin1(app::kOutputFilter);
    SaveDialog1.FilterIndex = app::kFirstFilterEntry;
    const bool confirmed = dialogs_->ExecuteSave(this, SaveDialog1);
    Edit2->setText(ShownName(app::AfterOutputDialog(NameOf(Edit2), Confirmed(confirmed, SaveDialog1))));
}

void TForm1::ReadRegionalSettings() {
    DecimalSymbol = tolvane::platform::RegionalDecimalSymbol();
    localeChangedDuringRun_ = false;
}

void TForm1::ShowErrorMessage(const std::string& text) {
    dialogs_->ShowMessage(this, QMessageBox::Critical, QStringLiteral("Error"), QString::fromLocal8Bit(text.c_str()));
}

void TForm1::ShowCompletion(const std::string& text) {
    dialogs_->ShowMessage(this, QMessageBox::Information, QStringLiteral("Information"),
                          QString::fromLocal8Bit(text.c_str()));
}

void TForm1::SetProgressMaximum(std::int64_t maximum) {
    // A bar whose maximum equals its minimum shows as busy here; a source
    // shorter than one unit keeps an empty bar instead.
    ProgressBar1->setMaximum(std::max(1, BarValue(maximum)));
}

void TForm1::ShowProgress() { ProgressBar1->show(); }

void TForm1::SetProgressPosition(std::int64_t position) {
    // The bar is only seen when paint events go through, so it is moved
    // then; moving it at every block would cost the run several per cent.
    barPosition_ = BarValue(position);
    if (!pacer_.Due()) return;
    MoveProgressBar();
    // The run holds the event loop: let paint and timer events through now
    // and then, but no input, so no second run can start.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TForm1::MoveProgressBar() {
    if (barPosition_ >= 0) ProgressBar1->setValue(barPosition_);
    barPosition_ = -1;
}

void TForm1::HideProgress() {
    MoveProgressBar();
    ProgressBar1->hide();
}

void TForm1::closeEvent(QCloseEvent* event) {
    if (running_) {
        event->ignore();  // the run would lose its window mid-way
        return;
    }
    QWidget::closeEvent(event);
}

void TForm1::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange) {
        // A run reads dates with one decimal symbol from start to end.
        if (running_) localeChangedDuringRun_ = true;
        else ReadRegionalSettings();
    }
    QWidget::changeEvent(event);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    // Only the bar follows the window: the bottom edge, the full width.
    ProgressBar1->setGeometry(0, height() - app::kProgressBarHeight, width(), app::kProgressBarHeight);
    QWidget::resizeEvent(event);
}

void TForm1::showEvent(QShowEvent* event) {
    if (!centred_) {
        centred_ = true;
        if (const QScreen* shown = screen()) {
            move(shown->availableGeometry().center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}
