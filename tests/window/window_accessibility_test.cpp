// What a screen reader is told about the Qt main window, read through the
// accessibility interfaces Qt hands to it (QAccessible): the name, role and
// description of every control, the bar's value during a run, and the boxes
// that end a run. The same tree read over the AT-SPI bus, as Orca reads it,
// is checked by tests/window/atspi_test.sh.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/qt/main_window.h"
#include "app/window_logic.h"
#include "tests/window/small_log.h"

namespace app = tolvane::app;

namespace {

// Every file dialog is cancelled; each box runs `whileShown` before it is
// answered.
class BoxDialogs final : public WindowDialogs {
public:
    std::function<void()> whileShown;
    bool ExecuteOpen(QWidget*, FileDialogSettings&) override { return false; }
    bool ExecuteSave(QWidget*, FileDialogSettings&) override { return false; }
    void ShowMessage(QWidget*, QMessageBox::Icon, const QString&, const QString&) override {
        if (whileShown) whileShown();
    }
    bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
};

QAccessibleInterface* Accessible(QObject* control) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (accessible == nullptr) qFatal("no accessible interface for %s", qPrintable(control->objectName()));
    return accessible;
}

// What a box shown by the window tells, read while it is up.
struct ToldBox {
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    QString text;
    bool isMessageBox = false;
};

}  // namespace

class WindowAccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { InitialiseApplication(); }

    void ControlsAreNamed() {
        MainWindow window(std::make_unique<BoxDialogs>());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        struct ControlCase {
            QWidget* control;
            QAccessible::Role role;
            QString name;
            QString description;
            const char* why;
        };
        const ControlCase cases[] = {
            {window.sourceEdit, QAccessible::EditableText, "Source ISD file", "", "named by its label"},
            {window.browseSourceButton, QAccessible::Button, "Browse", app::kBrowseSourceDescription,
             "the caption, told apart by its description"},
            {window.endButton, QAccessible::Button, "End", "", ""},
            {window.recoveryButton, QAccessible::Button, "Recovery", "", ""},
            {window.outputEdit, QAccessible::EditableText, "Output ADIF file", "", "named by its label"},
            {window.browseOutputButton, QAccessible::Button, "Browse", app::kBrowseOutputDescription,
             "the caption, told apart by its description"},
            {window.progressBar, QAccessible::ProgressBar, app::kProgressBarAccessibleName, "",
             "no caption: a name of its own"},
        };
        for (const ControlCase& c : cases) {
            const QString what = c.control->objectName() + " " + c.why + ": ";
            QAccessibleInterface* accessible = Accessible(c.control);
            QVERIFY2(accessible->role() == c.role, qPrintable(what + "role " + QString::number(accessible->role())));
            const QString name = accessible->text(QAccessible::Name);
            QVERIFY2(name == c.name, qPrintable(what + "name " + name));
            const QString description = accessible->text(QAccessible::Description);
            QVERIFY2(description == c.description, qPrintable(what + "description " + description));
        }
        // The window itself is told as a window, by its caption.
        QCOMPARE(Accessible(&window)->role(), QAccessible::Window);
        QCOMPARE(Accessible(&window)->text(QAccessible::Name), QStringLiteral("Tolvane for Logger32"));
        // The label is the box's label for the reader, not only in its name.
        const auto labels = Accessible(window.sourceEdit)->relations(QAccessible::Label);
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels.first().first->object(), window.sourceLabel);
        // Nothing of it is seen: the captions stay, each with its access key.
        QCOMPARE(window.browseSourceButton->text(), QStringLiteral("&Browse"));
        QCOMPARE(window.browseOutputButton->text(), QStringLiteral("Bro&wse"));
        QCOMPARE(window.sourceLabel->text(), QStringLiteral("&Source ISD file"));
    }

    void BarTellsItsValueDuringRun() {
        auto boxes = std::make_unique<BoxDialogs>();
        BoxDialogs* dialogs = boxes.get();
        MainWindow window(std::move(boxes));
        window.SetPaintInterval(std::chrono::milliseconds(0));  // the run hands over events at every block
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir dir;
        QFile log(dir.filePath("run.isd"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(SmallLog(2000));  // about 70 blocks of the scanner
        log.close();
        window.SetNames({QFile::encodeName(log.fileName()).toStdString(),
                         QFile::encodeName(dir.filePath("run.adi")).toStdString()});

        // Read as a reader reads it: through the value interface, while the
        // run hands events to the toolkit.
        QList<int> told;
        QTimer sampler;
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            if (!window.progressBar->isVisible()) return;
            QAccessibleValueInterface* value = Accessible(window.progressBar)->valueInterface();
            QVERIFY(value != nullptr);
            QCOMPARE(value->currentValue().toInt(), window.progressBar->value());
            QCOMPARE(value->maximumValue().toInt(), window.progressBar->maximum());
            told.append(value->currentValue().toInt());
        });
        sampler.start(0);
        int atBox = -1;
        dialogs->whileShown = [&] { atBox = Accessible(window.progressBar)->valueInterface()->currentValue().toInt(); };
        QTest::mouseClick(window.recoveryButton, Qt::LeftButton);
        sampler.stop();
        QVERIFY2(told.size() >= 2, "the bar was read fewer than twice during the run");
        QVERIFY2(told.first() < told.last(), "the value told did not grow during the run");
        QCOMPARE(atBox, window.progressBar->maximum());  // the box of a whole run: a full bar
    }

    // The boxes that end a run are standard message boxes: a reader tells
    // them as alerts with their caption and text.
    void BoxesAreMessageBoxes() {
        MainWindow window;  // the real boxes
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTemporaryDir dir;
        QFile log(dir.filePath("box.isd"));
        QVERIFY(log.open(QIODevice::WriteOnly));
        log.write(SmallLog(3));
        log.close();

        struct BoxCase {
            QString source;  // empty: "Recovery" is refused
            QString name;
            QString textStart;
        };
        const BoxCase cases[] = {
            {"", "Error", ""},
            {log.fileName(), "Information", "3 QSOs"},
        };
        for (const BoxCase& c : cases) {
            window.SetNames(
                {QFile::encodeName(c.source).toStdString(),
                 c.source.isEmpty() ? std::string() : QFile::encodeName(dir.filePath("box.adi")).toStdString()});
            ToldBox told;
            QTimer::singleShot(0, [&] { ReadAndCloseBox(told); });
            QTest::mouseClick(window.recoveryButton, Qt::LeftButton);
            QVERIFY2(told.isMessageBox, qPrintable(c.name));
            QCOMPARE(told.role, QAccessible::AlertMessage);
            QCOMPARE(told.name, c.name);
            QVERIFY2(told.text.startsWith(c.textStart), qPrintable(told.text));
            QVERIFY(!told.text.isEmpty());
        }
    }

private:
    // Waits for the modal box, reads it as a reader does and closes it.
    static void ReadAndCloseBox(ToldBox& told) {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr) {
            QTimer::singleShot(10, [&told] { ReadAndCloseBox(told); });
            return;
        }
        auto* messageBox = qobject_cast<QMessageBox*>(box);
        told.isMessageBox = messageBox != nullptr;
        QAccessibleInterface* accessible = Accessible(box);
        told.role = accessible->role();
        told.name = accessible->text(QAccessible::Name);
        told.text = accessible->text(QAccessible::Value);
        if (messageBox != nullptr) messageBox->done(QMessageBox::Ok);
        else box->close();
    }
};

QTEST_MAIN(WindowAccessibilityTest)
#include "window_accessibility_test.moc"
