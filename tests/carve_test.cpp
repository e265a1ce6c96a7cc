// The carve: the same recovery from large pieces, the rule against foreign
// bytes, each QSO once, and the report's rows of copies and rejections.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "isd/piece_blocks.h"
#include "run/carve_lines.h"
#include "run/log_map_svg.h"
#include "run/recovery_run.h"
#include "run/run_summary.h"
#include "support/judged_lines.h"
#include "support/memory_io.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using testing::MemorySink;
using testing::MemorySource;

// What one scan gives: the lines that reached the sink, in the order written, and the scanner's
// own counts, so two runs can be compared on both.
struct Salvage {
    std::vector<std::string> lines;
    isd::SalvageCounts counts;
};

// Wires the whole path by hand: the scanner drives the chain, the chain fills the output's line,
// and the output writes to a sink in memory. The source is used up, so a second run needs a new
// one over the same bytes.
Salvage SalvageThrough(isd::BlockSource& source) {
    MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, chain, nullptr);
    return {sink.lines, state->counts};
}

// A carve reads in pieces; the scanner must still see the blocks a read of
// the file a block at a time gives, straddled records and a short last
// block included, whatever the size of a piece.
TEST(BlocksFromPieces, GiveTheLinesOfBlockReads) {
    for (const auto kind : {tools::LogKind::Realistic, tools::LogKind::Damaged, tools::LogKind::Noise}) {
        tools::LogOptions options;
        options.kind = kind;
        options.seed = 27;
        options.targetBytes = 300 * 1024 + 777;  // a short last block
        const std::vector<std::uint8_t> log = tools::GenerateLog(options);
        MemorySource blocks(log);
        const Salvage expected = SalvageThrough(blocks);
        // Without this, two empty results would compare equal and the loop below would prove
        // nothing. It holds for the noise log too.
        ASSERT_GT(expected.lines.size(), 0U);
        // From one byte a piece up to the default size. 2047 and 2048 lie on either side of a
        // power of two, and 5000 is no multiple of 2048 (two of them and 904 over), so the ends of
        // pieces and blocks drift apart.
        for (const int pieceSize : {1, 2047, 2048, 5000, 64 * 1024, isd::BlocksFromPieces::kPieceSize}) {
            SCOPED_TRACE("piece size " + std::to_string(pieceSize) + ", log kind " +
                         std::to_string(static_cast<int>(kind)));
            MemorySource pieces(log);
            isd::BlocksFromPieces source(pieces, pieceSize);
            const Salvage got = SalvageThrough(source);
            EXPECT_EQ(got.lines, expected.lines);
            EXPECT_EQ(got.counts.dropped, expected.counts.dropped);
        }
    }
}

// The date's count is fixed at 8, so a date passed here must have eight characters. The fields
// come ready made, each with its leading blank and its own count, which lets a case give a count
// that does not fit its value.
std::string Line(const std::string& date, const std::string& fields) {
    return "<QSO_DATE:8>" + date + " <TIME_ON:6>120000" + fields + " <EOR>\r\n";
}

TEST(CarveRule, DateAndCallSign) {
    struct RuleCase {
        std::string line;
        std::string words;  // empty: a QSO
        std::string bytes;
        const char* why;
    };
    const std::string shape = "the CALL is not shaped like a call sign: ";
    const std::string outside = "the date lies outside 1930-01-01 to 2099-12-31: ";
    const RuleCase cases[] = {
        {Line("19300101", " <CALL:6>DL1ABC"), "", "", "the first day"},
        {Line("20991231", " <CALL:6>DL1ABC"), "", "", "the last day"},
        {Line("19291231", " <CALL:6>DL1ABC"), outside, "19291231", "the day before"},
        {Line("21000101", " <CALL:6>DL1ABC"), outside, "21000101", "the day after"},
        {Line("18991230", ""), outside, "18991230", "what foreign bytes give: day zero, no fields"},
        {Line("20061010", " <BAND:3>20M"), "the line has no CALL", "", "no CALL field"},
        {Line("20061010", " <CALL:0>"), "the line has no CALL", "", "an empty CALL"},
        {Line("20061010", " <CALL:12>EA8/DL1ABC/P"), "", "", "portable, with prefix and suffix"},
        {Line("20061010", " <CALL:6>4U1ITU <NAME:3>Ann"), "", "", "a digit first"},
        {Line("20061010", " <CALL:6>dl1abc"), "", "", "lower case"},
        {Line("20061010", " <CALL:3>K1A"), "", "", "the shortest"},
        {Line("20061010", " <CALL:2>K1"), shape, "K1", "too short"},
        {Line("20061010", " <CALL:21>DL1ABCDEFGHIJKLMNOPQR"), shape, "DL1ABCDEFGHIJKLMNOPQR", "too long"},
        {Line("20061010", " <CALL:6>DLABCD"), shape, "DLABCD", "no digit"},
        {Line("20061010", " <CALL:6>123456"), shape, "123456", "no letter"},
        {Line("20061010", " <CALL:7>/DL1ABC"), shape, "/DL1ABC", "a slash first"},
        {Line("20061010", " <CALL:7>DL1ABC/"), shape, "DL1ABC/", "a slash last"},
        {Line("20061010", " <CALL:8>EA8//DL1"), shape, "EA8//DL1", "two slashes"},
        {Line("20061010", " <CALL:7>DL1 ABC"), shape, "DL1 ABC", "a blank inside"},
        {Line("20061010", " <CALL:4>DL1\xFE"), shape, "DL1\xFE", "a foreign byte"},
        {Line("20061010", " <ADDRESS:16> <CALL:6>DL1ABC <CALL:2>??"), shape, "??",
         "a value that looks like a field is skipped by its count"},
        {"<QSO_DATE:8>2006", "the line has no date", "", "a count past the line's end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.why) + ": " + c.line);
        const run::Rejection rejection = run::CarveRejection(c.line);
        EXPECT_EQ(rejection.words, c.words);
        EXPECT_EQ(rejection.bytes, c.bytes);
    }
}

TEST(CarveLines, WritesEachLineOnceAndKnowsItsAdifLine) {
    MemorySink file;
    run::CarveLines carve(file);
    struct Step {
        std::string line;
        run::LineFate fate;
        std::int64_t adifLine;
        const char* why;
    };
    const std::string a = Line("20061010", " <CALL:6>DL1ABC");
    const std::string b = Line("20061010", " <CALL:6>DL2ABC");
    const std::string withBreak = Line("20061010", " <CALL:6>DL3ABC <COMMENT:3>a\nb");
    const std::string c = Line("20061011", " <CALL:6>DL1ABC");
    const Step steps[] = {
        {a, run::LineFate::Written, 4, "the first line follows the three header lines"},
        {b, run::LineFate::Written, 5, ""},
        {a, run::LineFate::Copy, 4, "a copy names the line it repeats"},
        {withBreak, run::LineFate::Written, 6, ""},
        {Line("19000101", ""), run::LineFate::Rejected, 0, ""},
        {c, run::LineFate::Written, 8, "the line break inside a value counts, as an editor shows it"},
        {withBreak, run::LineFate::Copy, 6, ""},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.why);
        carve.WriteLine(step.line.data(), step.line.size());
        EXPECT_EQ(carve.Last().fate, step.fate);
        EXPECT_EQ(carve.Last().adifLine, step.adifLine);
    }
    EXPECT_EQ(file.lines, (std::vector<std::string>{a, b, withBreak, c}));
    const run::CarveCounts counts = carve.Counts();
    EXPECT_EQ(counts.written, 4);
    EXPECT_EQ(counts.copies, 2);
    EXPECT_EQ(counts.rejected, 1);
}

// In the strict form the carve counts the lines of the strict file: its six
// header lines, and a line break inside a String gone to a blank.
TEST(CarveLines, InTheStrictFormCountTheStrictFilesLines) {
    MemorySink file;
    convert::StrictLineSink strict(file, convert::kDefaultCodePage);
    run::CarveLines carve(strict);
    carve.FollowStrict(strict);
    const std::string withBreak = Line("20061010", " <CALL:6>DL3ABC <COMMENT:3>a\nb");
    const std::string other = Line("20061010", " <CALL:6>DL2ABC");
    const struct {
        const std::string& line;
        run::LineFate fate;
        std::int64_t adifLine;
    } steps[] = {
        {withBreak, run::LineFate::Written, 7},
        {other, run::LineFate::Written, 8},
        {withBreak, run::LineFate::Copy, 7},
    };
    for (const auto& step : steps) {
        carve.WriteLine(step.line.data(), step.line.size());
        EXPECT_EQ(carve.Last().fate, step.fate);
        EXPECT_EQ(carve.Last().adifLine, step.adifLine);
    }
    ASSERT_EQ(file.lines.size(), 2U);
    EXPECT_NE(file.lines[0].find("<COMMENT:3>a b"), std::string::npos) << file.lines[0];
}

// The table grows many times over; every digest keeps its line.
TEST(LineDigests, KeepEveryLineThroughGrowth) {
    run::LineDigests digests;
    constexpr std::int64_t kLines = 300000;
    for (std::int64_t i = 0; i < kLines; ++i) {
        const std::string text = "line " + std::to_string(i);
        ASSERT_EQ(digests.FindOrAdd(run::LineDigests::Of(text), i + 4), 0);
    }
    for (std::int64_t i = 0; i < kLines; i += 7) {
        const std::string text = "line " + std::to_string(i);
        ASSERT_EQ(digests.FindOrAdd(run::LineDigests::Of(text), 1), i + 4);
    }
    EXPECT_EQ(digests.Count(), kLines);
    EXPECT_LE(digests.MemoryBytes(), static_cast<std::size_t>(kLines) * 20 * 2 * 4 / 3 + 1);
}

// Random bytes, as compressed or encrypted files on a disk are, made as they
// are read: they hold markers with plausible lengths and date texts.
class RandomBytes final : public isd::BlockSource {
public:
    explicit RandomBytes(std::int64_t size) : left_(size) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        // The smaller value is taken in 64 bits and narrowed afterwards, so a size beyond the
        // range of int is not cut. Once nothing is left the count is 0, which ends the reading.
        const int count = static_cast<int>(std::min<std::int64_t>(left_, max));
        for (int i = 0; i < count; i += 8) {
            const std::uint64_t word = random_();
            // The last copy is shortened to stay inside the buffer: a count of 20 is filled by 8,
            // 8 and 4 bytes. The rest of that last word is thrown away, so the bytes depend on the
            // sizes of the reads as well as on the seed.
            std::memcpy(buffer + i, &word, static_cast<std::size_t>(std::min(8, count - i)));
        }
        left_ -= count;
        return count;
    }

private:
    // A fixed seed, so a failure can be repeated with the same bytes.
    std::mt19937_64 random_{256};
    std::int64_t left_;
};

TEST(CarveLines, RandomBytesGiveNoLine) {
    RandomBytes random(std::int64_t{256} * 1024 * 1024);
    isd::BlocksFromPieces source(random);
    MemorySink file;
    run::CarveLines carve(file);
    adif::AdifOutput output(carve);
    convert::FieldChain chain('.', output);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, chain, nullptr);
    EXPECT_EQ(file.lines, std::vector<std::string>{});
    EXPECT_EQ(carve.Counts().rejected, output.qsoCount) << "every line the chain built was rejected";
    std::printf("256 MB of random bytes: %lld record starts, %lld lines rejected\n",
                static_cast<long long>(state->counts.complete + state->counts.cutShort + state->counts.dropped),
                static_cast<long long>(carve.Counts().rejected));
}

// The date text is a count of days with the time as a fraction: 39000.5 comes out as 20061010 at
// 120000, and 0.5 as 18991230. The eight zero bytes at the end keep a record apart from the next
// one in the image.
std::vector<std::uint8_t> Record(const std::string& dateText, const std::string& call) {
    tools::IsdRecord record;
    record.dateText = dateText;
    record.field[4] = call;
    auto bytes = tools::EncodeRecord(record);
    bytes.resize(bytes.size() + 8, 0);
    return bytes;
}

// A record cut short at place 9 by a length word of 8448.
std::vector<std::uint8_t> CutShortRecord(const std::string& call) {
    tools::IsdRecord record;
    record.field[4] = call;
    record.rawLength[9] = std::pair<std::uint8_t, std::uint8_t>{0x00, 0x21};
    auto bytes = tools::EncodeRecord(record);
    bytes.resize(bytes.size() + 8, 0);
    return bytes;
}

TEST(CarveRun, ReportRowsOfCopiesAndRejections) {
    testing::TempDir dir;
    std::vector<std::uint8_t> image;
    for (const auto& record :
         {Record("39000.5", "DL1ABC"), Record("39001.5", "DL2ABC"), Record("39000.5", "DL1ABC"),
          Record("0.5", "DL1ABC"), Record("39000.5", "X"), CutShortRecord("K2XYZ"), CutShortRecord("K2XYZ")})
        image.insert(image.end(), record.begin(), record.end());
    testing::WriteBytes(dir.File("disk.img"), image);
    run::RunRequest request;
    request.sourceName = dir.File("disk.img");
    request.outputName = dir.File("out.adi");
    request.reportName = dir.File("report.csv");
    request.carve = true;
    testing::RecordingFrontEnd frontEnd;
    const run::RunOutcome outcome = run::RecoveryRun(request, frontEnd);
    EXPECT_EQ(outcome.qsoCount, 3);
    EXPECT_EQ(outcome.carve.copies, 2);
    EXPECT_EQ(outcome.counts.cutShort, 2) << "the record starts cut short, the copy's too";
    EXPECT_EQ(outcome.carve.writtenCutShort, 1) << "the lines written cut short";
    EXPECT_EQ(outcome.carve.rejected, 2);
    EXPECT_EQ(run::CarveCountsLine(outcome),
              "2 copies of QSOs already saved were not written again; 2 records were rejected as no QSOs.");
    const std::string report = testing::ReadBytes(dir.File("report.csv"));
    const std::string expected = std::string(run::kReportHeader) +
                                 "\r\n"
                                 "5,complete,4,20061010,120000,DL1ABC,,\r\n"
                                 "158,complete,5,20061011,120000,DL2ABC,,\r\n"
                                 "311,copy,4,20061010,120000,DL1ABC,,\r\n"
                                 "464,rejected,,18991230,120000,DL1ABC,,the date lies outside 1930-01-01 to "
                                 "2099-12-31: 18991230\r\n"
                                 "613,rejected,,20061010,120000,X,,the CALL is not shaped like a call sign: X\r\n"
                                 "761,cut short,6,20061010,120000,K2XYZ,9,length 8448 is over the limit of 100\r\n"
                                 // The copy of a QSO cut short says where it was cut, as its line's row does.
                                 "913,copy,6,20061010,120000,K2XYZ,9,length 8448 is over the limit of 100\r\n"
                                 // Where the QSOs written were found, after the rows of their records.
                                 "0,found log,4,20061010,120000,DL1ABC,,\"bytes 0 to 791, 3 QSOs from 2006-10-10 to "
                                 "2006-10-11\"\r\n";
    EXPECT_EQ(report, expected);
}

// A generated log of about `bytes`, made from `seed`.
std::vector<std::uint8_t> GeneratedLog(std::uint64_t seed, std::int64_t bytes) {
    tools::LogOptions options;
    options.seed = seed;
    options.targetBytes = bytes;
    return tools::GenerateLog(options);
}

std::vector<std::uint8_t> RandomImage(std::size_t size) {
    std::mt19937_64 random(77);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
        if (byte == 0xFE) byte = 0;  // markers come from the records laid in below
    }
    return bytes;
}

void Append(std::vector<std::uint8_t>& image, const std::vector<std::uint8_t>& bytes) {
    image.insert(image.end(), bytes.begin(), bytes.end());
}

// Every "ADIF line N" of a text, each of which must be a line of the file.
std::vector<std::int64_t> AdifLinesNamed(const std::string& text) {
    std::vector<std::int64_t> lines;
    const std::regex named("ADIF line ([0-9]+)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named); it != std::sregex_iterator(); ++it)
        lines.push_back(std::stoll((*it)[1].str()));
    return lines;
}

std::int64_t Count(const std::string& text, const std::string& what) {
    std::int64_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

// What a carve tells of what it found: the bytes around and between the logs
// are the rest of the disk, not losses; each place where QSOs were found is
// told in the notes, the verbose lines, the report and the map; no date of a
// rejected or copied record; every ADIF line named is a line of the file.
TEST(CarveRun, TellsWhereOnTheImageItFoundQsos) {
    const std::vector<std::uint8_t> logA = GeneratedLog(5, 64 * 1024);
    const std::vector<std::uint8_t> logB = GeneratedLog(6, 48 * 1024);
    const std::vector<std::uint8_t> rejected = Record("0.5", "DL1ABC");  // dated 1899-12-30
    struct TellCase {
        std::vector<std::uint8_t> image;
        std::int64_t foundLogs;
        std::int64_t stretches;  // with no readable QSO, inside a found log
        const char* why;
    };
    std::vector<TellCase> cases;
    {
        std::vector<std::uint8_t> image = logA;
        image.resize(image.size() + 2 * 1024 * 1024, 0);
        cases.push_back({image, 1, 0, "a log followed by zeros: nothing after it is missing"});
    }
    {
        std::vector<std::uint8_t> image = RandomImage(1024 * 1024);
        Append(image, rejected);
        Append(image, RandomImage(64 * 1024));
        cases.push_back({image, 0, 0, "foreign bytes and a rejected record: no QSO, no date"});
    }
    {
        std::vector<std::uint8_t> image(4096, 0);
        Append(image, logA);
        Append(image, rejected);
        Append(image, logA);  // a copy: its lines are not written again
        image.resize(image.size() + 1536 * 1024, 0);
        Append(image, logB);
        Append(image, RandomImage(8192));
        cases.push_back({image, 2, 0, "two logs with a gap, a copy and a rejected record after the first"});
    }
    {
        std::vector<std::uint8_t> image = logA;
        image.resize(image.size() + 4096, 0);
        Append(image, logB);
        cases.push_back({image, 2, 0, "a log of older QSOs close behind: another log, not a loss"});
    }
    {
        std::vector<std::uint8_t> image = logA;
        std::fill_n(image.begin() + 20000, 8192, std::uint8_t{0});
        image.resize(image.size() + 65536, 0);
        cases.push_back({image, 1, 1, "a destroyed part inside a log: told as a normal run tells it"});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TempDir dir;
        testing::WriteBytes(dir.File("disk.img"), c.image);
        run::RunRequest request;
        request.sourceName = dir.File("disk.img");
        request.outputName = dir.File("out.adi");
        request.reportName = dir.File("report.csv");
        request.namedDecimalSymbol = '.';
        request.carve = true;
        testing::RecordingFrontEnd frontEnd;
        const run::RunOutcome outcome = run::RecoveryRun(request, frontEnd);
        const std::string adif = testing::ReadBytes(dir.File("out.adi"));
        const std::int64_t fileLines = Count(adif, "\r\n");
        ASSERT_EQ(fileLines, adif::kHeaderLineCount + outcome.qsoCount);

        run::NoteWords words;
        words.sourceName = "disk.img";
        std::string told = run::CompletionText(outcome) + "\n";
        for (const std::string& line : run::SummaryLines(outcome, "named", false)) told += line + "\n";
        for (const std::string& line : run::RunNotes(outcome, words)) told += line + "\n";
        for (const std::string& line : run::LossWarnings(outcome, "disk.img")) told += line + "\n";
        const std::string report = testing::ReadBytes(dir.File("report.csv"));
        const std::string map = run::LogMapSvg(outcome.lost, "disk.img");

        // Without a report the run notes the same (its verbose lines name
        // the ADIF lines), and draws the same map.
        request.reportName.clear();
        request.nameAdifLines = true;
        const run::RunOutcome withoutReport = run::RecoveryRun(request, frontEnd);
        EXPECT_EQ(run::SummaryLines(withoutReport, "named", false), run::SummaryLines(outcome, "named", false));
        EXPECT_EQ(run::RunNotes(withoutReport, words), run::RunNotes(outcome, words));
        EXPECT_EQ(run::LogMapSvg(withoutReport.lost, "disk.img"), map);

        EXPECT_EQ(Count(told, "QSOs found in bytes "), c.foundLogs) << told;
        EXPECT_EQ(Count(report, ",found log,"), c.foundLogs) << report;
        EXPECT_EQ(Count(told, "may be missing"), c.stretches == 0 ? 0 : 2) << "the completion and the warning";
        EXPECT_EQ(Count(told, "no readable QSO in "), c.stretches) << told;
        EXPECT_EQ(Count(report, ",unread,"), c.stretches);
        EXPECT_EQ(Count(told, "1899"), 0) << "no date of the rejected record: " << told;
        EXPECT_EQ(Count(map, "1899"), 0);
        EXPECT_NE(map.find(" " + std::to_string(outcome.qsoCount) + " QSO lines written"), std::string::npos);
        for (const std::int64_t line : AdifLinesNamed(told + map)) {
            EXPECT_GT(line, adif::kHeaderLineCount);
            EXPECT_LE(line, fileLines);
        }
        if (c.foundLogs == 0) {
            EXPECT_EQ(outcome.qsoCount, 0);
            EXPECT_NE(told.find("No QSOs were found on disk.img."), std::string::npos) << told;
            EXPECT_NE(map.find("No QSO was found on the image."), std::string::npos);
        } else {
            EXPECT_NE(told.find("QSOs were found in " +
                                std::string(c.foundLogs == 1 ? "one place" : std::to_string(c.foundLogs) + " places") +
                                " on disk.img: bytes "),
                      std::string::npos)
                << told;
            EXPECT_NE(map.find("Where QSOs were found on the image (" + std::to_string(c.foundLogs) + ")"),
                      std::string::npos);
            // The first place's first line is the file's first QSO; the last
            // place's last line its last.
            EXPECT_NE(told.find("(ADIF line 4) to "), std::string::npos) << told;
            EXPECT_NE(told.find("(ADIF line " + std::to_string(fileLines) + ")\n"), std::string::npos) << told;
        }
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// By the least byte of each step against byte by byte: every control byte
// at every place of lines of each size the steps treat apart, the bytes
// around the range, and random lines.
TEST(SuspectLines, AControlByteIsFoundWhereverItStands) {
    const struct {
        std::string bytes;
        bool holds;
        const char* why;
    } cases[] = {
        {"", false, "nothing"},
        {"<CALL:6>DL1ABC <EOR>\r\n", false, "a line's own CR LF"},
        {"line one\r\nline two and more\rthree\n", false, "CR and LF inside values are no control bytes"},
        {std::string(17, ' ') + '\x1F', true, "0x1F, in the tail"},
        {std::string(16, '\x20'), false, "0x20 is printable"},
        {std::string(16, '\x7F') + std::string(16, '\xFF') + "\x80\xA0", false,
         "DEL and high bytes are not below 0x20"},
        {std::string("abcdefg") + '\0' + "hijklmnop", true, "a zero byte, last of a word"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run::HoldsControlByte(c.bytes), c.holds) << c.why;
        EXPECT_EQ(run::HoldsControlByteByteByByte(c.bytes), c.holds) << c.why;
    }
    // Byte by byte below 16 bytes, steps of 16 below 128, of 128 from then
    // on, the last step overlapping the one before; a line's CR LF after.
    for (const std::size_t size : {std::size_t{9}, std::size_t{27}, std::size_t{130}, std::size_t{300}}) {
        for (const std::string_view end : {"", "\r\n"}) {
            for (int control = 0; control < 0x20; ++control) {
                for (std::size_t at = 0; at < size; ++at) {
                    std::string bytes(size, 'x');
                    bytes[at] = static_cast<char>(control);
                    bytes += end;
                    const bool holds = control != '\r' && control != '\n';
                    EXPECT_EQ(run::HoldsControlByte(bytes), holds) << control << " at " << at << " of " << size;
                }
            }
        }
    }
    std::mt19937 random(7);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes(random() % 400, ' ');
        for (char& c : bytes)  // now and then below 0x20, CR and LF among them
            c = static_cast<char>(random() % 128 == 0 ? random() % 0x20 : 0x20 + random() % 0xE0);
        EXPECT_EQ(run::HoldsControlByte(bytes), run::HoldsControlByteByteByByte(bytes)) << i;
    }
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// The verdicts taken from the chain's notes against those of the lines read
// whole: the same words and bytes for every line, the strict form behind the
// check or not, and the reasons a run's report shows.
TEST(SuspectLines, TheChainsNotesGiveTheVerdictOfTheWholeLine) {
    const std::string noCall = "the line has no CALL";
    const std::string shape = "the CALL is not shaped like a call sign: ";
    const std::string outside = "the date lies outside 1930-01-01 to 2099-12-31: ";
    const std::string control = "a value holds a control byte: ";
    struct VerdictCase {
        std::string dateText;
        std::string call;    // CALL (place 4)
        std::string notes;   // NOTES (place 20)
        bool cutAtDistance;  // the record cut short at place 2, before its CALL
        std::string words;   // empty: not suspect
        std::string bytes;
        const char* why;
    };
    const VerdictCase cases[] = {
        {"39000.5", "DL1ABC", "", false, "", "", "a QSO"},
        {"39000.5", "", "", false, noCall, "", "no CALL"},
        {"39000.5", "   ", "", false, noCall, "", "a CALL trimmed to nothing is written empty"},
        {"39000.5", "\001DL1ABC\037", "", false, "", "", "control bytes at a value's ends are trimmed away"},
        {"39000.5", "DL\0011ABC", "", false, shape, "DL\0011ABC", "a control byte inside the CALL"},
        {"39000.5", "QQQ", "", false, shape, "QQQ", "no digit"},
        {"1.5", "DL1ABC", "", false, outside, "18991231", "1899"},
        {"10959", "DL1ABC", "", false, "", "", "1930-01-01, the first day"},
        {"10958", "DL1ABC", "", false, outside, "19291231", "the day before"},
        {"73050", "DL1ABC", "", false, "", "", "2099-12-31, the last day"},
        {"73051", "DL1ABC", "", false, outside, "21000101", "the day after"},
        {"-693593", "DL1ABC", "", false, outside, "10101", "a year of one digit"},
        {"39000.5", "DL1ABC", "ab\001c", false, control, "ab\001c", ""},
        {"39000.5", "DL1ABC", std::string("a\0b", 3), false, control, std::string("a\0b", 3), "a zero byte"},
        {"39000.5", "DL1ABC", "x\x1F", false, "", "", "at the end of a value: trimmed"},
        {"39000.5", "DL1ABC", "line one\r\nline two\rthree\n", false, "", "", "CR and LF are no control bytes"},
        {"39000.5", "DL1ABC", std::string(180, 'n') + "\x02z", false, control, std::string(32, 'n'),
         "deep in a long value, past a step of the line"},
        {"39000.5", "DL1ABC", " <CALL:2>??", false, "", "", "a value that looks like a CALL"},
        {"39000.5", "DL1ABC", "", true, noCall, "", "cut short before its CALL"},
        {"39000.5", "QQQ", "\001\001x", true, noCall, "", "cut short: the CALL is not on the line"},
    };
    std::vector<std::uint8_t> log;
    std::size_t at = 99;
    for (const VerdictCase& c : cases) {
        tools::IsdRecord record;
        record.dateText = c.dateText;
        record.field[4] = c.call;
        record.field[20] = c.notes;
        if (c.cutAtDistance) record.rawLength[2] = std::make_pair(std::uint8_t{0}, std::uint8_t{0x7F});
        tools::PlaceRecord(log, at, record);
        at = log.size() + 5;
    }
    for (const bool strict : {false, true}) {
        const std::vector<testing::JudgedLine> judged = testing::JudgedLines(log, '.', strict);
        ASSERT_EQ(judged.size(), std::size(cases));
        for (std::size_t i = 0; i < judged.size(); ++i) {
            const VerdictCase& c = cases[i];
            const testing::JudgedLine& line = judged[i];
            SCOPED_TRACE(std::string(c.why) + (strict ? ", strict" : "") + ": " + line.line);
            const run::Rejection whole = run::SuspectReason(line.line);
            EXPECT_EQ(line.suspectWords, whole.words);
            EXPECT_EQ(line.suspectBytes, whole.bytes);
            EXPECT_EQ(line.suspectWords, c.words);
            EXPECT_EQ(line.suspectBytes, c.bytes);
            const run::Rejection carved = run::CarveRejection(line.line);
            EXPECT_EQ(line.carveWords, carved.words);
            EXPECT_EQ(line.carveBytes, carved.bytes);
        }
    }
}

}  // namespace
}  // namespace tolvane
