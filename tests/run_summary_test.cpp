// The texts of a finished run, from outcomes made by hand: the notes and the
// warnings in each front end's words, the completion beside them, and what a
// stopped run or report says.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "run/run_summary.h"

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
    lost.KeepLineBefore(run::MarkOfLine("<QSO_DATE:8>20190302 <TIME_ON:6>120000", "DL1ABC", 1));
    lost.Finish(100 + 8192);
    return lost;
}

TEST(RunSummary, WarningsOfLostQsosBesideTheCompletionThatSaysThemToo) {
    const std::string shrank =
        "The log shrank while it was read: the QSOs past the point where it was cut are missing.";
    const std::string lost = "Parts of the log could not be read: QSOs logged after 2019-03-02 may be missing.";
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
         {"log.isd: " + shrank + " It held 12288 bytes at the start, 8292 were read."},
         "the warning gives the sizes the completion leaves out"},
        {false, true, count + " " + lost, {"log.isd: " + lost}, ""},
        {true,
         true,
         count + " " + shrank + " " + lost,
         {"log.isd: " + shrank + " It held 12288 bytes at the start, 8292 were read.", "log.isd: " + lost},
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

TEST(RunSummary, TheVerboseSummaryAndACarvesCounts) {
    run::RunOutcome outcome = Outcome(12, 3, 4096);
    outcome.counts.dropped = 1;
    outcome.decimalSymbol = {',', run::SymbolSource::Named};
    outcome.lost = LostTailAfterOneLine();
    const Lines lines = run::SummaryLines(outcome, "named with --decimal-symbol", true);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "complete: 9, cut short: 3, dropped for their date: 1");
    EXPECT_EQ(lines[1], "decimal symbol: \",\" (named with --decimal-symbol)");
    EXPECT_EQ(lines[2], "the regional decimal symbol is neither \".\" nor \",\": \".\" stands in its place");
    EXPECT_EQ(lines[3].rfind("no readable QSO in 8192 bytes from byte 100", 0), 0u) << lines[3];
    EXPECT_EQ(run::SummaryLines(outcome, "named", false).size(), 3u) << "a regional symbol of its own: no line";

    outcome.carve.copies = 7;
    outcome.carve.rejected = 2;
    EXPECT_EQ(run::CarveCountsLine(outcome),
              "7 copies of QSOs already saved were not written again; 2 records were rejected as no QSOs.");
}

}  // namespace
}  // namespace tolvane
