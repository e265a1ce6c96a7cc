// The texts of a finished run, from outcomes made by hand: the notes and the
// warnings in each front end's words, the completion beside them, and what a
// stopped run or report says.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "run/plain_numbers.h"
#include "run/run_summary.h"
#include "support/qso_mark.h"

namespace tolvane {
namespace {

using Lines = std::vector<std::string>;

run::RunOutcome Outcome(std::int64_t qsoCount, std::int64_t cutShort, std::int64_t sourceBytes, bool carved = false) {
    run::RunOutcome outcome;
    outcome.finished = true;
    outcome.qsoCount = qsoCount;
    outcome.counts.complete = qsoCount - cutShort;
    outcome.counts.cutShort = cutShort;
    outcome.sourceBytes = sourceBytes;
    outcome.sourceSizeAtStart = sourceBytes;
    outcome.carved = carved;
    outcome.outputWritten = true;
    return outcome;
}

// A carve that wrote `written` lines, `cutWritten` of them cut short, after
// meeting `cutRecords` records cut short (the copies and rejections too).
run::RunOutcome CarveOutcome(std::int64_t written, std::int64_t cutRecords, std::int64_t cutWritten) {
    run::RunOutcome outcome = Outcome(written, 0, 1 << 20, true);
    outcome.counts.cutShort = cutRecords;
    outcome.carve.written = written;
    outcome.carve.writtenCutShort = cutWritten;
    return outcome;
}

// tolvane-cli's words, with and without a report, and the page's.
run::NoteWords CliWords(const std::string& source, const std::string& report = "") {
    return {source, report, "--report FILE", true, false};
}
run::NoteWords PageWords(const std::string& source) { return {source, "log-report.csv", "", false, true}; }

TEST(RunSummary, NotesSayWhatCouldNotBeSavedInEachFrontEndsWords) {
    const std::string cut = " of the 10 QSO lines were cut short by damage and hold only the fields read before it; ";
    struct NoteCase {
        run::RunOutcome outcome;
        run::NoteWords words;
        Lines notes;
        const char* why;
    };
    const NoteCase cases[] = {
        {Outcome(10, 0, 4096), CliWords("log.isd"), {}, "nothing lost, nothing to say"},
        {Outcome(10, 0, 4096), PageWords("log.isd"), {}, ""},
        {Outcome(10, 3, 4096),
         CliWords("log.isd"),
         {"3" + cut + "--report FILE lists them with where they stand in the log."},
         "no report: how to ask for one"},
        {Outcome(10, 3, 4096), CliWords("log.isd", "r.csv"), {"3" + cut + "the report r.csv lists them."}, ""},
        {Outcome(10, 10, 4096),
         PageWords("log.isd"),
         {"10" + cut + "the report log-report.csv lists them."},
         "every line cut short"},
        {Outcome(0, 0, 4096),
         CliWords("text.isd"),
         {"no QSO records were found in text.isd. Is it a Logger32 log (.isd)?"},
         "after the program's name: in lower case"},
        {Outcome(0, 0, 4096),
         PageWords("text.isd"),
         {"No QSO records were found in text.isd. Is it a Logger32 log (.isd)?"},
         "a sentence of its own"},
        {Outcome(0, 0, 0), CliWords("empty.isd"), {}, "an empty log is no surprise in a batch"},
        {Outcome(0, 0, 0),
         PageWords("empty.isd"),
         {"empty.isd is empty: it holds no QSO records. Is it a Logger32 log (.isd)?"},
         "the page tells a chosen log that is empty"},
        {Outcome(0, 0, 1 << 20, true),
         CliWords("disk.img"),
         {"no QSOs were found on disk.img."},
         "a carve's image is no log: no hint"},
        {Outcome(0, 0, 0, true),
         CliWords("disk.img"),
         {"no QSOs were found on disk.img."},
         "a carve says so of an empty image too"},
        {Outcome(4, 0, 4096, true), CliWords("disk.img"), {}, ""},
        {CarveOutcome(10, 7, 2),
         CliWords("disk.img"),
         {"2" + cut + "--report FILE lists them with where they stand in the log."},
         "a carve counts the lines it wrote cut short, not the copies and rejections cut short"},
        {CarveOutcome(10, 3, 0), CliWords("disk.img"), {}, "only copies were cut short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.words.afterProgramName ? "tolvane-cli " : "page ") + c.why);
        EXPECT_EQ(run::RunNotes(c.outcome, c.words), c.notes);
    }
}

// A log whose tail gave no QSO after its line of 2019-03-02.
run::LostStretches LostTailAfterOneLine() {
    run::LostStretches lost;
    lost.LineWritten(0, 100, false, "20190302", nullptr);
    lost.KeepLineBefore(testing::MarkOfLine("<QSO_DATE:8>20190302 <TIME_ON:6>120000", "DL1ABC", 1));
    lost.Finish(100 + 8192);
    return lost;
}

TEST(RunSummary, WarningsOfLostQsosBesideTheCompletionThatSaysThemToo) {
    const std::string shrank =
        "The log shrank while it was read: the QSOs past the point where it was cut are missing.";
    const std::string lost =
        "Parts of the log could not be read: about 82 QSOs logged after 2019-03-02 may be missing.";
    struct WarningCase {
        bool shrank;
        bool lostTail;
        std::string completion;
        Lines warnings;
        const char* why;
    };
    const std::string count = "1 QSOs were recovered and saved in the ADIF file.";
    const WarningCase cases[] = {
        {false, false, count, {}, ""},
        {true,
         false,
         count + " " + shrank,
         {"log.isd: " + shrank + " It held 12,288 bytes at the start, 8,292 were read."},
         "the warning gives the sizes the completion leaves out"},
        {false, true, count + " " + lost, {"log.isd: " + lost}, ""},
        {true,
         true,
         count + " " + shrank + " " + lost,
         {"log.isd: " + shrank + " It held 12,288 bytes at the start, 8,292 were read.", "log.isd: " + lost},
         "the shrinking first, as the completion has it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("shrank ") + (c.shrank ? "yes" : "no") + ", lost tail " + (c.lostTail ? "yes" : "no") +
                     " " + c.why);
        run::RunOutcome outcome = Outcome(1, 0, 8292);
        if (c.shrank) {
            outcome.sourceShrank = true;
            outcome.sourceSizeAtStart = 12288;
        }
        if (c.lostTail) outcome.lost = LostTailAfterOneLine();
        EXPECT_EQ(run::CompletionText(outcome), c.completion);
        EXPECT_EQ(run::LossWarnings(outcome, "log.isd"), c.warnings);
    }
}

TEST(RunSummary, AStretchWithNoDatedNeighbourNamesNoQsos) {
    run::RunOutcome outcome = Outcome(0, 0, 65536);
    outcome.lost.Finish(65536);  // a log of no line at all: one stretch, with no line on either side
    ASSERT_EQ(outcome.lost.Count(), 1);
    EXPECT_EQ(run::LossWarnings(outcome, "log.isd"), Lines{});
    EXPECT_EQ(run::CompletionText(outcome), "0 QSOs were recovered and saved in the ADIF file.");
}

TEST(RunSummary, AStoppedRunOrReportSaysWhatTheFilesHold) {
    run::ReportStop diskFull;
    diskFull.error = "Disk full";
    diskFull.rowsWritten = 3;
    diskFull.lastOffset = 4711;
    struct StopCase {
        bool outputWritten;
        std::string reportName;
        run::ReportStop report;
        std::string note;
        const char* why;
    };
    const StopCase cases[] = {
        {false,
         "",
         {},
         "interrupted before the first QSO; the ADIF file was left as it was.",
         "before the first line nothing is replaced"},
        {false,
         "r.csv",
         {},
         "interrupted before the first QSO; the ADIF file and the report were left as they were.",
         ""},
        {true, "", {}, "interrupted after 5 QSOs; the ADIF file holds every line up to there.", ""},
        {true, "r.csv", {}, "interrupted after 5 QSOs; the ADIF file and the report hold every line up to there.", ""},
        {true, "r.csv", diskFull,
         "interrupted after 5 QSOs; the ADIF file holds every line up to there. r.csv: Disk full. The report stops "
         "after 3 rows, at the record start at offset 4711.",
         "a report that had stopped before says where"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note + " " + c.why);
        run::RunOutcome outcome = Outcome(5, 0, 4096);
        outcome.outputWritten = c.outputWritten;
        outcome.report = c.report;
        EXPECT_EQ(run::InterruptedRunNote(outcome, c.reportName), c.note);
    }

    EXPECT_EQ(run::ReportStopWarning("r.csv", diskFull),
              "r.csv: Disk full. The report stops after 3 rows, at the record start at offset 4711; the ADIF file is "
              "complete.");
    run::ReportStop removed;
    removed.error = "File not found";
    removed.removed = true;
    EXPECT_EQ(run::ReportStopText("r.csv", removed),
              "r.csv: File not found. The report was removed or replaced by another program during the run")
        << "without a full stop: the run's error that follows it, or the front end, adds one";
}

// The regional symbol's fall-back is said whenever it happened, even when
// the run took a named symbol: a later run without one would meet it.
TEST(RunSummary, AFallenBackRegionalSymbolIsSaidWhateverSymbolTheRunTook) {
    run::RunOutcome outcome = Outcome(12, 3, 4096);
    outcome.counts.dropped = 1;
    outcome.decimalSymbol = {',', run::SymbolSource::Named};
    outcome.lost = LostTailAfterOneLine();
    const Lines lines = run::SummaryLines(outcome, "named with --decimal-symbol", true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "complete: 9, cut short: 3, dropped for their date: 1");
    EXPECT_EQ(lines[1], "decimal symbol: \",\" (named with --decimal-symbol)");
    EXPECT_EQ(lines[2], "the regional decimal symbol is neither \".\" nor \",\": \".\" stands in its place");
    EXPECT_EQ(lines[3].rfind("no readable QSO in 8,192 bytes from byte 100", 0), 0u) << lines[3];
    EXPECT_EQ(run::SummaryLines(outcome, "named", false).size(), 3u) << "a regional symbol of its own: no line";
}

TEST(RunSummary, NumbersGroupedByThousandsTheSameEverywhere) {
    const struct {
        std::int64_t number;
        const char* text;
    } cases[] = {
        {0, "0"},          {999, "999"},
        {1000, "1,000"},   {9136303, "9,136,303"},
        {-1024, "-1,024"}, {INT64_MAX, "9,223,372,036,854,775,807"},
    };
    for (const auto& c : cases) EXPECT_EQ(run::GroupedNumber(c.number), c.text) << c.number;
    EXPECT_EQ(run::CountOf(1, "QSO", "QSOs"), "1 QSO");
    EXPECT_EQ(run::CountOf(0, "QSO", "QSOs"), "0 QSOs");
    EXPECT_EQ(run::CountOf(2048, "QSO", "QSOs"), "2,048 QSOs");
}

// One, and many: the note's verb and pronoun follow the count; the counts
// are grouped by thousands.
TEST(RunSummary, CutShortNotesInTheSingularForOne) {
    const std::string read = " only the fields read before it; ";
    const struct {
        run::RunOutcome outcome;
        run::NoteWords words;
        std::string note;
        const char* why;
    } cases[] = {
        {Outcome(747002, 1, 1 << 20), PageWords("log.isd"),
         "1 of the 747,002 QSO lines was cut short by damage and holds" + read + "the report log-report.csv lists it.",
         "one of many"},
        {Outcome(1, 1, 4096), CliWords("log.isd"),
         "the one QSO line was cut short by damage and holds" + read +
             "--report FILE lists it with where it stands in the log.",
         "the only line"},
        {Outcome(10000, 2048, 1 << 20), PageWords("log.isd"),
         "2,048 of the 10,000 QSO lines were cut short by damage and hold" + read +
             "the report log-report.csv lists them.",
         ""},
        {Outcome(10, 3, 4096),
         {"log.isd", "", "", false, true},
         "3 of the 10 QSO lines were cut short by damage and hold only the fields read before it.",
         "a window, which writes no report: nothing lists them"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(run::RunNotes(c.outcome, c.words), Lines{c.note});
    }
    run::RunOutcome one = Outcome(1, 0, 4096);
    EXPECT_EQ(run::InterruptedRunNote(one, ""), "interrupted after 1 QSO; the ADIF file holds every line up to there.");
}

// A log need not be in date order: each range names its earlier date first.
// The estimate is the total of each stretch's room.
TEST(RunSummary, LostRangesEarliestFirstWithTheirEstimate) {
    run::LostStretches lost;
    lost.LineWritten(0, 100, false, "20181223", nullptr);
    lost.KeepLineBefore(testing::MarkOfLine("<QSO_DATE:8>20181223 <TIME_ON:6>120000", "DL1ABC", 1));
    const run::QsoMark after = testing::MarkOfLine("<QSO_DATE:8>20120303 <TIME_ON:6>080000", "DL2XYZ", 2);
    lost.LineWritten(100 + 8192, 8392, false, "20120303", &after);
    lost.Finish(8392);
    ASSERT_EQ(lost.Count(), 1);
    const std::int64_t room = lost.RoomFor(lost.Kept()[0]);
    EXPECT_EQ(lost.RoomInAll(), room);
    EXPECT_EQ(run::LostStretchesSentence(lost), "Parts of the log could not be read: about " + std::to_string(room) +
                                                    " QSOs logged between 2012-03-03 and 2018-12-23 may be missing.");
}

TEST(RunSummary, ProgressTellsThePerCentTheQsosAndTheTimeLeft) {
    const struct {
        std::int64_t position, maximum, qsos;
        double seconds;
        const char* text;
        const char* why;
    } cases[] = {
        {0, 1000, 0, 0, "0% - 0 QSOs", "at the start: no time left to tell yet"},
        {420, 1000, 1, 0.5, "42% - 1 QSO", "within the first second: no time either"},
        {420, 1000, 1234, 42, "42% - 1,234 QSOs - 0:58 left", ""},
        {999, 1000, 5, 999, "99% - 5 QSOs - 0:01 left", "rounded down, as the bar is not yet full"},
        {1, 1000, 0, 10, "0% - 0 QSOs - 2:46:30 left", "hours"},
        {1000, 1000, 7, 60, "100% - 7 QSOs", "a full bar has no time left"},
        {1200, 1000, 7, 60, "100% - 7 QSOs", "a log that grew: never above 100"},
        {0, 0, 0, 5, "100% - 0 QSOs", "a log shorter than a unit"},
    };
    for (const auto& c : cases) EXPECT_EQ(run::ProgressText(c.position, c.maximum, c.qsos, c.seconds), c.text) << c.why;
}

// The window's box: the count on its first line, then what may be missing
// and each note, each a paragraph of its own; a stop says what it left.
TEST(RunSummary, TheWindowsBoxTellsEveryNoteUnderTheCount) {
    const run::NoteWords words{"log.isd", "", "", false, true};
    const std::string count = " QSOs were recovered and saved in the ADIF file.";
    run::RunOutcome shrankAndCut = Outcome(10, 3, 4096);
    shrankAndCut.sourceShrank = true;
    run::RunOutcome stopped = Outcome(1, 0, 4096);
    stopped.stopRequest = platform::StopRequest::Interrupt;
    run::RunOutcome stoppedEarly = Outcome(0, 0, 4096);
    stoppedEarly.stopRequest = platform::StopRequest::Interrupt;
    stoppedEarly.outputWritten = false;
    const struct {
        run::RunOutcome outcome;
        std::string text;
        const char* why;
    } cases[] = {
        {Outcome(10, 0, 4096), "10" + count, "nothing lost: the count alone"},
        {shrankAndCut,
         "10" + count + "\n\nThe log shrank while it was read: the QSOs past the point where it was cut are missing." +
             "\n\n3 of the 10 QSO lines were cut short by damage and hold only the fields read before it.",
         ""},
        {Outcome(0, 0, 4096), "0" + count + "\n\nNo QSO records were found in log.isd. Is it a Logger32 log (.isd)?",
         "no record: the question tolvane-cli asks"},
        {Outcome(0, 0, 0), "0" + count + "\n\nlog.isd is empty: it holds no QSO records. Is it a Logger32 log (.isd)?",
         "an empty log chosen in the window is told as one"},
        {stopped, "Stopped after 1 QSO; the ADIF file holds every line up to there.", ""},
        {stoppedEarly, "Stopped before the first QSO; the ADIF file was left as it was.", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(run::WindowRunText(c.outcome, words), c.text) << c.why;
}

}  // namespace
}  // namespace tolvane
