// The main window on the offscreen platform. Every file dialog and message
// box is answered by ScriptedDialogs, so no test waits for a click.
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <deque>
#include <optional>

#include "app/qt/unit1.h"
#include "app/window_logic.h"
#include "tools/record_builder.h"

namespace app = tolvane::app;

namespace {

struct ShownMessage {
    QMessageBox::Icon icon;
    QString caption;
    QString text;
};

// Answers the window's dialogs from a script and records what was asked.
class ScriptedDialogs final : public FormDialogs {
public:
    std::deque<std::optional<QString>> openAnswers;  // nullopt: the user cancels
    std::deque<std::optional<QString>> saveAnswers;
    std::vector<TFileDialog> openAsked;  // the dialog as the window set it up
    std::vector<TFileDialog> saveAsked;
    std::vector<ShownMessage> messages;

    bool ExecuteOpen(QWidget*, TFileDialog& dialog) override { return Answer(dialog, openAsked, openAnswers); }
    bool ExecuteSave(QWidget*, TFileDialog& dialog) override { return Answer(dialog, saveAsked, saveAnswers); }
    void ShowMessage(QWidget*, QMessageBox::Icon icon, const QString& caption, const QString& text) override {
        messages.push_back({icon, caption, text});
    }

private:
    static bool Answer(TFileDialog& dialog, std::vector<TFileDialog>& asked,
                       std::deque<std::optional<QString>>& answers) {
        asked.push_back(dialog);
        if (answers.empty()) return false;  // an unscripted dialog is cancelled; tests check `asked`
        const std::optional<QString> answer = answers.front();
        answers.pop_front();
        if (!answer) return false;
        dialog.FileName = *answer;
        return true;
    }
};

// A log of `records` well-formed QSO records back to back (139 bytes each).
QByteArray SmallLog(int records) {
    tolvane::tools::IsdRecord record;
    record.field[1] = "DL1ABC";
    QByteArray log;
    for (int i = 0; i < records; ++i) {
        const auto bytes = tolvane::tools::EncodeRecord(record);
        log.append(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
    return log;
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

}  // namespace

class WindowTest : public QObject {
    Q_OBJECT

private:
    TForm1* form = nullptr;
    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<QTemporaryDir> dir;

    QString InDir(const QString& name) const { return dir->filePath(name); }
    void Click(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }

private slots:
    void initTestCase() { InitialiseApplication(); }

    void init() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        form = new TForm1(std::move(scripted));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup() {
        delete form;
        form = nullptr;
        dir.reset();
    }

    void startsWithTheListedControls() {
        QCOMPARE(form->objectName(), QStringLiteral("Form1"));
        QCOMPARE(form->windowTitle(), QStringLiteral("Tolvane for Logger32"));
        QCOMPARE(form->size(), QSize(453, 146));
        for (const app::ControlLayout& layout : app::kControls) {
            const QString name = QString::fromLatin1(layout.name);
            auto* control = form->findChild<QWidget*>(name);
            QVERIFY2(control != nullptr, qPrintable(name));
            QCOMPARE(control->pos(), QPoint(layout.left, layout.top));
            QCOMPARE(control->height(), layout.height);
            QString caption;
            if (auto* label = qobject_cast<QLabel*>(control)) {
                caption = label->text();
                // A label may grow to the right to show its whole caption.
                QVERIFY2(control->width() >= layout.width, qPrintable(name));
            } else {
                QCOMPARE(control->width(), layout.width);
                if (auto* button = qobject_cast<QPushButton*>(control)) caption = button->text();
            }
            QCOMPARE(caption, QString::fromLatin1(layout.caption));
        }
        QVERIFY(form->Edit1->text().isEmpty());  // its design text is cleared at creation
        QVERIFY(form->Edit1->isReadOnly());
        QVERIFY(form->Edit2->text().isEmpty());
        QVERIFY(!form->Edit2->isReadOnly());
        QVERIFY(form->ProgressBar1->isHidden());
        QCOMPARE(form->ProgressBar1->minimum(), 0);
        QCOMPARE(form->ProgressBar1->maximum(), 100);

        const QFont version = form->Label2->font();
        QVERIFY(version.bold() && version.italic());
        QCOMPARE(version.pixelSize(), 9);
        QCOMPARE(form->Label2->palette().color(QPalette::WindowText), QColor(Qt::blue));
        QCOMPARE(form->Label1->font().pointSize(), 8);
    }

    void tabsThroughTheControlsInOrder() {
        QList<QWidget*> order;
        QWidget* widget = form->Edit1;
        do {
            if (widget->focusPolicy() & Qt::TabFocus) order << widget;
            widget = widget->nextInFocusChain();
        } while (widget != form->Edit1 && order.size() < 20);
        const QList<QWidget*> expected{form->Edit1, form->Button1, form->Button2,
                                       form->Button3, form->Edit2,   form->Button4};
        QCOMPARE(order, expected);
    }

    void barFollowsTheBottomEdge() {
        form->resize(600, 200);
        QCOMPARE(form->ProgressBar1->geometry(), QRect(0, 190, 600, 10));
        QCOMPARE(form->Button3->geometry(), QRect(16, 104, 323, 25));  // the rest stays put
    }

    void sourceBrowseSetsTheNames_data() {
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedEdit1");
        QTest::addColumn<QString>("expectedEdit2");
        QTest::newRow("extension from the last dot")
            << "" << "" << true << "/logs/my.log.isd" << "/logs/my.log.isd" << "/logs/my.log.adi";
        QTest::newRow("no extension: .adi appended")
            << "" << "" << true << "/logs/LOG" << "/logs/LOG" << "/logs/LOG.adi";
        // A dot in a folder name is not the file's extension.
        QTest::newRow("dot in the folder only")
            << "" << "" << true << "/my.logs/LOG" << "/my.logs/LOG" << "/my.logs/LOG.adi";
        QTest::newRow("a new source replaces a typed output")
            << "/logs/a.isd" << "/typed/out.adi" << true << "/logs/b.isd" << "/logs/b.isd" << "/logs/b.adi";
        // Cancelling still derives the output from the source that is set.
        QTest::newRow("cancel after a source resets the output")
            << "/logs/a.isd" << "/typed/out.adi" << false << "" << "/logs/a.isd" << "/logs/a.adi";
        QTest::newRow("cancel with no source changes nothing")
            << "" << "/typed/out.adi" << false << "" << "" << "/typed/out.adi";
    }

    void sourceBrowseSetsTheNames() {
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        QFETCH(bool, confirmed);
        QFETCH(QString, chosen);
        form->Edit1->setText(edit1);
        form->Edit2->setText(edit2);
        dialogs->openAnswers.push_back(confirmed ? std::optional<QString>(chosen) : std::nullopt);

        Click(form->Button1);

        QCOMPARE(dialogs->openAsked.size(), std::size_t{1});
        QCOMPARE(dialogs->openAsked[0].Filter, QStringLiteral("Logger ISD file|*.isd|All files|*.*"));
        QCOMPARE(dialogs->openAsked[0].FilterIndex, 1);
        QTEST(form->Edit1->text(), "expectedEdit1");
        QTEST(form->Edit2->text(), "expectedEdit2");
        QVERIFY(dialogs->messages.empty());
    }

    void outputBrowseSetsTheOutputName_data() {
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("lastChosen");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("expectedStart");
        QTest::addColumn<QString>("expectedEdit2");
        QTest::newRow("confirmed name taken without an extension added")
            << "/out/x.adi" << "" << true << "/out/y" << "/out/x.adi" << "/out/y";
        QTest::newRow("cancel keeps the output name")
            << "/out/x.adi" << "" << false << "" << "/out/x.adi" << "/out/x.adi";
        // With no output name the dialog keeps the name last chosen in it.
        QTest::newRow("empty output opens on the last name")
            << "" << "/last/z.adi" << false << "" << "/last/z.adi" << "";
        QTest::newRow("output name wins over the last name")
            << "/out/x.adi" << "/last/z.adi" << false << "" << "/out/x.adi" << "/out/x.adi";
    }

    void outputBrowseSetsTheOutputName() {
        QFETCH(QString, edit2);
        QFETCH(QString, lastChosen);
        QFETCH(bool, confirmed);
        QFETCH(QString, chosen);
        form->Edit2->setText(edit2);
        form->SaveDialog1.FileName = lastChosen;
        dialogs->saveAnswers.push_back(confirmed ? std::optional<QString>(chosen) : std::nullopt);

        Click(form->Button4);

        QCOMPARE(dialogs->saveAsked.size(), std::size_t{1});
        QCOMPARE(dialogs->saveAsked[0].Filter, QStringLiteral("ADIF file|*.adi|All files|*.*"));
        QCOMPARE(dialogs->saveAsked[0].FilterIndex, 1);
        QTEST(dialogs->saveAsked[0].FileName, "expectedStart");
        QTEST(form->Edit2->text(), "expectedEdit2");
    }

    void recoveryRefusesMissingNames_data() {
        QTest::addColumn<QString>("edit1");
        QTest::addColumn<QString>("edit2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both empty: only the source is named") << "" << "" << "No source file set!";
        QTest::newRow("source only") << "log.isd" << "" << "No output file set!";
        QTest::newRow("output only") << "" << "out.adi" << "No source file set!";
        // Writing the output would empty the source before it is read.
        QTest::newRow("output is the source") << "log.isd" << "log.isd"
                                              << "The output file must not be the source file!";
    }

    void recoveryRefusesMissingNames() {
        QFETCH(QString, edit1);
        QFETCH(QString, edit2);
        const QByteArray log = SmallLog(3);
        WriteFile(InDir("log.isd"), log);
        form->Edit1->setText(edit1.isEmpty() ? edit1 : InDir(edit1));
        form->Edit2->setText(edit2.isEmpty() ? edit2 : InDir(edit2));

        Click(form->Button3);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Error"));
        QTEST(dialogs->messages[0].text, "expected");
        QVERIFY(form->ProgressBar1->isHidden());
        QCOMPARE(form->ProgressBar1->maximum(), 100);
        QCOMPARE(ReadFile(InDir("log.isd")), log);
        QVERIFY(!QFile::exists(InDir("out.adi")));
    }

    void recoveryWritesAndCountsTheQsos() {
        const QByteArray log = SmallLog(3);
        QVERIFY(log.size() >= 3 * 128);
        WriteFile(InDir("log.isd"), log);
        WriteFile(InDir("log.adi"), "old contents that the run replaces");
        form->Edit1->setText(InDir("log.isd"));
        form->Edit2->setText(InDir("log.adi"));

        Click(form->Button3);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Information);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Information"));
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("3 QSOs were recovered and saved in the ADIF file."));
        QCOMPARE(form->ProgressBar1->maximum(), static_cast<int>(log.size() / 128));
        QVERIFY(form->ProgressBar1->isHidden());
        QVERIFY(!form->Running());
        const QByteArray written = ReadFile(InDir("log.adi"));
        QCOMPARE(written.count("<EOR>\r\n"), 3);
        QVERIFY(written.contains("DL1ABC"));
        QVERIFY(!written.contains("old contents"));
    }

    void failedRunShowsTheErrorAndLeavesTheWindowIdle_data() {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("barShown");
        // Found missing while sizing: before the bar is shown.
        QTest::newRow("missing source") << "missing.isd" << "out.adi" << "File not found." << false;
        // Found while writing the header: the bar was shown and stays.
        QTest::newRow("output in a missing folder") << "log.isd" << "no/such/out.adi" << "Invalid filename." << true;
    }

    void failedRunShowsTheErrorAndLeavesTheWindowIdle() {
        QFETCH(QString, source);
        QFETCH(QString, output);
        QFETCH(bool, barShown);
        const QByteArray log = SmallLog(3);
        WriteFile(InDir("log.isd"), log);
        form->Edit1->setText(InDir(source));
        form->Edit2->setText(InDir(output));

        Click(form->Button3);

        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].icon, QMessageBox::Critical);
        QCOMPARE(dialogs->messages[0].caption, QStringLiteral("Tolvane"));
        QTEST(dialogs->messages[0].text, "expected");
        QCOMPARE(form->ProgressBar1->isVisible(), barShown);
        QCOMPARE(form->ProgressBar1->maximum(), barShown ? static_cast<int>(log.size() / 128) : 100);
        QVERIFY(!QFile::exists(InDir("out.adi")));
        QVERIFY(!form->Running());

        // Idle again: the next run goes through.
        form->Edit1->setText(InDir("log.isd"));
        form->Edit2->setText(InDir("out.adi"));
        Click(form->Button3);
        QCOMPARE(dialogs->messages.size(), std::size_t{2});
        QCOMPARE(dialogs->messages[1].text, QStringLiteral("3 QSOs were recovered and saved in the ADIF file."));
        QVERIFY(form->ProgressBar1->isHidden());
    }

    void runKeepsPaintingAndRefusesToClose() {
        WriteFile(InDir("log.isd"), SmallLog(60));  // a few 2048-byte blocks
        form->Edit1->setText(InDir("log.isd"));
        form->Edit2->setText(InDir("log.adi"));
        form->SetPaintInterval(std::chrono::milliseconds(0));  // hand events over at every block

        bool timerRan = false, runningThen = false, barShownThen = false, closedThen = true;
        QTimer::singleShot(0, form, [&] {
            timerRan = true;
            runningThen = form->Running();
            barShownThen = form->ProgressBar1->isVisible();
            closedThen = form->close();
        });
        Click(form->Button3);

        QVERIFY(timerRan);
        QVERIFY(runningThen);
        QVERIFY(barShownThen);
        QVERIFY(!closedThen);
        QVERIFY(form->isVisible());
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("60 QSOs were recovered and saved in the ADIF file."));
        QVERIFY(form->close());  // idle again: the window may close
    }

    // '#' stands for a symbol the regional settings would not give, so a
    // re-read shows as the return to the system's own symbol.
    void localeChangeIsReadBetweenRunsOnly() {
        const char regional = form->DecimalSymbol;
        form->DecimalSymbol = '#';
        QEvent idleChange(QEvent::LocaleChange);
        QCoreApplication::sendEvent(form, &idleChange);
        QCOMPARE(form->DecimalSymbol, regional);

        WriteFile(InDir("log.isd"), SmallLog(60));
        form->Edit1->setText(InDir("log.isd"));
        form->Edit2->setText(InDir("log.adi"));
        form->SetPaintInterval(std::chrono::milliseconds(0));
        char duringRun = 0;
        QTimer::singleShot(0, form, [&] {
            form->DecimalSymbol = '#';
            QEvent change(QEvent::LocaleChange);
            QCoreApplication::sendEvent(form, &change);
            duringRun = form->DecimalSymbol;
        });
        Click(form->Button3);

        QCOMPARE(duringRun, '#');                  // not read during the run
        QCOMPARE(form->DecimalSymbol, regional);  // read once it is over
        QCOMPARE(dialogs->messages.size(), std::size_t{1});
        QCOMPARE(dialogs->messages[0].text, QStringLiteral("60 QSOs were recovered and saved in the ADIF file."));
    }

    void endLeavesTheEventLoopAtOnce() {
        QTimer::singleShot(0, form, [this] { Click(form->Button2); });
        QTimer guard;  // should End fail, the loop still ends, with 1
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        guard.start(5000);
        QCOMPARE(QCoreApplication::exec(), 0);
        QVERIFY(dialogs->messages.empty());
    }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
