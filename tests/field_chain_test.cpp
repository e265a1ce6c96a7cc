// The field chain on one record wherever it lies: in its block, or across
// two blocks and reassembled; the limits, ADDRESS's length rule, the comment
// exception, and the handlings.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "convert/field_chain.h"
#include "support/memory_io.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using isd::RecordEnd;
using tools::IsdRecord;

struct ChainRun {
    RecordEnd end;
    isd::RecordReport report;
    std::string line;  // "" when nothing was written
};

// Runs the chain over the record with its marker at position 6 of an area
// that has `zerosAfter` zero bytes after it in memory.
ChainRun RunChainOver(const IsdRecord& record, int zerosAfter) {
    auto bytes = tools::EncodeRecord(record);
    bytes.resize(bytes.size() + 16, 0);
    const int size = static_cast<int>(bytes.size());
    bytes.resize(bytes.size() + static_cast<std::size_t>(zerosAfter), 0);
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    const isd::ByteArea area(bytes.data(), size, zerosAfter);
    const auto report = chain.Decode({area, 6, bytes[4], 0});
    EXPECT_EQ(static_cast<std::size_t>(output.qsoCount), sink.lines.size());
    return {report.end, report, sink.lines.empty() ? "" : sink.lines.back()};
}

// Runs the chain over the record twice: with every read checked against the
// area, and with the record's bytes taken straight from memory, as for a
// record the scanner hands over (zeros after its area). Both must agree.
ChainRun RunChain(const IsdRecord& record) {
    const ChainRun checked = RunChainOver(record, 0);
    const ChainRun direct = RunChainOver(record, isd::kZerosAfterArea);
    EXPECT_EQ(direct.line, checked.line);
    EXPECT_EQ(direct.end, checked.end);
    EXPECT_EQ(direct.report.lengthWordAt, checked.report.lengthWordAt);
    EXPECT_EQ(direct.report.place, checked.report.place);
    return checked;
}

// The lines a scan over `log` writes.
std::vector<std::string> ScannedLines(std::vector<std::uint8_t> log) {
    testing::MemorySource source(std::move(log));
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, chain, nullptr);
    return sink.lines;
}

// The record alone, its first byte at `at` of a log of zeros: from 0 it lies
// in its block; from near the block's end it runs into the next and is
// reassembled.
std::vector<std::string> LinesOfRecordAt(const IsdRecord& record, std::size_t at) {
    std::vector<std::uint8_t> log(at, 0);
    const auto bytes = tools::EncodeRecord(record);
    log.insert(log.end(), bytes.begin(), bytes.end());
    log.resize(log.size() + 16, 0);
    return ScannedLines(std::move(log));
}

const std::string kHead = "<QSO_DATE:8>20061010 <TIME_ON:6>120000";
std::string Line(const std::string& fields) { return kHead + fields + " <EOR>\r\n"; }

// A record with `text` behind the length word at `place`, the word as given
// or, by default, the text's length.
IsdRecord WithField(int place, const std::string& text,
                    std::optional<std::pair<std::uint8_t, std::uint8_t>> word = std::nullopt) {
    IsdRecord record;
    record.field[place] = text;
    record.rawLength[place] = word;
    return record;
}

// The QSL statuses of places 57 to 60.
IsdRecord WithQslStatuses() {
    IsdRecord record;
    record.field[57] = "Y";
    record.field[58] = "R";
    record.field[59] = "Y";
    record.field[60] = "V";
    return record;
}

// COMMENT's word 0x20 0x00 with no text behind it: the byte two after the
// word is the high byte of field 7's word.
IsdRecord WithLoneBlankCommentBeforeField7() {
    IsdRecord record = WithField(6, "", {{0x20, 0x00}});
    record.field[7] = "EU";
    return record;
}

struct Read {
    RecordEnd end;
    std::string line;
};

// A record cut short at its first field: its line holds the date and time alone.
Read CutAtOnce() { return {RecordEnd::CutShort, Line("")}; }

// Each record read by the chain, then scanned where it lies in its block and
// where it runs across a block's end: the same line every time.
TEST(FieldChain, OneRecordOneLineWhereverItLies) {
    const std::string x150(150, 'x');
    const std::string x200(200, 'x');
    const std::string a300(300, 'a');
    // Behind a word 0x20 0x00: 32 bytes if the word reads 32; if it reads 0,
    // "AB" is the next field's word, over any limit.
    const std::string ab32 = "AB" + std::string(30, 'c');
    const struct {
        IsdRecord record;
        Read read;
        const char* why;
    } cases[] = {
        {WithField(1, x150), {RecordEnd::Complete, Line(" <ADDRESS:150>" + x150)}, "ADDRESS's limit is 300"},
        {WithField(1, a300, {{0x2C, 0x01}}),
         {RecordEnd::Complete, Line(" <ADDRESS:300>" + a300)},
         "a limit is inclusive"},
        {WithField(1, a300, {{0x2D, 0x01}}), CutAtOnce(),
         "301 is over it; damage in field 1 leaves the date and time alone"},
        {WithField(6, x200), {RecordEnd::Complete, Line(" <COMMENT:200>" + x200)}, "COMMENT's limit is 200"},
        {WithField(6, x200 + "x"), {RecordEnd::CutShort, Line("")}, "a COMMENT of 201 is over it"},
        {WithField(20, x200), {RecordEnd::Complete, Line(" <NOTES:200>" + x200)}, "NOTES's limit is 200"},
        {WithField(20, x200 + "x"), {RecordEnd::CutShort, Line("")}, "a NOTES of 201 is over it"},
        {WithField(19, x150), {RecordEnd::CutShort, Line("")}, "every other place's limit is 100"},
        {WithQslStatuses(),
         {RecordEnd::Complete, Line(" <eQSL_QSL_SENT:1>Y <eQSL_QSL_RCVD:1>R <LOTW_QSL_SENT:1>Y <LOTW_QSL_RCVD:1>V")},
         "places 57 to 60 take their ADIF tags"},
        {WithField(1, ab32, {{0x20, 0x00}}),
         {RecordEnd::Complete, Line(" <ADDRESS:32>" + ab32)},
         "ADDRESS's word 0x20 0x00 is 32 under the paired-space rule"},
        {WithField(1, "", {{0x20, 0x20}}), {RecordEnd::Complete, Line("")}, "and 0x20 0x20 is 0"},
        {WithField(6, ab32, {{0x20, 0x00}}),
         {RecordEnd::Complete, Line(" <COMMENT:32>" + ab32)},
         "the comment exception: the second byte behind the word, B, is above 0x20"},
        {WithLoneBlankCommentBeforeField7(),
         {RecordEnd::Complete, Line(" <CONT:2>EU")},
         "the second byte behind the word is 0: the exception is not met"},
        {WithField(4, ab32, {{0x20, 0x00}}), CutAtOnce(),
         "every other place reads space-as-zero: CALL's word 0x20 0x00 is 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto run = RunChain(c.record);
        EXPECT_EQ(run.end, c.read.end);
        EXPECT_EQ(run.line, c.read.line);
        const auto size = tools::EncodeRecord(c.record).size();
        // In its block; its marker on the block's last byte; its header, date
        // and first fields in one block and the rest in the next; its end on
        // the block's last bytes.
        const std::size_t block = isd::kBlockSize;
        for (const std::size_t at : {std::size_t{0}, block - 6, block - 200, block - size, block - size + 1}) {
            SCOPED_TRACE("first byte at " + std::to_string(at));
            EXPECT_EQ(LinesOfRecordAt(c.record, at), std::vector<std::string>{c.read.line});
        }
    }
}

TEST(FieldChain, HandlingsAndOmissions) {
    IsdRecord record;
    record.field[19] = "     ";     // NAME of blanks: count 0
    record.field[12] = "000";       // FREQ of zeros: count 0
    record.field[27] = " N ";       // QSL_RCVD "N": not written
    record.field[28] = "n";         // QSL_SENT "n": written
    record.field[41] = "39000.75";  // TIME_OFF: the time of day only
    record.field[44] = "00042";     // QSO number without zeros
    record.field[45] = "hidden";    // skipped places never appear
    record.field[49] = "hidden too";
    record.field[5] = "   ";  // county of blanks: STATE with count 0
    record.field[62] = "20M";
    EXPECT_EQ(RunChain(record).line, Line(" <APP_LOGGER32_CNTY:0> <STATE:0> <FREQ:0> <NAME:0> <QSL_SENT:1>n"
                                          " <TIME_OFF:6>180000 <APP_LOGGER32_QSO_NUMBER:2>42 <BAND_RX:3>20M"));
}

TEST(FieldChain, TimeOffThatIsNoNumberIsLeftOut) {
    const struct {
        std::string text;
        std::string written;
        const char* why;
    } cases[] = {
        {" -0.75\r\n", " <TIME_OFF:6>180000", "trimmed first; a negative value keeps its fraction's time"},
        {"0.75", " <TIME_OFF:6>180000", ""},
        {"   ", "", "blanks only under a non-zero length"},
        {"12:34", "", "not a number"},
        {"abc", "", ""},
        {"1E400", "", "overflow"},
        {"4294967296", "", "too many days"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        IsdRecord record;
        record.field[41] = c.text;
        record.field[42] = "100";
        const auto run = RunChain(record);
        EXPECT_EQ(run.end, RecordEnd::Complete);
        EXPECT_EQ(run.line, Line(c.written + " <TX_PWR:3>100"));
    }
}

// A date text or TIME_OFF that is not a number with the run's decimal symbol
// is read with the other; only one that reads with neither is dropped (the
// date) or left out (TIME_OFF). A text that holds neither symbol reads alike
// with both and counts for neither.
TEST(FieldChain, TextsThatDoNotReadWithTheRunsSymbolAreReadWithTheOther) {
    const struct {
        char symbol;
        std::string dateText, timeOff;
        std::string line;  // "" when the record is dropped
        bool dateWithOther, timeOffWithOther;
        const char* why;
    } cases[] = {
        {'.', "39000,5", "0,75", Line(" <TIME_OFF:6>180000"), true, true, ""},
        {',', "39000.5", "0.75", Line(" <TIME_OFF:6>180000"), true, true, ""},
        {',', "39000,5", " 0.75\r\n", Line(" <TIME_OFF:6>180000"), false, true, "TIME_OFF trimmed first"},
        {'.', "39000.5", "0,75", Line(" <TIME_OFF:6>180000"), false, true, ""},
        {'.', "39000", "12", "<QSO_DATE:8>20061010 <TIME_ON:6>000000 <TIME_OFF:6>000000 <EOR>\r\n", false, false,
         "neither symbol: read alike with both, counted for neither"},
        {'.', ",", "", "<QSO_DATE:8>18991230 <TIME_ON:6>000000 <EOR>\r\n", true, false, "the other symbol alone is 0"},
        {'.', "39000.5", "1,5E400", Line(""), false, false, "too large with the other symbol: left out"},
        {'.', "39000.5", "12:34", Line(""), false, false, "a number with neither: left out"},
        {'.', "39,000.5", "0.75", "", false, false, "a number with neither: dropped"},
        {',', "1.5E400", "", "", false, false, "too large with the other symbol: dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("[") + c.dateText + "] [" + c.timeOff + "] with \"" + c.symbol + "\" " + c.why);
        IsdRecord record;
        record.dateText = c.dateText;
        record.field[41] = c.timeOff;
        const auto bytes = tools::EncodeRecord(record);
        testing::MemorySink sink;
        adif::AdifOutput output(sink);
        convert::FieldChain chain(c.symbol, output);
        const isd::ByteArea area(bytes.data(), static_cast<int>(bytes.size()));
        const auto report = chain.Decode({area, 6, bytes[4], 0});
        EXPECT_EQ(report.end, c.line.empty() ? RecordEnd::Dropped : RecordEnd::Complete);
        EXPECT_EQ(sink.lines.empty() ? "" : sink.lines[0], c.line);
        const convert::RecordDetail& detail = chain.LastRecord();
        if (!c.line.empty()) {
            EXPECT_EQ(detail.timeOffWithOtherSymbol, c.timeOffWithOther);
        }
        EXPECT_EQ(detail.dateWithOtherSymbol, c.dateWithOther);
        EXPECT_EQ(detail.otherSymbol, c.symbol == '.' ? ',' : '.');
        EXPECT_EQ(chain.ReadWithOtherSymbol().dateTexts, c.dateWithOther ? 1 : 0);
        EXPECT_EQ(chain.ReadWithOtherSymbol().timeOffTexts, c.timeOffWithOther ? 1 : 0);
    }
}

TEST(FieldChain, WhereTheChainStopsAndScanningResumes) {
    IsdRecord record;
    const auto complete = RunChain(record);
    const std::int64_t field62Word = 6 + tools::RecordBodySize(record) - 2;
    EXPECT_EQ(complete.report.lengthWordAt, field62Word) << "on field 62's length word";
    EXPECT_EQ(complete.report.place, 62);
    EXPECT_EQ(isd::ResumeAfterInPlace(6, complete.report), field62Word + 2) << "where field 62's text begins";

    IsdRecord failed;
    failed.dateText = "x";
    const auto dropped = RunChain(failed);
    EXPECT_EQ(dropped.end, RecordEnd::Dropped);
    EXPECT_EQ(isd::ResumeAfterInPlace(6, dropped.report), 7) << "the byte after the marker";
    EXPECT_EQ(dropped.line, "");
}

TEST(FieldChain, DataBytesAreWrittenRawAndCounted) {
    IsdRecord record;
    record.field[30] = std::string("a<b>c\r\nd\x1A\0e", 11);  // QTH
    EXPECT_EQ(RunChain(record).line, Line(" <QTH:11>" + record.field[30]));
}

// A QSL flag is left out when its trimmed text is exactly "N", on every
// place that holds one; any other text is written as it stands.
TEST(FieldChain, AQslFlagOfNoIsLeftOut) {
    const struct {
        std::string text;
        bool written;
        const char* why;
    } cases[] = {
        {"N", false, ""},
        {" N ", false, "trimmed before the test"},
        {"n", true, "case matters"},
        {"NO", true, "the text as a whole, not its first letter"},
        {"No", true, ""},
        {"Y", true, ""},
        {"   ", true, "blanks alone are no flag: written with count 0"},
    };
    const struct {
        int place;
        const char* tag;
    } places[] = {{27, "QSL_RCVD"}, {28, "QSL_SENT"}, {46, "APP_LOGGER32_QSL"}, {60, "LOTW_QSL_RCVD"}};
    for (const auto& where : places) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(where.tag) + " [" + c.text + "] " + c.why);
            const std::string trimmed = c.text == " N " ? "N" : c.text == "   " ? "" : c.text;
            const std::string field =
                std::string(" <") + where.tag + ":" + std::to_string(trimmed.size()) + ">" + trimmed;
            EXPECT_EQ(RunChain(WithField(where.place, c.text)).line, Line(c.written ? field : ""));
        }
    }
}

}  // namespace
}  // namespace tolvane
