// Suspect lines set apart: a normal run writes them to a file of their own
// beside the output, with the output's header, so that the output holds the
// others only; the counts, the notes and the report say which file holds
// each QSO. The file of suspect lines passes the checks every output does.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "isd/block_scanner.h"
#include "platform/platform.h"
#include "run/recovery_run.h"
#include "run/run_summary.h"
#include "support/laid_log.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using tools::IsdRecord;

// A record of the hand-laid log, where its QSO goes, and its line there
// counted from the first line after the header.
struct LaidRecord {
    std::string dateText;
    std::string call;
    std::string notes;             // NOTES (place 20)
    bool apart;                    // a suspect line: in the file of suspect lines
    std::int64_t lineAfterHeader;  // 0: dropped, no line
    const char* why;
};

// Clean and suspect records in turn, two of them with a line break inside
// a value, so that each file's line numbers count its own lines alone.
const LaidRecord kLaid[] = {
    {"39000.5", "DL1ABC", "", false, 1, "a QSO"},
    {"39000.5", "", "", true, 1, "no CALL"},
    {"39000.5", "K2XYZ", "line one\r\nline two", false, 2, "a QSO over two lines of the ADIF file"},
    {"1.5", "W1AW", "first\r\nsecond", true, 2, "dated 1899, over two lines of its file"},
    {"39000.5", "G4ABC", "", false, 4, "after the two lines"},
    {"39,000.5", "K1ABC", "", false, 0, "dropped for its date: no line in either file"},
    {"39000.5", "JA1ABC", std::string("a\x01z"), true, 4, "a control byte, after the two lines of its file"},
};

Bytes HandLaidLog() { return testing::LogOfDatesCallsAndNotes(kLaid); }

// An ADIF file cut into its header and its QSO lines, each line with its
// " <EOR>" and CR LF.
struct AdifParts {
    std::string header;
    std::vector<std::string> lines;
};

AdifParts PartsOf(const std::string& adif) {
    constexpr std::string_view kEndOfHeader = "<EOH>\r\n";
    constexpr std::string_view kEndOfLine = "<EOR>\r\n";
    AdifParts parts;
    std::size_t at = adif.find(kEndOfHeader) + kEndOfHeader.size();
    parts.header = adif.substr(0, at);
    for (std::size_t end = adif.find(kEndOfLine, at); end != std::string::npos; end = adif.find(kEndOfLine, at)) {
        parts.lines.push_back(adif.substr(at, end + kEndOfLine.size() - at));
        at = end + kEndOfLine.size();
    }
    EXPECT_EQ(at, adif.size()) << "the file ends with a whole line";
    return parts;
}

run::RunRequest Request(const TempDir& dir, run::AdifForm form, bool apart) {
    run::RunRequest request;
    request.sourceName = dir.File("log.isd");
    request.outputName = dir.File("log.adi");
    request.reportName = dir.File("log-report.csv");
    request.namedDecimalSymbol = '.';
    request.form = form;
    if (apart) request.suspectName = run::DeriveSuspectName(request.outputName);
    return request;
}

// The report's rows, each without its CR LF, the header row left out.
std::vector<std::string> ReportRows(const std::string& report) {
    std::istringstream text(report);
    std::vector<std::string> rows;
    std::string row;
    std::getline(text, row);
    while (std::getline(text, row)) rows.push_back(row.substr(0, row.size() - 1));
    return rows;
}

std::string Column(const std::string& row, int index) {
    std::size_t at = 0;
    for (int i = 0; i < index; ++i) at = row.find(',', at) + 1;
    return row.substr(at, row.find(',', at) - at);
}

// Both forms: the output holds the clean lines and the file of suspect
// lines the others, byte for byte as the run without the option writes
// them, each after the same header; the report names each QSO's file and
// line there.
TEST(SuspectApart, EachLineGoesToItsFileAndTheReportNamesIt) {
    for (const run::AdifForm form : {run::AdifForm::AsItWas, run::AdifForm::Strict}) {
        const bool strict = form == run::AdifForm::Strict;
        SCOPED_TRACE(strict ? "strict" : "as it was");
        TempDir dir;
        WriteBytes(dir.File("log.isd"), HandLaidLog());
        testing::RecordingFrontEnd frontEnd;
        run::RecoveryRun(Request(dir, form, false), frontEnd);
        const AdifParts together = PartsOf(ReadBytes(dir.File("log.adi")));
        ASSERT_EQ(together.lines.size(), 6u);

        const run::RunOutcome outcome = run::RecoveryRun(Request(dir, form, true), frontEnd);
        ASSERT_TRUE(outcome.finished);
        std::string clean = together.header;
        std::string suspect = together.header;
        std::size_t line = 0;
        for (const LaidRecord& laid : kLaid) {
            if (laid.lineAfterHeader == 0) continue;
            (laid.apart ? suspect : clean) += together.lines[line++];
        }
        const std::string adif = ReadBytes(dir.File("log.adi"));
        const std::string apart = ReadBytes(dir.File("log-suspect.adi"));
        // The strict header's time of creation is the run's own.
        EXPECT_EQ(PartsOf(adif).header, PartsOf(apart).header);
        EXPECT_EQ(adif.substr(PartsOf(adif).header.size()), clean.substr(together.header.size()));
        EXPECT_EQ(apart.substr(PartsOf(apart).header.size()), suspect.substr(together.header.size()));
        if (!strict) {
            EXPECT_EQ(adif, clean);
            EXPECT_EQ(apart, suspect);
        }

        EXPECT_EQ(outcome.qsoCount, 3) << "the lines of the output alone";
        EXPECT_EQ(outcome.suspect.Lines(), 3);
        EXPECT_TRUE(outcome.suspectSetApart);
        const std::string count = "3 QSOs were recovered and saved in the ADIF file.";
        EXPECT_EQ(frontEnd.Completion().substr(0, count.size()), count);
        if (strict) {
            EXPECT_EQ(outcome.strict.lines, 6) << "both files' lines in the strict form";
        }

        const std::int64_t headerLines = strict ? adif::kStrictHeaderLineCount : adif::kHeaderLineCount;
        const std::vector<std::string> rows = ReportRows(ReadBytes(dir.File("log-report.csv")));
        ASSERT_EQ(rows.size(), std::size(kLaid));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(kLaid[i].why);
            const LaidRecord& laid = kLaid[i];
            const std::string adifLine =
                laid.lineAfterHeader == 0 ? "" : std::to_string(headerLines + laid.lineAfterHeader);
            EXPECT_EQ(Column(rows[i], 2), adifLine) << rows[i];
            const bool namesTheFile = rows[i].find("; set apart in log-suspect.adi") != std::string::npos;
            EXPECT_EQ(namesTheFile, laid.apart) << rows[i];
        }
    }
}

// The notes count the lines of both files and name the file of suspect
// lines; its own line says how many went there, or that none did.
TEST(SuspectApart, TheNotesSayWhereTheLinesWent) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), HandLaidLog());
    testing::RecordingFrontEnd frontEnd;
    const run::RunOutcome outcome = run::RecoveryRun(Request(dir, run::AdifForm::AsItWas, true), frontEnd);
    run::NoteWords words{"log.isd", "log-report.csv", "", false, true};
    words.suspectName = "log-suspect.adi";
    EXPECT_EQ(run::RunNotes(outcome, words),
              std::vector<std::string>{
                  "3 of the 6 QSO lines look suspect: 2 have no call sign shaped like one or a date outside 1930-2099 "
                  "(a carve leaves such lines out) and 1 holds a control byte in a value; they were written to "
                  "log-suspect.adi instead of the ADIF file; the report log-report.csv marks each with the reason."});
    EXPECT_EQ(run::SuspectApartLine(outcome, "log-suspect.adi"),
              "3 suspect lines were written to log-suspect.adi instead.");

    // A log of one suspect QSO: the one line is said in the singular, and
    // is no "no QSO records were found".
    Bytes file;
    IsdRecord record;
    tools::PlaceRecord(file, 99, record);
    WriteBytes(dir.File("log.isd"), file);
    const run::RunOutcome one = run::RecoveryRun(Request(dir, run::AdifForm::AsItWas, true), frontEnd);
    EXPECT_EQ(one.qsoCount, 0);
    EXPECT_EQ(run::RunNotes(one, words),
              std::vector<std::string>{"The one QSO line looks suspect: it has no call sign shaped like one or a date "
                                       "outside 1930-2099 (a carve leaves such lines out); it was written to "
                                       "log-suspect.adi instead of the ADIF file; the report log-report.csv marks it "
                                       "with the reason."});
    EXPECT_EQ(run::SuspectApartLine(one, "log-suspect.adi"), "1 suspect line was written to log-suspect.adi instead.");
}

// With no suspect line the file holds the header alone, and takes the place
// of the one an earlier run left, which would tell of QSOs that are not.
TEST(SuspectApart, AFileOfAnEarlierRunIsReplacedByTheHeaderAlone) {
    TempDir dir;
    Bytes file;
    IsdRecord record;
    record.field[4] = "DL1ABC";
    tools::PlaceRecord(file, 99, record);
    WriteBytes(dir.File("log.isd"), file);
    const std::string earlier = adif::HeaderText() + "<CALL:6>DL1ABC <EOR>\r\n";
    WriteBytes(dir.File("log-suspect.adi"), Bytes(earlier.begin(), earlier.end()));
    testing::RecordingFrontEnd frontEnd;
    const run::RunOutcome outcome = run::RecoveryRun(Request(dir, run::AdifForm::AsItWas, true), frontEnd);
    EXPECT_EQ(outcome.qsoCount, 1);
    EXPECT_EQ(ReadBytes(dir.File("log-suspect.adi")), adif::HeaderText());
    EXPECT_EQ(run::SuspectApartLine(outcome, "log-suspect.adi"),
              "No line was suspect; log-suspect.adi holds the ADIF header alone.");
}

// A name the file of suspect lines may not have, and an existing file under
// it that Tolvane did not write, refuse the run before the log is read: no
// file is touched, none is made.
TEST(SuspectApart, ANameItMayNotHaveIsRefusedBeforeAnythingIsRead) {
    const std::string kForeign = "Another program's notes\r\n";
    const std::string kSuspectRefusal =
        "The file of suspect lines must not be the source file, the output file, the report file or the map file!";
    const struct {
        const char* suspect;  // in the folder; "" for the derived name
        bool carve;
        std::string refusal;  // "": a RunError
        const char* why;
    } cases[] = {
        {"log.isd", false, kSuspectRefusal, "the source"},
        {"log.adi", false, kSuspectRefusal, "the output"},
        {"log-report.csv", false, kSuspectRefusal, "the report"},
        {"log-map.svg", false, kSuspectRefusal, "the map"},
        {"", true, "A carve sets no suspect lines apart: it leaves the lines that are no QSOs out.",
         "a carve leaves out what it would set apart"},
        {"foreign.adi", false, "", "a file Tolvane did not write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempDir dir;
        WriteBytes(dir.File("log.isd"), HandLaidLog());
        WriteBytes(dir.File("foreign.adi"), Bytes(kForeign.begin(), kForeign.end()));
        run::RunRequest request = Request(dir, run::AdifForm::AsItWas, true);
        request.mapName = dir.File("log-map.svg");
        request.carve = c.carve;
        if (*c.suspect != '\0') request.suspectName = dir.File(c.suspect);
        testing::RecordingFrontEnd frontEnd;
        if (c.refusal.empty()) {
            try {
                run::RecoveryRun(request, frontEnd);
                ADD_FAILURE() << "the run went on";
            } catch (const RunError& error) {
                EXPECT_EQ(std::string(error.what()),
                          request.suspectName + " exists and was not written by Tolvane; it was left as it is");
            }
        } else {
            const run::RunOutcome outcome = run::RecoveryRun(request, frontEnd);
            EXPECT_FALSE(outcome.finished);
            EXPECT_EQ(frontEnd.Refusal(), c.refusal);
        }
        EXPECT_EQ(frontEnd.maximum, -1) << "the log was not opened";
        EXPECT_EQ(ReadBytes(dir.File("foreign.adi")), kForeign);
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.File("")))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"foreign.adi", "log.isd"}));
    }
}

// A run stopped part-way leaves whole lines in both files, which took their
// names together, and a report row for each line; a stop before the first
// line leaves the earlier files of both names as they were.
TEST(SuspectApart, AStoppedRunLeavesWholeLinesInBothFiles) {
    TempDir dir;
    Bytes file;
    for (int i = 0; i < 100; ++i) {
        IsdRecord record;
        record.field[4] = i % 3 == 0 ? "" : "DL1ABC";
        tools::PlaceRecord(file, file.size() + 99, record);
    }
    WriteBytes(dir.File("log.isd"), file);
    testing::RecordingFrontEnd frontEnd;
    run::RecoveryRun(Request(dir, run::AdifForm::AsItWas, true), frontEnd);
    const AdifParts whole = PartsOf(ReadBytes(dir.File("log.adi")));
    const AdifParts wholeApart = PartsOf(ReadBytes(dir.File("log-suspect.adi")));

    for (const bool beforeTheFirstLine : {false, true}) {
        SCOPED_TRACE(beforeTheFirstLine ? "before the first line" : "part-way");
        const std::string earlier = adif::HeaderText() + "<CALL:3>OLD <EOR>\r\n";
        WriteBytes(dir.File("log.adi"), Bytes(earlier.begin(), earlier.end()));
        WriteBytes(dir.File("log-suspect.adi"), Bytes(earlier.begin(), earlier.end()));
        auto watch = std::make_unique<platform::StopRequestWatch>();
        testing::RecordingFrontEnd stopping;
        if (beforeTheFirstLine) stopping.onMaximum = [](std::int64_t) { platform::RequestStop(); };
        // As the third block is read: the lines of the first have gone to
        // both files.
        else
            stopping.onProgress = [](std::int64_t position) {
                if (position >= 3 * isd::kBlockSize / run::RunFrontEnd::kProgressUnit) platform::RequestStop();
            };
        const run::RunOutcome outcome = run::RecoveryRun(Request(dir, run::AdifForm::AsItWas, true), stopping);
        watch.reset();
        ASSERT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
        const std::string adif = ReadBytes(dir.File("log.adi"));
        const std::string apart = ReadBytes(dir.File("log-suspect.adi"));
        if (beforeTheFirstLine) {
            EXPECT_EQ(adif, earlier);
            EXPECT_EQ(apart, earlier);
            continue;
        }
        const AdifParts stopped = PartsOf(adif);
        const AdifParts stoppedApart = PartsOf(apart);
        EXPECT_GT(stopped.lines.size(), 0u);
        EXPECT_GT(stoppedApart.lines.size(), 0u);
        EXPECT_LT(stopped.lines.size() + stoppedApart.lines.size(), whole.lines.size() + wholeApart.lines.size());
        EXPECT_EQ(stopped.lines,
                  std::vector<std::string>(whole.lines.begin(),
                                           whole.lines.begin() + static_cast<std::ptrdiff_t>(stopped.lines.size())));
        EXPECT_EQ(stoppedApart.lines,
                  std::vector<std::string>(
                      wholeApart.lines.begin(),
                      wholeApart.lines.begin() + static_cast<std::ptrdiff_t>(stoppedApart.lines.size())));
        EXPECT_EQ(outcome.qsoCount, static_cast<std::int64_t>(stopped.lines.size()));
        EXPECT_EQ(outcome.suspect.Lines(), static_cast<std::int64_t>(stoppedApart.lines.size()));
        EXPECT_EQ(ReportRows(ReadBytes(dir.File("log-report.csv"))).size(),
                  stopped.lines.size() + stoppedApart.lines.size());
    }
}

}  // namespace
}  // namespace tolvane
