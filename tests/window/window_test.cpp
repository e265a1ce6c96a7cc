// The main window on the offscreen platform. Every file dialog and message
// box is answered by ScriptedDialogs, so no test waits for a click.
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

#include "app/qt/main_window.h"
#include "app/window_logic.h"
#include "tests/window/small_log.h"

namespace app = tolvane::app;

// The bytes of the log each step of the bar stands for.
constexpr qsizetype kProgressUnit = tolvane::run::RunFrontEnd::kProgressUnit;

namespace {

// One box as the window asked for it, kept so that a test can check icon, caption and text after
// the click has returned.
struct ShownMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// Answers the window's dialogs from a script and records what was asked.
class ScriptedDialogs final : public WindowDialogs {
public:
    std::deque<std::optional<QString>> openAnswers;  // nullopt: the user cancels
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<FileDialogSettings> openAsked;  // the dialog as the window set it up
    std::vector<FileDialogSettings> saveAsked;
    std::vector<ShownMessage> messages;
    std::function<void()> whileMessageShown;  // runs as each box is up, before it is answered
    std::vector<QString> questions;           // asked with Yes and No
    bool answerYes = false;
    int saveFileType = 0;  // the file type a confirmed save dialog chose; 0: as it opened

    bool ExecuteOpen(QWidget*, FileDialogSettings& dialog) override { return Answer(dialog, openAsked, openAnswers); }
    bool ExecuteSave(QWidget*, FileDialogSettings& dialog) override {
        const bool confirmed = Answer(dialog, saveAsked, saveAnswers);
        if (confirmed && saveFileType > 0) dialog.filterIndex = saveFileType;
        return confirmed;
    }
    void ShowMessage(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) override {
        messages.push_back({icon, caption, text});
        if (whileMessageShown) whileMessageShown();
    }
    // The completion box's answer; OK unless a test chooses otherwise.
    CompletionChoice completionChoice = CompletionChoice::Ok;
    CompletionChoice ShowCompletion(QWidget* owner, const QString& caption, const QString& text) override {
        ShowMessage(owner, QMessageBox::Information, caption, text);
        return completionChoice;
    }
    bool AskYesNo(QWidget*, const QString& caption, const QString& text) override {
        questions.push_back(caption + ": " + text);
        return answerYes;
    }

private:
    static bool Answer(FileDialogSettings& dialog, std::vector<FileDialogSettings>& asked,
                       std::deque<std::optional<QString>>& answers) {
        // The copy is taken before an answer is written into the dialog, so it holds the name the
        // dialog opened with and not the one chosen. The expectedStart checks of the output Browse
        // rest on this order.
        asked.push_back(dialog);
        if (answers.empty()) return false;  // an unscripted dialog is cancelled; tests check `asked`
        // Copied out of the queue, since pop_front destroys the element and a reference to it
        // would dangle.
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        // Only the file name is changed, as a user who picks a file would do. False leaves the
        // dialog as the window set it up.
        dialog.fileName = *answer;
        return true;
    }
};

// WriteOnly empties a file that already exists, so a test can call this for any starting contents.
// The file is closed, and its bytes flushed, when the local QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write returns the count of bytes taken, or -1 on an error, so a short write fails the check
    // as well.
    QCOMPARE(file.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same empty array as an empty file. Callers compare with
// contents that are not empty, or count records, so a missing file still fails their checks.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// The completion of a run into BASE.adi: the count, and where the report and
// the map went, beside it.
QString Beside(const QString& base);

QString Completion(int qsos, const QString& base = QStringLiteral("log")) {
    return QStringLiteral("%1 QSOs were recovered and saved in the ADIF file.\n\n").arg(qsos) + Beside(base);
}

QString Beside(const QString& base) {
    return QStringLiteral(
               "The salvage report %1-report.csv and the map of the log %1-map.svg are beside the ADIF file.")
        .arg(base);
}

// A stopped run leaves no line in part: nothing, or lines each ended by CR LF.
bool EndsWithWholeLines(const QByteArray& adif) { return adif.isEmpty() || adif.endsWith("\r\n"); }

// Takes the file: URLs the window hands the system's viewers.
class UrlCatcher : public QObject {
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    void Open(const QUrl& url) { opened << url; }
};

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    // Has no parent widget, so cleanup has to delete it.
    MainWindow* window = nullptr;
    // Borrowed: the window is handed the ownership in init. Use it only between init and cleanup.
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<QTemporaryDir> dir;

    // Only joins the names and creates nothing, so it also serves for files and folders that must
    // be missing.
    QString InDir(const QString& name) const { return dir->filePath(name); }
    // The click is delivered synchronously, so dialogs, message boxes and a whole recovery are
    // over when this returns.
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The run ended with one box, the completion's, saying `text`.
    void ExpectOneInformationBox(const QString& text) {
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Information);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Information"));
        QCOMPARE(dialogs->messages[0].text, text);
    }

    // Drags the data over the window and drops it; true when the drop was taken.
    bool Drop(const QMimeData& data) {
        const QPointF middle(window->width() / 2.0, window->height() / 2.0);
        QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        // A drag that is refused on entry gets no drop, just as the platform would withhold it.
        // False therefore means refused at either stage.
        if (!enter.isAccepted()) return false;
        QDropEvent drop(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent to the window itself, without looking for the child under the point. That the edit
        // boxes leave drops to the window has to be checked apart from this, through acceptDrops.
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }

private slots:
    // Runs once, before init builds the first window, so every window in these tests is created
    // after the application's set-up.
    void initTestCase() { InitialiseApplication(); }

    // Runs before each test function and each data row. Names, script, bar and paint interval
    // start afresh, so no row depends on the one before it.
    void init() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        // The plain pointer has to be taken before the move, which leaves scripted empty.
        dialogs = scripted.get();
        window = new MainWindow(std::move(scripted));
        window->show();
        // Waits until the window is really on screen, as later checks of isVisible and of focus
        // need a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    // Also runs after a failed test. Deleting the window cancels zero timers that have it as
    // context and have not fired, and resetting dir removes the folder with the files written in
    // it.
    void cleanup() {
        delete window;
        window = nullptr;
        dir.reset();
    }

    void startsWithTheListedControls() {
        QCOMPARE(window->objectName(), QStringLiteral("mainWindow"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvane for Logger32"));
        QCOMPARE(window->size(), QSize(app::kClientWidth, app::kClientHeight));
        // Each control of the layout both windows share, where it places it
        // and showing its caption; as the user sees them, every control
        // inside the window and over no other, and none besides them.
        const QRect client(QPoint(0, 0), window->size());
        QList<QRect> shown;
        for (const app::ControlLayout& layout : app::kControls) {
            const QString name = QString::fromLatin1(layout.name);
            auto* control = window->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly);
            QVERIFY2(control != nullptr, qPrintable(name));
            QCOMPARE(control->pos(), QPoint(layout.left, layout.top));
            QCOMPARE(control->height(), layout.height);
            QString caption;
            switch (layout.kind) {
            case app::ControlKind::Label:
                QVERIFY2(qobject_cast<QLabel*>(control) != nullptr, qPrintable(name));
                caption = qobject_cast<QLabel*>(control)->text();
                // A label may grow to the right to show its whole caption.
                QVERIFY2(control->width() >= layout.width, qPrintable(name));
                break;
            case app::ControlKind::Button:
                QVERIFY2(qobject_cast<QPushButton*>(control) != nullptr, qPrintable(name));
                caption = qobject_cast<QPushButton*>(control)->text();
                QCOMPARE(control->width(), layout.width);
                break;
            case app::ControlKind::Edit:
                QVERIFY2(qobject_cast<QLineEdit*>(control) != nullptr, qPrintable(name));
                QCOMPARE(control->width(), layout.width);
                break;
            case app::ControlKind::ProgressBar:
                QVERIFY2(qobject_cast<QProgressBar*>(control) != nullptr, qPrintable(name));
                QCOMPARE(control->width(), layout.width);
                break;
            }
            QCOMPARE(caption, QString::fromLatin1(app::ShownCaption(layout).c_str()));
            QVERIFY2(client.contains(control->geometry()), qPrintable(name));
            for (const QRect& other : shown) QVERIFY2(!other.intersects(control->geometry()), qPrintable(name));
            shown << control->geometry();
        }
        QCOMPARE(window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), shown.size());
        // The window's members, which the tests below click and read, are
        // the controls of those names.
        const std::pair<const char*, QWidget*> members[] = {
            {"sourceLabel", window->sourceLabel},
            {"versionLabel", window->versionLabel},
            {"outputLabel", window->outputLabel},
            {"sourceEdit", window->sourceEdit},
            {"browseSourceButton", window->browseSourceButton},
            {"endButton", window->endButton},
            {"recoveryButton", window->recoveryButton},
            {"outputEdit", window->outputEdit},
            {"browseOutputButton", window->browseOutputButton},
            {"progressBar", window->progressBar},
        };
        for (const auto& [name, member] : members)
            QCOMPARE(window->findChild<QWidget*>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly), member);
        QCOMPARE(window->versionLabel->text(), QStringLiteral("V. " TOLVANE_VERSION_TEXT));
        QVERIFY(window->sourceEdit->text().isEmpty());  // its design text is cleared at creation
        QVERIFY(window->sourceEdit->isReadOnly());
        // ... and looks it: drawn in the window's colour, not a typing box's.
        QCOMPARE(window->sourceEdit->palette().color(QPalette::Base), window->palette().color(QPalette::Window));
        QVERIFY(window->outputEdit->palette().color(QPalette::Base) != window->palette().color(QPalette::Window));
        QVERIFY(window->outputEdit->text().isEmpty());
        QVERIFY(!window->outputEdit->isReadOnly());
        QVERIFY(window->progressBar->isHidden());
        QCOMPARE(window->progressBar->minimum(), 0);
        QCOMPARE(window->progressBar->maximum(), 100);

        const QFont version = window->versionLabel->font();
        QVERIFY(version.bold() && version.italic());
        QCOMPARE(version.pixelSize(), 9);
        QCOMPARE(window->versionLabel->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(window->sourceLabel->font().pointSize(), 8);
    }

    // Walks the focus chain, which is a ring through the window's widgets, from the source box
    // until it comes round again. The read-only source box is a stop too, and the output box comes
    // after Recovery although it stands above it.
    void tabsThroughTheControlsInOrder() {
        QList<QWidget*> order;
        QWidget* widget = window->sourceEdit;
        do {
            // Labels and other widgets that the Tab key passes over are in the ring as well and
            // are filtered out here.
            if (widget->focusPolicy() & Qt::TabFocus) order << widget;
            widget = widget->nextInFocusChain();
        } while (widget != window->sourceEdit && order.size() < 20);
        const QList<QWidget*> expected{window->sourceEdit,     window->browseSourceButton, window->endButton,
                                       window->recoveryButton, window->outputEdit,         window->browseOutputButton};
        QCOMPARE(order, expected);
    }

    void barFollowsTheBottomEdge() {
        const QRect recovery = window->recoveryButton->geometry();
        window->resize(600, 200);
        QCOMPARE(window->progressBar->geometry(), QRect(0, 190, 600, 10));
        QCOMPARE(window->recoveryButton->geometry(), recovery);  // the rest stays put
        // Never smaller than the layout, so no control is cut off.
        window->resize(300, 100);
        QCOMPARE(window->size(), QSize(app::kClientWidth, app::kClientHeight));
    }

    // Alt and a caption's underlined key press its button, or move to the box
    // its label names; the two "Browse" buttons have keys of their own.
    void accessKeysPressTheButtonsAndReachTheBoxes() {
        QCOMPARE(window->recoveryButton->text(), QStringLiteral("&Recovery"));
        QCOMPARE(window->browseSourceButton->text(), QStringLiteral("&Browse"));
        QCOMPARE(window->browseOutputButton->text(), QStringLiteral("Bro&wse"));
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        // Through the window, as the system hands keys over, so that Qt looks
        // up its shortcuts; a button so pressed shows itself pressed a moment
        // first, so each press is waited for.
        QTest::keyClick(window->windowHandle(), Qt::Key_B, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->openAsked.size(), std::size_t{1}, 20000);
        QTest::keyClick(window->windowHandle(), Qt::Key_W, Qt::AltModifier);
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->saveAsked.size(), std::size_t{1}, 20000);
        QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->outputEdit);
        QTest::keyClick(window->windowHandle(), Qt::Key_S, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), window->sourceEdit);
        QTest::keyClick(window->windowHandle(), Qt::Key_R, Qt::AltModifier);  // no names: the run refuses
        QTRY_COMPARE_WITH_TIMEOUT(dialogs->messages.size(), std::size_t{1}, 20000);
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("No source file set!"));
    }

    // The paths need not exist, because choosing a source only fills in names and opens no file.
    // In rows with confirmed false the chosen column is unused.
    void sourceBrowseSetsTheNames_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedSource");
        QTest::addColumn<QString>("expectedOutput");
        // Only the part after the last dot is replaced: my.log.isd loses .isd, keeps my.log and
        // becomes my.log.adi.
        QTest::newRow("extension from the last dot") << ""
                                                     << "" << true << "/logs/my.log.isd"
                                                     << "/logs/my.log.isd"
                                                     << "/logs/my.log.adi";
        QTest::newRow("no extension: .adi appended") << ""
                                                     << "" << true << "/logs/LOG"
                                                     << "/logs/LOG"
                                                     << "/logs/LOG.adi";
        // A dot in a folder name is not the file's extension.
        QTest::newRow("dot in the folder only") << ""
                                                << "" << true << "/my.logs/LOG"
                                                << "/my.logs/LOG"
                                                << "/my.logs/LOG.adi";
        // The output follows the source each time one is chosen, so a name typed by hand is lost.
        QTest::newRow("a new source replaces a typed output") << "/logs/a.isd"
                                                              << "/typed/out.adi" << true << "/logs/b.isd"
                                                              << "/logs/b.isd"
                                                              << "/logs/b.adi";
        // Cancelling still derives the output from the source that is set.
        QTest::newRow("cancel after a source resets the output") << "/logs/a.isd"
                                                                 << "/typed/out.adi" << false << ""
                                                                 << "/logs/a.isd"
                                                                 << "/logs/a.adi";
        // With an empty source there is nothing to derive from, so the typed output has to survive
        // the cancel.
        QTest::newRow("cancel with no source changes nothing") << ""
                                                               << "/typed/out.adi" << false << ""
                                                               << ""
                                                               << "/typed/out.adi";
    }

    void sourceBrowseSetsTheNames() {
        QFETCH(QString, sourceName);
        QFETCH(QString, outputName);
        QFETCH(bool, confirmed);
        QFETCH(QString, chosen);
        window->sourceEdit->setText(sourceName);
        window->outputEdit->setText(outputName);
        // The explicit optional gives both branches a common type, since a plain QString and
        // nullopt have none. The answer must be queued before the click, as an empty queue counts
        // as a cancel.
        dialogs->openAnswers.push_back(confirmed ? std::optional<QString>(chosen) : std::nullopt);

        Click(window->browseSourceButton);

        // Comes before the index 0 accesses: a failed QCOMPARE leaves the function, so the empty
        // vector is never indexed.
        QCOMPARE(dialogs->openAsked.size(), std::size_t{1});
        QCOMPARE(dialogs->openAsked[0].filter, QStringLiteral("Logger ISD file|*.isd|All files|*.*"));
        QCOMPARE(dialogs->openAsked[0].filterIndex, 1);
        QTEST(window->sourceEdit->text(), "expectedSource");
        QTEST(window->outputEdit->text(), "expectedOutput");
        // Browsing reports nothing, whether a name was chosen or the dialog cancelled.
        QVERIFY(dialogs->messages.empty());
    }

    void outputBrowseSetsTheOutputName_data() {
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<QString>("lastChosen");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("chosen");
        // The name the dialog shows when it opens, as opposed to expectedOutput, which is the text
        // in the box after it has closed.
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedOutput");
        // The confirmed name goes into the box as it is: /out/y stays /out/y, while the source
        // Browse would derive a name ending in .adi.
        QTest::newRow("confirmed name taken without an extension added") << "/out/x.adi"
                                                                         << "" << true << "/out/y"
                                                                         << "/out/x.adi"
                                                                         << "/out/y";
        QTest::newRow("cancel keeps the output name") << "/out/x.adi"
                                                      << "" << false << ""
                                                      << "/out/x.adi"
                                                      << "/out/x.adi";
        // With no output name the dialog keeps the name last chosen in it.
        QTest::newRow("empty output opens on the last name") << ""
                                                             << "/last/z.adi" << false << ""
                                                             << "/last/z.adi"
                                                             << "";
        QTest::newRow("output name wins over the last name") << "/out/x.adi"
                                                             << "/last/z.adi" << false << ""
                                                             << "/out/x.adi"
                                                             << "/out/x.adi";
    }

    void outputBrowseSetsTheOutputName() {
        QFETCH(QString, outputName);
        QFETCH(QString, lastChosen);
        QFETCH(bool, confirmed);
        QFETCH(QString, chosen);
        window->outputEdit->setText(outputName);
        window->saveDialog.fileName = lastChosen;
        dialogs->saveAnswers.push_back(confirmed ? std::optional<QString>(chosen) : std::nullopt);

        Click(window->browseOutputButton);

        QCOMPARE(dialogs->saveAsked.size(), std::size_t{1});
        QCOMPARE(dialogs->saveAsked[0].filter,
                 QStringLiteral("ADIF file for Logger32, as it was|*.adi|ADIF file for another logger or LoTW|*.adi|"
                                "All files|*.*"));
        QCOMPARE(dialogs->saveAsked[0].filterIndex, 1);
        QTEST(dialogs->saveAsked[0].fileName, "expectedStart");
        QTEST(window->outputEdit->text(), "expectedOutput");
    }

    // The source is checked first and one box ends the attempt, so with both names empty the
    // missing output is not mentioned.
    void recoveryRefusesMissingNames_data() {
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<QString>("outputName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both empty: only the source is named") << ""
                                                              << ""
                                                              << "No source file set!";
        QTest::newRow("source only") << "log.isd"
                                     << ""
                                     << "No output file set!";
        QTest::newRow("output only") << ""
                                     << "out.adi"
                                     << "No source file set!";
        // Writing the output would empty the source before it is read.
        QTest::newRow("output is the source") << "log.isd"
                                              << "log.isd"
                                              << "The output file must not be the source file!";
    }

    void recoveryRefusesMissingNames() {
        QFETCH(QString, sourceName);
        QFETCH(QString, outputName);
        const QByteArray log = SmallLog(3);
        // Written for every row, even where the log is not named as source, so that each row can
        // show it was left untouched.
        WriteFile(InDir("log.isd"), log);
        // An empty name is passed on as it is, because InDir would turn it into the folder's path
        // and the box would no longer be empty.
        window->sourceEdit->setText(sourceName.isEmpty() ? sourceName : InDir(sourceName));
        window->outputEdit->setText(outputName.isEmpty() ? outputName : InDir(outputName));

        Click(window->recoveryButton);

        // Exactly one box, so a refusal is not followed by a second complaint or by a completion.
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Error"));
        QTEST(dialogs->messages[0].text, "expected");
        QVERIFY(window->progressBar->isHidden());
        // Still the starting value of 100: the attempt ended before the bar was scaled to the log.
        QCOMPARE(window->progressBar->maximum(), 100);
        // Matters most when the output is the source, where opening the output for writing would
        // have emptied the log.
        QCOMPARE(ReadFile(InDir("log.isd")), log);
        QVERIFY(!QFile::exists(InDir("out.adi")));
    }

    void recoveryWritesAndCountsTheQsos() {
        const QByteArray log = SmallLog(3);
        QVERIFY(log.size() >= 3 * kProgressUnit);
        WriteFile(InDir("log.isd"), log);
        WriteFile(InDir("log.adi"), "Log recovered from Logger32 log file (ISD).\r\n<EOH>\r\nan earlier salvage\r\n");
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));

        Click(window->recoveryButton);

        ExpectOneInformationBox(Completion(3));
        QCOMPARE(window->progressBar->maximum(), static_cast<int>(log.size() / kProgressUnit));
        QCOMPARE(window->progressBar->value(), window->progressBar->maximum());
        QVERIFY(window->progressBar->isHidden());
        QVERIFY(!window->Running());
        const QByteArray written = ReadFile(InDir("log.adi"));
        QCOMPARE(written.count("<EOR>\r\n"), 3);
        QVERIFY(written.contains("DL1ABC"));
        QVERIFY(!written.contains("old contents"));
    }

    // The save dialog's second file type asks for the strict form; the dialog
    // opens on it again, and the form stays until another type is chosen.
    void strictFileTypeWritesTheStrictForm() {
        WriteFile(InDir("log.isd"), SmallLog(3));
        window->sourceEdit->setText(InDir("log.isd"));
        dialogs->saveAnswers.push_back(InDir("strict.adi"));
        dialogs->saveFileType = tolvane::app::kStrictFilterEntry;
        Click(window->browseOutputButton);

        Click(window->recoveryButton);

        const QByteArray written = ReadFile(InDir("strict.adi"));
        QVERIFY(written.startsWith("Log recovered from Logger32 log file (ISD).\r\n<ADIF_VER:5>3.1.6\r\n"));
        QCOMPARE(written.count("<EOR>\r\n"), 3);
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QVERIFY(dialogs->messages[0].text.contains("In the strict ADIF form,"));
        Click(window->browseOutputButton);  // cancelled: the form stays
        QCOMPARE(dialogs->saveAsked[1].filterIndex, tolvane::app::kStrictFilterEntry);
        dialogs->saveAnswers.push_back(InDir("as-it-was.adi"));
        dialogs->saveFileType = tolvane::app::kFirstFilterEntry;
        Click(window->browseOutputButton);
        Click(window->recoveryButton);
        QVERIFY(
            ReadFile(InDir("as-it-was.adi")).startsWith("Log recovered from Logger32 log file (ISD).\r\nWritten by"));
    }

    void failedRunShowsTheErrorAndLeavesTheWindowIdle_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("barShown");
        // Found missing while sizing: before the bar is shown.
        QTest::newRow("missing source") << "missing.isd"
                                        << "out.adi"
                                        << "File not found." << false;
        // Found when the output is claimed, before anything is written: the
        // bar is not shown either.
        QTest::newRow("output in a missing folder") << "log.isd"
                                                    << "no/such/out.adi"
                                                    << "Invalid filename." << false;
    }

    void failedRunShowsTheErrorAndLeavesTheWindowIdle() {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(bool, barShown);
        const QByteArray log = SmallLog(3);
        WriteFile(InDir("log.isd"), log);
        window->sourceEdit->setText(InDir(source));
        window->outputEdit->setText(InDir(output));

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Tolvane"));
        // The system's words, and the file they concern on a line of its own.
        QFETCH(QString, expected);
        QCOMPARE(dialogs->messages[0].text, expected + "\n" + InDir(source == "missing.isd" ? source : output));
        QCOMPARE(window->progressBar->isVisible(), barShown);
        QCOMPARE(window->progressBar->maximum(), barShown ? static_cast<int>(log.size() / kProgressUnit) : 100);
        QVERIFY(!QFile::exists(InDir("out.adi")));
        QVERIFY(!window->Running());

        // Idle again: the next run goes through.
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("out.adi"));
        Click(window->recoveryButton);
        QCOMPARE(dialogs->messages.size(), std::size_t{2});
        QCOMPARE(dialogs->messages[1].text, Completion(3, QStringLiteral("out")));
        QVERIFY(window->progressBar->isHidden());
    }

    // The two names swapped: the log in the output's place is refused and
    // left as it is, in the words tolvane-cli uses.
    void swappedNamesLeaveTheLogAsItIs() {
        const QByteArray log = SmallLog(3);
        WriteFile(InDir("log.isd"), log);
        WriteFile(InDir("log.adi"), "<old>");
        window->sourceEdit->setText(InDir("log.adi"));
        window->outputEdit->setText(InDir("log.isd"));

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Tolvane"));
        QCOMPARE(dialogs->messages[0].text,
                 InDir("log.isd") + " is the name of an ISD log, not of an ADIF file; it was left as it is.");
        QCOMPARE(ReadFile(InDir("log.isd")), log);
        QVERIFY(dialogs->questions.empty());
        QVERIFY(!window->Running());
    }

    // A file Tolvane did not write (another program's export) is replaced
    // only when the user answers Yes; No, the default, leaves it untouched.
    void aFileTolvaneDidNotWriteIsReplacedOnlyAfterYes() {
        const QByteArray log = SmallLog(3);
        WriteFile(InDir("log.isd"), log);
        const QByteArray theirs = "Exported by OtherLog\r\n<EOH>\r\n<CALL:5>DL1AB <EOR>\r\n";
        WriteFile(InDir("log.adi"), theirs);
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        const QString question = "Confirm: " + InDir("log.adi") + " exists and was not written by Tolvane. Replace it?";

        Click(window->recoveryButton);
        QCOMPARE(dialogs->questions, std::vector<QString>{question});
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].text,
                 InDir("log.adi") + " exists and was not written by Tolvane; it was left as it is.");
        QCOMPARE(ReadFile(InDir("log.adi")), theirs);

        dialogs->answerYes = true;
        Click(window->recoveryButton);
        QCOMPARE(dialogs->questions.size(), std::size_t{2});
        QCOMPARE(dialogs->messages.size(), std::size_t{2});
        QCOMPARE(dialogs->messages[1].text, Completion(3));
        QCOMPARE(ReadFile(InDir("log.adi")).count("<EOR>\r\n"), 3);
    }

    // The logging program may still be writing the log: the run reads what
    // was added, past the bar's maximum, and the bar shows full.
    void aLogThatGrowsDuringTheRunEndsWithAFullBar() {
        const QByteArray log = SmallLog(60);
        WriteFile(InDir("log.isd"), log);
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        QTimer::singleShot(0, window, [this] {
            QFile growing(InDir("log.isd"));
            QVERIFY(growing.open(QIODevice::Append));
            growing.write(SmallLog(60));
        });

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, Completion(120));
        QCOMPARE(window->progressBar->maximum(), static_cast<int>(log.size() / kProgressUnit));
        QCOMPARE(window->progressBar->value(), window->progressBar->maximum());
    }

    // The box tells what tolvane-cli tells after a run, under the count, with
    // the count box's caption and icon.
    void theBoxTellsEveryNoteUnderTheCount_data() {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QString>("notes");
        QTest::newRow("not a log: the question tolvane-cli asks")
            << QByteArray("Not a log at all.\n")
            << "0 QSOs were recovered and saved in the ADIF file.\n\nNo QSO records "
               "were found in %1. Is it a Logger32 log (.isd)?\n\n" +
                   Beside("log");
        QTest::newRow("an empty log chosen here is told as one")
            << QByteArray()
            << "0 QSOs were recovered and saved in the ADIF file.\n\n%1 is empty: it holds no QSO "
               "records. Is it a Logger32 log (.isd)?\n\n" +
                   Beside("log");
        tolvane::tools::IsdRecord cut;
        cut.field[4] = "DL1ABC";
        cut.rawLength[9] = {{0x00, 0x21}};  // a length far over its limit
        const auto cutBytes = tolvane::tools::EncodeRecord(cut);
        QByteArray cutLog = SmallLog(2) + QByteArray(reinterpret_cast<const char*>(cutBytes.data()),
                                                     static_cast<qsizetype>(cutBytes.size()));
        QTest::newRow("a line cut short") << cutLog
                                          << "3 QSOs were recovered and saved in the ADIF file.\n\n1 of the 3 QSO "
                                             "lines was cut short by damage and holds only the fields read before it; "
                                             "the report log-report.csv lists it.\n\n" +
                                                 Beside("log");
    }

    void theBoxTellsEveryNoteUnderTheCount() {
        QFETCH(QByteArray, log);
        QFETCH(QString, notes);
        WriteFile(InDir("log.isd"), log);
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));

        Click(window->recoveryButton);

        ExpectOneInformationBox(notes.contains("%1") ? notes.arg(InDir("log.isd")) : notes);
    }

    // After a whole run the box offers the map, and its folder, to the
    // system's own viewers.
    void theCompletionOffersTheMapAndItsFolder_data() {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("opened");
        QTest::newRow("OK opens nothing") << static_cast<int>(WindowDialogs::CompletionChoice::Ok) << "";
        QTest::newRow("the map") << static_cast<int>(WindowDialogs::CompletionChoice::ShowMap) << "log-map.svg";
        QTest::newRow("its folder") << static_cast<int>(WindowDialogs::CompletionChoice::OpenFolder) << ".";
    }

    void theCompletionOffersTheMapAndItsFolder() {
        QFETCH(int, choice);
        QFETCH(QString, opened);
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
        WriteFile(InDir("log.isd"), SmallLog(3));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        dialogs->completionChoice = static_cast<WindowDialogs::CompletionChoice>(choice);

        Click(window->recoveryButton);
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

        ExpectOneInformationBox(Completion(3));
        const QList<QUrl> expected{QUrl::fromLocalFile(QFileInfo(InDir(opened)).absoluteFilePath())};
        QCOMPARE(catcher.opened, opened.isEmpty() ? QList<QUrl>{} : expected);
        if (!opened.isEmpty()) QVERIFY(QFileInfo::exists(catcher.opened.first().toLocalFile()));
    }

    // Destroyed stretches: the completion says which QSOs may be missing.
    void completionNamesTheDatesAroundDestroyedStretches() {
        WriteFile(InDir("log.isd"), LogWithHoles({"43526.5", "43627.25", "43837"}, 5));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(
            dialogs->messages[0].text,
            QStringLiteral("15 QSOs were recovered and saved in the ADIF file.\n\nParts of the log could not be "
                           "read: about 112 QSOs logged between 2019-03-02 and 2019-06-11 and between 2019-06-11 and "
                           "2020-01-07 may be missing.\n\n") +
                Beside("log"));
        // The map and the report beside the ADIF file, by the page's names.
        QVERIFY(ReadFile(InDir("log-map.svg")).startsWith("<?xml"));
        QVERIFY(ReadFile(InDir("log-report.csv")).startsWith("offset,outcome,"));
    }

    // The window may be closed during a run: the run stops first, as Ctrl+C
    // stops tolvane-cli's, and the window closes after it, with no box.
    void closingDuringARunStopsItThenCloses() {
        WriteFile(InDir("log.isd"), SmallLog(600));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));  // hand events over at every block

        bool timerRan = false, runningThen = false, barShownThen = false, closedThen = true;
        QTimer::singleShot(0, window, [&] {
            timerRan = true;
            runningThen = window->Running();
            barShownThen = window->progressBar->isVisible();
            closedThen = window->close();
        });
        Click(window->recoveryButton);

        QVERIFY(timerRan);
        QVERIFY(runningThen);
        QVERIFY(barShownThen);
        QVERIFY(!closedThen);  // not while the run lasted
        QVERIFY(!window->isVisible());
        QVERIFY(dialogs->messages.empty());
        QVERIFY(EndsWithWholeLines(ReadFile(InDir("log.adi"))));
    }

    // During a run "Recovery" says "Stop"; a click on it or Esc stops the run
    // after the line in hand, and the box says what it left.
    void stopEndsTheRunAndSaysWhatItLeft_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("a click on Stop") << "click";
        QTest::newRow("Esc, wherever the focus is") << "escape";
    }

    void stopEndsTheRunAndSaysWhatItLeft() {
        QFETCH(QString, how);
        WriteFile(InDir("log.isd"), SmallLog(600));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        QString captionDuringRun, titleDuringRun;
        QTimer::singleShot(0, window, [&] {
            captionDuringRun = window->recoveryButton->text();
            titleDuringRun = window->windowTitle();
            if (how == "click") Click(window->recoveryButton);
            if (how == "escape") QTest::keyClick(window->outputEdit, Qt::Key_Escape);
        });
        Click(window->recoveryButton);

        QCOMPARE(captionDuringRun, QStringLiteral("Stop"));
        QCOMPARE(window->recoveryButton->text(), QStringLiteral("&Recovery"));
        // The progress in the title, its per cent the bar's; the caption alone after the run.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d+% - [\\d,]+ QSOs?( - [\\d:]+ left)? - Tolvane for Logger32$"))
                     .match(titleDuringRun)
                     .hasMatch(),
                 qPrintable(titleDuringRun));
        QCOMPARE(window->windowTitle(), QStringLiteral("Tolvane for Logger32"));
        QVERIFY(!window->Running());
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Information);
        const QByteArray written = ReadFile(InDir("log.adi"));
        const int lines = static_cast<int>(written.count("<EOR>\r\n"));
        QVERIFY(lines < 600);
        QCOMPARE(
            dialogs->messages[0].text,
            QFile::exists(InDir("log.adi"))
                ? QStringLiteral("Stopped after %1 QSOs; the ADIF file and the report hold every line up to there.")
                      .arg(lines)
                : QStringLiteral("Stopped before the first QSO; the ADIF file and the report were left as they were."));
        QVERIFY(EndsWithWholeLines(written));
    }

    // "End" during a run: the run stops, then the program ends.
    void endDuringARunStopsItThenEnds() {
        WriteFile(InDir("log.isd"), SmallLog(600));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        bool stillRunning = false;
        QTimer::singleShot(0, window, [&] {
            Click(window->endButton);
            stillRunning = window->Running();
        });
        Click(window->recoveryButton);

        QVERIFY(stillRunning);  // End waited for the run to stop
        QVERIFY(!window->isVisible());
        QVERIFY(dialogs->messages.empty());
        QVERIFY(EndsWithWholeLines(ReadFile(InDir("log.adi"))));
    }

    // Enter presses the focused button, as Space does.
    void enterPressesTheFocusedButton() {
        window->browseSourceButton->setFocus();
        QTest::keyClick(window->browseSourceButton, Qt::Key_Return);
        QCOMPARE(dialogs->openAsked.size(), std::size_t{1});
        window->browseOutputButton->setFocus();
        QTest::keyClick(window->browseOutputButton, Qt::Key_Enter);
        QCOMPARE(dialogs->saveAsked.size(), std::size_t{1});
    }

    // '#' stands for a symbol the regional settings would not give, so a
    // re-read shows as the return to the system's own symbol.
    void localeChangeIsReadBetweenRunsOnly() {
        const char regional = window->run.regionalDecimalSymbol;
        window->run.regionalDecimalSymbol = '#';
        QEvent idleChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(window, &idleChange);
        QCOMPARE(window->run.regionalDecimalSymbol, regional);

        WriteFile(InDir("log.isd"), SmallLog(60));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        char duringRun = 0;
        QTimer::singleShot(0, window, [&] {
            window->run.regionalDecimalSymbol = '#';
            QEvent change(QEvent::LocaleChange);
            QCoreApplication::sendEvent(window, &change);
            duringRun = window->run.regionalDecimalSymbol;
        });
        Click(window->recoveryButton);

        QCOMPARE(duringRun, '#');                               // not read during the run
        QCOMPARE(window->run.regionalDecimalSymbol, regional);  // read once it is over
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, Completion(60));
    }

    // Keys and clicks that arrive during a run are dropped, not held back:
    // nothing typed acts during the run or after it, and the completion box
    // takes input as any box does.
    void inputDuringARunIsDropped() {
        WriteFile(InDir("log.isd"), SmallLog(60));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        window->outputEdit->setFocus();
        QTimer::singleShot(0, window, [this] {
            QTest::keyClicks(window->outputEdit, "typed");
            // Keys that would press the focused "Stop" are dropped too: only Esc stops.
            QTest::keyClick(window->recoveryButton, Qt::Key_Space);
            QTest::keyClick(window->recoveryButton, Qt::Key_Return);
            QTest::mouseClick(window->browseSourceButton, Qt::LeftButton);
            // Queued rather than sent: delivered while the run goes on.
            QCoreApplication::postEvent(window->outputEdit,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
            QCoreApplication::postEvent(window->outputEdit,
                                        new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        });
        QLineEdit answer;
        dialogs->whileMessageShown = [&] { QTest::keyClicks(&answer, "ok"); };

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, Completion(60));
        QCOMPARE(answer.text(), QStringLiteral("ok"));  // the box got its fresh answer
        QCoreApplication::processEvents();              // nothing was held back either
        QCOMPARE(window->outputEdit->text(), InDir("log.adi"));
        QVERIFY(dialogs->openAsked.empty());
        QTest::keyClicks(window->outputEdit, "2");  // idle again: input is taken
        QCOMPARE(window->outputEdit->text(), InDir("log.adi2"));
    }

    // A failed run: its error box is shown after the run, and it too waits
    // for a fresh answer. The key is queued when the run starts, so the run
    // holds it until its end.
    void inputDuringAFailedRunDoesNotAnswerTheErrorBox() {
        window->sourceEdit->setText(InDir("missing.isd"));
        window->outputEdit->setText(InDir("out.adi"));
        QCoreApplication::postEvent(window->outputEdit,
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QLineEdit answer;
        dialogs->whileMessageShown = [&] { QTest::keyClicks(&answer, "ok"); };

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Tolvane"));
        QCOMPARE(dialogs->messages[0].text, "File not found.\n" + InDir("missing.isd"));
        QCOMPARE(answer.text(), QStringLiteral("ok"));
        QCoreApplication::processEvents();
        QCOMPARE(window->outputEdit->text(), InDir("out.adi"));
    }

    // A drop fills both names by the same rule as the source Browse: the output is the source with
    // .adi in place of its extension, or added where there is none.
    void droppedFilesFillTheNames_data() {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QString>("expectedSource");
        QTest::addColumn<QString>("expectedOutput");
        QTest::newRow("one log") << QStringList{"file:///logs/my.log.isd"} << "/logs/my.log.isd"
                                 << "/logs/my.log.adi";
        QTest::newRow("several: the first") << QStringList{"file:///logs/a.isd", "file:///logs/b.isd"} << "/logs/a.isd"
                                            << "/logs/a.adi";
        // What is not a local file cannot be read: the first local one counts.
        QTest::newRow("a web address is passed over")
            << QStringList{"https://example.org/x.isd", "file:///logs/LOG"} << "/logs/LOG"
            << "/logs/LOG.adi";
        QTest::newRow("no local file: names unchanged") << QStringList{"https://example.org/x.isd"} << "/old/a.isd"
                                                        << "/typed/out.adi";
    }

    void droppedFilesFillTheNames() {
        QFETCH(QStringList, urls);
        // Both boxes start filled, so a refused drop shows as names left alone and an accepted one
        // as both replaced.
        window->sourceEdit->setText("/old/a.isd");
        window->outputEdit->setText("/typed/out.adi");
        QMimeData data;
        QList<QUrl> list;
        for (const QString& url : urls) list << QUrl(url);
        data.setUrls(list);

        const bool accepted = Drop(data);

        QTEST(window->sourceEdit->text(), "expectedSource");
        QTEST(window->outputEdit->text(), "expectedOutput");
        // A drop is accepted exactly when it changed the source. This works as a test because no
        // row drops the name that is already set.
        QCOMPARE(accepted, window->sourceEdit->text() != "/old/a.isd");
        QVERIFY(!window->outputEdit->acceptDrops());  // a file dropped on a box is the window's
        QVERIFY(dialogs->messages.empty());
    }

    void nothingIsDroppedDuringARun() {
        WriteFile(InDir("log.isd"), SmallLog(60));
        window->sourceEdit->setText(InDir("log.isd"));
        window->outputEdit->setText(InDir("log.adi"));
        window->SetPaintInterval(std::chrono::milliseconds(0));
        QMimeData data;
        // The file does not exist, which is enough here, as a drop only sets names.
        data.setUrls({QUrl::fromLocalFile(InDir("other.isd"))});
        // Starts as true so that the test fails if the drop was never tried.
        bool acceptedDuringRun = true;
        QTimer::singleShot(0, window, [&] { acceptedDuringRun = Drop(data); });

        Click(window->recoveryButton);

        QVERIFY(!acceptedDuringRun);
        QCOMPARE(window->sourceEdit->text(), InDir("log.isd"));
        QCOMPARE(window->outputEdit->text(), InDir("log.adi"));
        // The same data is taken once the run is over, so it was the run and not the data that
        // caused the refusal.
        QVERIFY(Drop(data));  // idle again
        QCOMPARE(window->sourceEdit->text(), InDir("other.isd"));
        QCOMPARE(window->outputEdit->text(), InDir("other.adi"));
    }

    // `tolvane LOG.isd`: the names the program's start hands the window.
    void aLogOnTheCommandLineIsReadyForRecovery() {
        WriteFile(InDir("log.isd"), SmallLog(3));
        window->SetNames(app::FromCommandLine({"tolvane", InDir("log.isd").toStdString()}));
        QCOMPARE(window->sourceEdit->text(), InDir("log.isd"));
        QCOMPARE(window->outputEdit->text(), InDir("log.adi"));

        Click(window->recoveryButton);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, Completion(3));
        QVERIFY(QFile::exists(InDir("log.adi")));
    }

    void endLeavesTheEventLoopAtOnce() {
        // The click has to come from within the loop, since asking an application to quit before
        // exec has started has no effect.
        QTimer::singleShot(0, window, [this] { Click(window->endButton); });
        QTimer guard;  // should End fail, the loop still ends, with 1
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        // exec returns the exit code: 0 when End closes the loop, or 1 when the guard does so
        // after 5000 ms. A broken End button thus fails the test instead of hanging it.
        QCOMPARE(QCoreApplication::exec(), 0);
        // End leaves without asking for confirmation.
        QVERIFY(dialogs->messages.empty());
    }
};

// Supplies main, with the application object that widgets need. The class with Q_OBJECT is defined
// in a .cpp file, so its generated moc code has to be included after it for the slots to be found.
QTEST_MAIN(WindowTest)
#include "window_test.moc"
