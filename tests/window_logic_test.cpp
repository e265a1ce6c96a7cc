// The window logic both windows share, apart from any toolkit: the names a
// drop or the command line leaves, the layout at other resolutions, and the
// bookkeeping of a run in a window, seen through a recording window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/window_logic.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using app::NameBoxes;

TEST(WindowNames, DroppedFilesAreTakenAsTheSourceBrowseTakesAChosenOne) {
    const NameBoxes before{"old.isd", "typed.adi"};
    const struct {
        std::vector<std::string> files;
        NameBoxes expected;
    } cases[] = {
        {{"my.log.isd"}, {"my.log.isd", "my.log.adi"}},
        {{"a.isd", "b.isd"}, {"a.isd", "a.adi"}},  // several: the first
        {{"LOG"}, {"LOG", "LOG.adi"}},
        {{}, before},             // nothing dropped: nothing changes
        {{"", "b.isd"}, before},  // a first name that is empty is no name
    };
    for (const auto& c : cases) {
        const NameBoxes after = app::AfterDroppedFiles(before, c.files);
        EXPECT_EQ(after.source, c.expected.source) << c.files.size();
        EXPECT_EQ(after.output, c.expected.output) << c.files.size();
    }
}

// The first argument is the program's own name, so the source is the second one and later
// arguments are ignored. The row with an empty list keeps FromCommandLine from relying on a
// program name being there.
TEST(WindowNames, ALogOnTheCommandLineStartsAsTheSource) {
    const struct {
        std::vector<std::string> arguments;
        NameBoxes expected;
    } cases[] = {
        {{"tolvane"}, {"", ""}},
        {{"tolvane", "logs/my.isd"}, {"logs/my.isd", "logs/my.adi"}},
        {{"tolvane", "a.isd", "b.isd"}, {"a.isd", "a.adi"}},
        {{}, {"", ""}},  // no program name either (an odd start)
    };
    for (const auto& c : cases) {
        const NameBoxes boxes = app::FromCommandLine(c.arguments);
        EXPECT_EQ(boxes.source, c.expected.source) << c.arguments.size();
        EXPECT_EQ(boxes.output, c.expected.output) << c.arguments.size();
    }
}

TEST(WindowNames, TheSaveDialogsFileTypeChoosesTheForm) {
    using run::AdifForm;
    const struct {
        AdifForm before;
        bool confirmed;
        int fileType;
        AdifForm expected;
        const char* why;
    } cases[] = {
        {AdifForm::AsItWas, true, app::kStrictFilterEntry, AdifForm::Strict, ""},
        {AdifForm::Strict, true, app::kFirstFilterEntry, AdifForm::AsItWas, ""},
        {AdifForm::Strict, true, 3, AdifForm::Strict, "All files says nothing of the form"},
        {AdifForm::AsItWas, false, app::kStrictFilterEntry, AdifForm::AsItWas, "a cancel changes nothing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const AdifForm after = app::AfterOutputDialogForm(c.before, c.confirmed, c.fileType);
        EXPECT_EQ(after, c.expected);
        EXPECT_EQ(app::MakeRunRequest({"log.isd", "log.adi", after}, '.').form, c.expected);
    }
    EXPECT_EQ(app::OutputFilterEntry(AdifForm::AsItWas), app::kFirstFilterEntry);
    EXPECT_EQ(app::OutputFilterEntry(AdifForm::Strict), app::kStrictFilterEntry);
    const auto entries = app::FilterEntries(app::kOutputFilter);
    ASSERT_EQ(entries.size(), 3U);
    EXPECT_EQ(entries[app::kStrictFilterEntry - 1].pattern, "*.adi");
}

// The row for 96 dpi pins the unscaled client size, 453 by 146. The halves tell rounding from
// cutting off: 146 * 120 / 96 is 182.5 and must give 183, where integer division would give 182.
TEST(WindowLayout, SizesScaleToTheMonitorsDpiRoundedToThePixel) {
    const struct {
        int dpi;
        int width, height;
    } cases[] = {
        {96, 453, 146},
        {120, 566, 183},  // 125 %: 566.25 and 182.5, to the nearest pixel
        {144, 680, 219},  // 150 %: 679.5 rounds up
        {192, 906, 292},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(app::ScaledToDpi(app::kClientWidth, c.dpi), c.width) << c.dpi;
        EXPECT_EQ(app::ScaledToDpi(app::kClientHeight, c.dpi), c.height) << c.dpi;
    }
}

// The report and the map go beside the ADIF file, named as the page names
// its downloads.
TEST(WindowNames, TheReportAndTheMapGoBesideTheOutput) {
    const struct {
        std::string output, report, map;
        const char* why;
    } cases[] = {
        {"log.adi", "log-report.csv", "log-map.svg", ""},
        {"/logs/my.log.adi", "/logs/my.log-report.csv", "/logs/my.log-map.svg", "the extension from the last dot"},
        {"/logs/LOG", "/logs/LOG-report.csv", "/logs/LOG-map.svg", "no extension"},
        {"/my.logs/LOG", "/my.logs/LOG-report.csv", "/my.logs/LOG-map.svg", "a dot in the folder is no extension"},
        {"", "", "", "no output: nothing beside it"},
    };
    for (const auto& c : cases) {
        const app::BesideOutput beside = app::FilesBesideOutput(c.output);
        EXPECT_EQ(beside.report, c.report) << c.why;
        EXPECT_EQ(beside.map, c.map) << c.why;
    }
    const run::RunRequest request = app::MakeRunRequest({"log.isd", "out.adi"}, '.');
    EXPECT_EQ(request.reportName, "out-report.csv");
    EXPECT_EQ(request.mapName, "out-map.svg");
}

// Records what the run asks of the window, and whether input was dropped
// at each step.
class RecordingWindow final : public app::RunWindow {
public:
    app::WindowRun* run = nullptr;
    std::vector<std::string> steps;
    std::vector<int> positions;
    int maximum = -1;
    std::function<void()> whilePainting;
    bool painted = false;
    bool answerYes = false;

    void ShowErrorBox(const std::string& text) override { Step("error box " + text); }
    void ShowInformationBox(const std::string& text) override { Step("information box " + text); }
    bool AskYesNo(const std::string& text) override {
        Step("question " + text);
        return answerYes;
    }
    void SetBarMaximum(int value) override { maximum = value; }
    void SetBarPosition(int position) override { positions.push_back(position); }
    void SetBarVisible(bool visible) override { Step(visible ? "bar shown" : "bar hidden"); }
    void ShowRunning(bool running) override { Step(running ? "Stop shown" : "Recovery shown"); }
    void SetTitle(const std::string& title) override { titles.push_back(title); }
    std::vector<std::string> titles;
    void ProcessPendingEvents() override {
        if (!painted) Step("paint");  // once: how often depends on the pacing
        painted = true;
        if (whilePainting) whilePainting();
    }
    void DiscardInput() override { Step("discard input"); }

private:
    void Step(const std::string& step) { steps.push_back(step + (run->DropsInput() ? " (input dropped)" : "")); }
};

std::string SmallLog(int records) {
    tools::IsdRecord record;
    record.field[4] = "DL1ABC";  // the CALL: each line a QSO, none suspect
    std::string log;
    for (int i = 0; i < records; ++i) {
        const auto bytes = tools::EncodeRecord(record);
        log.append(bytes.begin(), bytes.end());
    }
    return log;
}

struct WindowRunTest : ::testing::Test {
    testing::TempDir dir;
    RecordingWindow window;
    // Declared after `window`, because members are built in this order and the run is given the
    // window when it is built.
    app::WindowRun run{window};
    WindowRunTest() {
        window.run = &run;
        // With no interval to wait for, a log of 60 records still gets as far as
        // ProcessPendingEvents, and the hooks don't depend on the machine's speed.
        run.SetPaintInterval(std::chrono::milliseconds(0));
        run.regionalDecimalSymbol = '.';  // as the logs here are written, whatever this machine's setting
    }
};

TEST_F(WindowRunTest, InputIsDroppedDuringTheRunAndDiscardedBeforeItsBox) {
    testing::WriteBytes(dir.File("log.isd"), SmallLog(60));

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    const std::vector<std::string> expected{
        "bar shown (input dropped)",
        "Stop shown (input dropped)",
        "paint (input dropped)",
        "bar hidden (input dropped)",
        "Recovery shown (input dropped)",  // before the box, which is read with the window idle
        "discard input (input dropped)",
        "information box 60 QSOs were recovered and saved in the ADIF file.\n\nThe salvage report log-report.csv and "
        "the map of the log log-map.svg are beside the ADIF file.",  // takes a fresh answer
        "discard input (input dropped)",
    };
    EXPECT_EQ(window.steps, expected);
    EXPECT_FALSE(run.Running());
    EXPECT_FALSE(run.DropsInput());
}

TEST_F(WindowRunTest, AFailedRunDiscardsTheInputBeforeTheErrorReachesTheWindow) {
    try {
        run.Recover({dir.File("missing.isd"), dir.File("out.adi")});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        // The reason as the system words it, the file's name on a line of its own.
        EXPECT_EQ(run::ErrorBoxText(error), "File not found.\n" + dir.File("missing.isd"));
    }

    EXPECT_EQ(window.steps, std::vector<std::string>{"discard input (input dropped)"});
    EXPECT_FALSE(run.Running());
}

TEST_F(WindowRunTest, ARefusalIsShownInABoxThatTakesInput) {
    run.Recover({"", ""});

    EXPECT_EQ(window.steps, (std::vector<std::string>{"discard input (input dropped)", "error box No source file set!",
                                                      "discard input (input dropped)"}));
}

// The question before a file Tolvane did not write is replaced is a box
// that takes a fresh answer, as the refusals are; No leaves the file.
TEST_F(WindowRunTest, TheQuestionBeforeReplacingIsABoxThatTakesInput) {
    testing::WriteBytes(dir.File("log.isd"), SmallLog(2));
    testing::WriteBytes(dir.File("theirs.adi"), std::string("<ADIF_VER:5>3.1.4 <EOH>\r\n"));

    EXPECT_THROW(run.Recover({dir.File("log.isd"), dir.File("theirs.adi")}), RunError);

    EXPECT_EQ(window.steps, (std::vector<std::string>{"discard input (input dropped)",
                                                      "question " + dir.File("theirs.adi") +
                                                          " exists and was not written by Tolvane. Replace it?",
                                                      "discard input (input dropped)"}));
    EXPECT_EQ(testing::ReadBytes(dir.File("theirs.adi")), "<ADIF_VER:5>3.1.4 <EOH>\r\n");
}

TEST_F(WindowRunTest, TheBarNeverPassesItsMaximumWhenTheLogGrows) {
    const std::string log = SmallLog(60);
    testing::WriteBytes(dir.File("log.isd"), log);
    window.whilePainting = [&] {
        if (window.positions.size() == 1) {  // once, after the first block
            std::ofstream(dir.File("log.isd"), std::ios::binary | std::ios::app) << SmallLog(60);
        }
    };

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    const int maximum = static_cast<int>(log.size() / static_cast<std::size_t>(run::RunFrontEnd::kProgressUnit));
    EXPECT_EQ(window.maximum, maximum);
    ASSERT_FALSE(window.positions.empty());
    for (int position : window.positions) EXPECT_LE(position, maximum);
    EXPECT_EQ(window.positions.back(), maximum);
}

// The title tells the run's progress: its per cent the bar's own, the QSOs
// so far growing with it; after the run, the caption alone.
TEST_F(WindowRunTest, TheTitleTellsTheProgressAsTheBarShowsIt) {
    const std::string log = SmallLog(600);
    testing::WriteBytes(dir.File("log.isd"), log);

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    ASSERT_GE(window.titles.size(), 2u);
    EXPECT_EQ(window.titles.back(), "Tolvane for Logger32");
    ASSERT_EQ(window.titles.size() - 1, window.positions.size()) << "a title with each move of the bar";
    long long lastQsos = -1;
    for (std::size_t i = 0; i + 1 < window.titles.size(); ++i) {
        const std::string& title = window.titles[i];
        SCOPED_TRACE(title);
        const int percent = static_cast<int>(static_cast<long long>(window.positions[i]) * 100 / window.maximum);
        EXPECT_EQ(title.rfind(std::to_string(percent) + "% - ", 0), 0u);
        const std::size_t qsosAt = title.find(" - ") + 3;
        const long long qsos = std::stoll(title.substr(qsosAt));
        EXPECT_GE(qsos, lastQsos);
        lastQsos = qsos;
        EXPECT_EQ(title.compare(title.size() - 23, 23, " - Tolvane for Logger32"), 0);
    }
    EXPECT_GT(lastQsos, 0);
}

// The lines of an ADIF file, each ended by CR LF.
int WholeLines(const std::string& adif, std::string_view end) {
    int lines = 0;
    for (std::size_t at = adif.find(end); at != std::string::npos; at = adif.find(end, at + 1)) ++lines;
    return lines;
}

// "Recovery" says "Stop" during a run: a second click stops the run, as
// Ctrl+C does, and starts none; the box says what the stop left.
TEST_F(WindowRunTest, RecoveryDuringARunStopsItAndStartsNone) {
    testing::WriteBytes(dir.File("log.isd"), SmallLog(600));
    int nested = 0;
    window.whilePainting = [&] {
        if (nested++ == 3) run.Recover({dir.File("log.isd"), dir.File("second.adi")});  // a few blocks in
    };

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    EXPECT_GT(nested, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("second.adi")));
    const std::string adif = testing::ReadBytes(dir.File("log.adi"));
    const int lines = WholeLines(adif, "<EOR>\r\n");
    EXPECT_GT(lines, 0);
    EXPECT_LT(lines, 600);
    EXPECT_TRUE(adif.size() >= 2 && adif.compare(adif.size() - 2, 2, "\r\n") == 0);  // whole lines only
    ASSERT_GE(window.steps.size(), 2u);
    EXPECT_EQ(window.steps[window.steps.size() - 2],
              "information box Stopped after " + std::to_string(lines) +
                  " QSOs; the ADIF file and the report hold every line up to there.");
    EXPECT_FALSE(run.CloseRequested());
    EXPECT_FALSE(run.Running());
}

// Closing the window (or "End") during a run stops it; the window closes
// after it, with no box. Between runs it closes at once.
TEST_F(WindowRunTest, ClosingDuringARunStopsItFirst) {
    EXPECT_FALSE(run.StopAndClose());
    testing::WriteBytes(dir.File("log.isd"), SmallLog(600));
    bool deferred = false;
    window.whilePainting = [&] {
        if (!deferred) deferred = run.StopAndClose();
    };

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    EXPECT_TRUE(deferred);
    EXPECT_TRUE(run.CloseRequested());
    for (const std::string& step : window.steps) EXPECT_EQ(step.find("box"), std::string::npos) << step;
    EXPECT_LT(WholeLines(testing::ReadBytes(dir.File("log.adi")), "<EOR>\r\n"), 600);
}

// Esc or "Stop" between runs does nothing, and the next run is not stopped by it.
TEST_F(WindowRunTest, AStopBetweenRunsDoesNotCarryOver) {
    testing::WriteBytes(dir.File("log.isd"), SmallLog(60));
    run.RequestStop();

    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    ASSERT_GE(window.steps.size(), 2u);
    EXPECT_EQ(window.steps[window.steps.size() - 2],
              "information box 60 QSOs were recovered and saved in the ADIF file.\n\nThe salvage report log-report.csv "
              "and the map of the log log-map.svg are beside the ADIF file.");
}

// The system's regional decimal symbol, as the test sets it.
char gRegionalSymbol = '.';
char ReadTestRegionalSymbol() { return gRegionalSymbol; }

TEST(WindowRun, RegionalSettingsAreTakenUpBetweenRunsOnly) {
    testing::TempDir dir;
    RecordingWindow window;
    gRegionalSymbol = '.';
    app::WindowRun run(window, ReadTestRegionalSymbol);
    window.run = &run;
    run.SetPaintInterval(std::chrono::milliseconds(0));
    EXPECT_EQ(run.regionalDecimalSymbol, '.') << "read when the window starts";

    gRegionalSymbol = ',';
    EXPECT_EQ(run.regionalDecimalSymbol, '.') << "read only when the system announces a change";
    run.RegionalSettingsChanged();
    EXPECT_EQ(run.regionalDecimalSymbol, ',') << "between runs: taken up at once";

    testing::WriteBytes(dir.File("log.isd"), SmallLog(60));
    std::vector<char> duringRun;
    window.whilePainting = [&] {
        gRegionalSymbol = '.';
        run.RegionalSettingsChanged();
        duringRun.push_back(run.regionalDecimalSymbol);
    };
    run.Recover({dir.File("log.isd"), dir.File("log.adi")});

    ASSERT_FALSE(duringRun.empty());
    for (const char symbol : duringRun) EXPECT_EQ(symbol, ',') << "a run keeps the symbol it started with";
    EXPECT_EQ(run.regionalDecimalSymbol, '.') << "the change announced during the run, taken up at its end";

    window.whilePainting = nullptr;
    gRegionalSymbol = ',';
    run.Recover({dir.File("log.isd"), dir.File("log.adi")});
    EXPECT_EQ(run.regionalDecimalSymbol, '.') << "no change announced: the symbol stays";
}

}  // namespace
}  // namespace tolvane
