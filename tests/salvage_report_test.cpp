// The salvage report of a whole run: a row for every record start, where it
// stands in the log and what became of it. The names a report may not have
// are refused with the run's other refusals (tests/whole_run_test.cpp).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run/recovery_run.h"
#include "run/report_text.h"
#include "run/run_summary.h"
#include "run/salvage_report.h"
#include "support/laid_log.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;
using tools::IsdRecord;

// A complete record, one cut short in place, one dropped for its date and
// one cut short across the first two blocks, at known offsets.
Bytes HandLaidLog() {
    Bytes file(4096, 0);
    IsdRecord complete;
    complete.field[4] = "DL1ABC";
    tools::PlaceRecord(file, 99, complete);

    IsdRecord cutInPlace;
    cutInPlace.field[4] = "K2XYZ";
    cutInPlace.rawLength[9] = {{0x00, 0x21}};  // CQZ: 8448
    tools::PlaceRecord(file, 999, cutInPlace);

    IsdRecord dropped;
    dropped.dateText = "39,000.5";  // a number with neither symbol
    tools::PlaceRecord(file, 1499, dropped);

    IsdRecord straddled;
    straddled.field[4] = "AB,C\"D\xD6";
    straddled.field[19] = std::string(150, 'n');  // NAME: 100 at most
    tools::PlaceRecord(file, 1999, straddled);
    return file;
}

const std::string kReportOfHandLaidLog =
    "offset,outcome,adif_line,qso_date,time_on,call,field,detail\r\n"
    "99,complete,4,20061010,120000,DL1ABC,,\r\n"
    "999,cut short,5,20061010,120000,K2XYZ,9,length 8448 is over the limit of 100\r\n"
    "1499,dropped,,,,,,\"the date text is not a number: 39,000.5\"\r\n"
    "1999,cut short,6,20061010,120000,\"AB,C\"\"D\\xD6\",19,length 150 is over the limit of 100; suspect: the CALL "
    "is not shaped like a call sign: AB\\x2CC\\x22D\\xD6\r\n";

run::RunRequest Request(const TempDir& dir, const std::string& report) {
    run::RunRequest request;
    request.sourceName = dir.File("log.isd");
    request.outputName = dir.File("log.adi");
    request.reportName = report;
    request.namedDecimalSymbol = '.';
    return request;
}

TEST(SalvageReport, RowsOfAHandLaidLog) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), HandLaidLog());
    testing::RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun(Request(dir, dir.File("report.csv")), frontEnd);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.qsoCount, 3);
    EXPECT_EQ(ReadBytes(dir.File("report.csv")), kReportOfHandLaidLog);

    // The ADIF file is the same, byte for byte, without a report.
    const std::string withReport = ReadBytes(dir.File("log.adi"));
    run::RecoveryRun(Request(dir, ""), frontEnd);
    EXPECT_EQ(ReadBytes(dir.File("log.adi")), withReport);
}

// Lines that may be no QSOs: counted by the carve's rules and for control
// bytes in a value, marked in the report with why, and written all the same.
TEST(SalvageReport, SuspectLinesOfAHandLaidLogAreCountedAndMarked) {
    struct SuspectCase {
        std::string dateText;
        std::string call;
        std::string notes;  // NOTES (place 20)
        std::string detail;
        const char* why;
    };
    const SuspectCase cases[] = {
        {"39000.5", "DL1ABC", "", "", "a QSO"},
        {"39000.5", "", "", "suspect: the line has no CALL", ""},
        {"39000.5", "QQQ", "", "suspect: the CALL is not shaped like a call sign: QQQ", "no digit"},
        {"1.5", "DL1ABC", "", "suspect: the date lies outside 1930-01-01 to 2099-12-31: 18991231", "1899"},
        {"39000.5", "DL1ABC",
         std::string("ab\x01"
                     "c",
                     4),
         "suspect: a value holds a control byte: ab\\x01c", ""},
        {"39000.5", "DL1ABC", std::string("a\0b", 3), "suspect: a value holds a control byte: a\\x00b",
         "a zero byte too"},
        {"39000.5", "DL1ABC", "line one\r\nline two", "", "CR and LF are no control bytes here"},
    };
    TempDir dir;
    WriteBytes(dir.File("log.isd"), testing::LogOfDatesCallsAndNotes(cases));
    testing::RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun(Request(dir, dir.File("r.csv")), frontEnd);

    EXPECT_EQ(outcome.qsoCount, 7) << "every line is written all the same";
    EXPECT_EQ(outcome.suspect.noQso, 3);
    EXPECT_EQ(outcome.suspect.controlByte, 2);
    std::istringstream rows(ReadBytes(dir.File("r.csv")));
    std::string row;
    std::getline(rows, row);  // the header
    for (const SuspectCase& c : cases) {
        SCOPED_TRACE(c.why);
        ASSERT_TRUE(std::getline(rows, row));
        if (!row.empty() && row.back() == '\r') row.pop_back();
        EXPECT_EQ(row.substr(row.rfind(',') + 1), c.detail) << row;
    }
    const run::NoteWords words{"log.isd", "r.csv", "", false, true};
    EXPECT_EQ(run::RunNotes(outcome, words),
              std::vector<std::string>{"5 of the 7 QSO lines look suspect: 3 have no call sign shaped like one or a "
                                       "date outside 1930-2099 (a carve leaves such lines out) and 2 hold a control "
                                       "byte in a value; the report r.csv marks each with the reason."});
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST(SalvageReport, DroppedDatesSayWhy) {
    const struct {
        std::string dateText;
        std::string detail;
    } cases[] = {
        {"", "the date text is empty"},
        {"1E400", "the date text is too large for a date: 1E400"},
        {"1E4999", "the date text is too large for a number: 1E4999"},
        {"99999999", "the date text gives a day beyond the calendar: 99999999"},
        {std::string("x\0\x7F", 3), "the date text is not a number: x\\x00\\x7F"},
        {std::string(50, '7') + "x", "the date text is not a number: " + std::string(32, '7') + "..."},
        // A row shows at most 32 bytes of a text, so that a file of false
        // record starts does not give a report many times its size.
        {std::string(254, '\x01'), "the date text is not a number: " + Repeated("\\x01", 32) + "..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.detail);
        TempDir dir;
        Bytes file(200, 0);
        IsdRecord record;
        record.dateText = c.dateText;
        tools::PlaceRecord(file, 9, record);
        WriteBytes(dir.File("log.isd"), file);
        testing::RecordingFrontEnd frontEnd;
        run::RecoveryRun(Request(dir, dir.File("r.csv")), frontEnd);
        const std::string report = ReadBytes(dir.File("r.csv"));
        EXPECT_NE(report.find("9,dropped,,,,,," + c.detail + "\r\n"), std::string::npos) << report;
    }
}

// A date text or TIME_OFF that did not read with the run's symbol and was
// read with the other: the row's detail says so, after what else it says.
TEST(SalvageReport, TextsReadWithTheOtherSymbolAreSaid) {
    const struct {
        char symbol;
        std::string dateText, timeOff;
        bool cutShort;
        std::string row;
    } cases[] = {
        {'.', "39000,5", "", false, "complete,4,20061010,120000,DL1ABC,,date text read with the decimal comma"},
        {'.', "39000.5", "0,75", false, "complete,4,20061010,120000,DL1ABC,,TIME_OFF read with the decimal comma"},
        {',', "39000.5", "0.75", false,
         "complete,4,20061010,120000,DL1ABC,,date text and TIME_OFF read with the decimal point"},
        {',', "39000,5", "0,75", false, "complete,4,20061010,120000,DL1ABC,,"},
        {'.', "39000", "0", false, "complete,4,20061010,000000,DL1ABC,,"},
        {'.', "39000,5", "0.75", true,
         "cut short,4,20061010,120000,DL1ABC,42,length 8448 is over the limit of 100; date text read with the decimal "
         "comma"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        TempDir dir;
        Bytes file(600, 0);
        IsdRecord record;
        record.dateText = c.dateText;
        record.field[4] = "DL1ABC";  // a QSO: no suspect line
        record.field[41] = c.timeOff;
        if (c.cutShort) record.rawLength[42] = {{0x00, 0x21}};  // TX_PWR: 8448
        tools::PlaceRecord(file, 9, record);
        WriteBytes(dir.File("log.isd"), file);
        run::RunRequest request = Request(dir, dir.File("r.csv"));
        request.namedDecimalSymbol = c.symbol;
        testing::RecordingFrontEnd frontEnd;
        run::RecoveryRun(request, frontEnd);
        EXPECT_EQ(ReadBytes(dir.File("r.csv")), std::string(run::kReportHeader) + "\r\n9," + c.row + "\r\n");
    }
}

// A report cell read back as README says: its quotes taken off and
// undoubled, the first single quote of a cell that begins with one dropped,
// then "\\\\" a backslash and "\\xHH" the byte HH.
std::string ReadCellBack(std::string cell) {
    if (cell.size() >= 2 && cell.front() == '"') {
        std::string unquoted;
        for (std::size_t i = 1; i + 1 < cell.size(); ++i) {
            unquoted.push_back(cell[i]);
            if (cell[i] == '"') ++i;
        }
        cell = unquoted;
    }
    if (!cell.empty() && cell.front() == '\'') cell.erase(0, 1);
    std::string value;
    for (std::size_t i = 0; i < cell.size(); ++i) {
        if (cell[i] != '\\') {
            value.push_back(cell[i]);
        } else if (cell[i + 1] == '\\') {
            value.push_back('\\');
            ++i;
        } else {
            value.push_back(static_cast<char>(std::stoi(cell.substr(i + 2, 2), nullptr, 16)));
            i += 3;
        }
    }
    return value;
}

// A spreadsheet runs a cell that begins like a formula: such a CALL is
// written after a single quote, quoted, and every cell reads back as the
// value it was.
TEST(SalvageReport, CallsThatLookLikeFormulasAreWrittenAsText) {
    const struct {
        std::string call;
        std::string cell;
        const char* why;
    } cases[] = {
        {"=HYPERLINK(\"http://x.example/\",\"Click\")", "\"'=HYPERLINK(\"\"http://x.example/\"\",\"\"Click\"\")\"", ""},
        {"=cmd|' /C calc'!A0", "\"'=cmd|' /C calc'!A0\"", ""},
        {"+1+1", "\"'+1+1\"", ""},
        {"-2+3", "\"'-2+3\"", ""},
        {"@SUM(1+1)", "\"'@SUM(1+1)\"", ""},
        {"'DL1ABC", "\"''DL1ABC\"", "a cell that begins with the guard gets it too, so it reads back"},
        {"DL=1", "DL=1", "only the first character counts"},
        {"\\x41", "\\\\x41", "a backslash of the log is told from an escaped byte"},
        {"\xE9=", "\\xE9=", "an escaped byte begins the cell with its backslash: no formula"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        TempDir dir;
        Bytes file(600, 0);
        IsdRecord record;
        record.field[4] = c.call;
        tools::PlaceRecord(file, 9, record);
        WriteBytes(dir.File("log.isd"), file);
        testing::RecordingFrontEnd frontEnd;
        run::RecoveryRun(Request(dir, dir.File("r.csv")), frontEnd);
        // The row's call column; the detail after it says the CALL is suspect.
        const std::string rowStart =
            std::string(run::kReportHeader) + "\r\n9,complete,4,20061010,120000," + c.cell + ",,";
        EXPECT_EQ(ReadBytes(dir.File("r.csv")).substr(0, rowStart.size()), rowStart) << c.why;
        EXPECT_EQ(ReadCellBack(c.cell), c.call);
    }
}

TEST(SalvageReport, LineBreaksAsAnEditorCountsThem) {
    const struct {
        std::string text;
        std::int64_t breaks;
    } cases[] = {
        {"", 0},   {"no break", 0}, {"a\nb", 1}, {"a\r\nb", 1}, {"a\rb", 1},
        {"\r", 1}, {"\r\r\n", 2},   {"\n\r", 2}, {"\n\n\n", 3},
    };
    for (const auto& c : cases) EXPECT_EQ(run::LineBreaksIn(c.text), c.breaks) << "[" << c.text << "]";
}

// adif_line is the line an editor shows: line breaks inside earlier values
// (LF, CR LF, a lone CR) count as the editor counts them.
TEST(SalvageReport, AdifLinesCountTheLineBreaksInsideValues) {
    TempDir dir;
    Bytes file(3000, 0);
    IsdRecord withBreaks;
    withBreaks.field[4] = "DL1ABC";
    withBreaks.field[20] = "one\ntwo\r\nthree\rfour";  // NOTES: three breaks
    tools::PlaceRecord(file, 99, withBreaks);
    IsdRecord plain;
    plain.field[4] = "K2XYZ";
    tools::PlaceRecord(file, 999, plain);
    IsdRecord emptyLine;
    emptyLine.field[4] = "W1AW";
    emptyLine.field[20] = "x\n\ny";  // two breaks: an empty line between
    tools::PlaceRecord(file, 1499, emptyLine);
    tools::PlaceRecord(file, 1999, plain);
    WriteBytes(dir.File("log.isd"), file);
    testing::RecordingFrontEnd frontEnd;
    run::RecoveryRun(Request(dir, dir.File("r.csv")), frontEnd);
    EXPECT_EQ(ReadBytes(dir.File("r.csv")),
              "offset,outcome,adif_line,qso_date,time_on,call,field,detail\r\n"
              "99,complete,4,20061010,120000,DL1ABC,,\r\n"
              "999,complete,8,20061010,120000,K2XYZ,,\r\n"
              "1499,complete,9,20061010,120000,W1AW,,\r\n"
              "1999,complete,12,20061010,120000,K2XYZ,,\r\n");
    // The same lines found in the ADIF file by counting as an editor does.
    const std::string adif = ReadBytes(dir.File("log.adi"));
    std::vector<std::size_t> lineStarts = {0};
    for (std::size_t i = 0; i < adif.size(); ++i) {
        const bool lineBreak = adif[i] == '\n' || (adif[i] == '\r' && (i + 1 == adif.size() || adif[i + 1] != '\n'));
        if (lineBreak) lineStarts.push_back(i + 1);
    }
    lineStarts.push_back(adif.size());
    for (const auto& [line, call] : {std::pair{4, "DL1ABC"}, {8, "K2XYZ"}, {9, "W1AW"}, {12, "K2XYZ"}}) {
        const auto index = static_cast<std::size_t>(line - 1);
        ASSERT_LT(index + 1, lineStarts.size()) << line;
        const std::string text = adif.substr(lineStarts[index], lineStarts[index + 1] - lineStarts[index]);
        const std::string callField = "<CALL:" + std::to_string(std::string(call).size()) + ">" + call + " ";
        EXPECT_EQ(text.rfind("<QSO_DATE:8>", 0), 0u) << line << ": " << text;
        EXPECT_NE(text.find(callField), std::string::npos) << line << " holds " << call << ": " << text;
    }
}

TEST(SalvageReport, AReportThatCannotBeCreatedTouchesNothing) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), HandLaidLog());
    testing::RecordingFrontEnd frontEnd;
    try {
        run::RecoveryRun(Request(dir, dir.File("no-folder/r.csv")), frontEnd);
        FAIL() << "the run went on";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "Invalid filename");
        EXPECT_EQ(error.Path(), dir.File("no-folder/r.csv"));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.File("log.adi")));
}

}  // namespace
}  // namespace tolvane
