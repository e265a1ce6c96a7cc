// Stretches with no readable QSO: generated logs destroyed in known places,
// run end to end, against the stretches, neighbours and rows they must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "run/log_map_svg.h"
#include "run/plain_numbers.h"
#include "run/recovery_run.h"
#include "support/memory_io.h"
#include "support/qso_mark.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"

namespace tolvane {
namespace {

// A line of the intact log: where its record lies, and what names it.
struct IntactLine {
    // Five bytes before the record's sourceOffset, but never below 0: an offset of 1000 gives 995
    // and one of 3 gives 0.
    std::int64_t firstByte;
    std::int64_t end;  // where the scan went on after it
    std::string date;  // YYYY-MM-DD
    std::string call;
};

// Stands between the scanner and the chain and hands the chain's report back unchanged, so the
// scan moves on just as it would without it. It borrows the chain, which must outlive it.
class LineRecorder final : public isd::RecordDecoder {
public:
    explicit LineRecorder(convert::FieldChain& chain) : chain_(chain) {}
    isd::RecordReport Decode(const isd::RecordStart& record) override {
        const isd::RecordReport report = chain_.Decode(record);
        // A dropped start adds no entry, so an index into lines counts written lines only. The
        // arithmetic on ADIF line numbers in the tests rests on this.
        if (report.end == isd::RecordEnd::Dropped) return report;
        // LastRecord belongs to the record just decoded, so date and call are copied into strings
        // before the next Decode. The slicing expects eight digits: 20061010 becomes 2006-10-10.
        const std::string digits(chain_.LastRecord().date.View());
        lines.push_back({std::max<std::int64_t>(0, record.sourceOffset - 5),
                         record.sourceOffset + isd::ResumeAfterInPlace(record.marker, report) - record.marker,
                         digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2),
                         std::string(chain_.LastRecord().call)});
        return report;
    }
    std::vector<IntactLine> lines;

private:
    convert::FieldChain& chain_;
};

// Scans the intact log to learn where its lines lie; the tests take this list as the truth when
// they destroy parts of a copy. It uses the decimal point, as RunOn does.
std::vector<IntactLine> LinesOf(const std::vector<std::uint8_t>& log) {
    testing::MemorySource source(log);
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    LineRecorder recorder(chain);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, recorder, nullptr);
    return recorder.lines;
}

std::vector<std::uint8_t> RealisticLog() {
    // Fixed seed and size keep the line positions the same in each test. The byte offsets used
    // below, up to 1000000, have to stay inside these 1048576 bytes.
    tools::LogOptions options;
    options.seed = 11;
    options.targetBytes = 1024 * 1024;
    return tools::GenerateLog(options);
}

enum class Damage { Zeros, RandomBytes };

// Destroys the intact lines [first, end) of the log: from the first byte of
// line `first` to the first byte of line `end` (or the log's end).
void Destroy(std::vector<std::uint8_t>& log, const std::vector<IntactLine>& lines, std::size_t first, std::size_t end,
             Damage damage) {
    // The offsets come from the intact log and still fit, since damage overwrites bytes and never
    // moves them. lines[first] is read even when nothing is to be destroyed, so first must be a
    // valid index.
    const auto from = static_cast<std::size_t>(lines[first].firstByte);
    const std::size_t to = end < lines.size() ? static_cast<std::size_t>(lines[end].firstByte) : log.size();
    // Restarts from the same value in each call, so the damage is the same in every run. Unsigned
    // overflow wraps by definition, and the shift takes bits 23 to 30, as the low bits of such a
    // generator repeat after short periods.
    std::uint32_t state = 12345;
    for (std::size_t at = from; at < to; ++at) {
        state = state * 1103515245u + 12345u;
        log[at] = damage == Damage::Zeros ? 0 : static_cast<std::uint8_t>(state >> 23);
    }
}

// The first intact line whose record begins at `offset` or after.
std::size_t LineAt(const std::vector<IntactLine>& lines, std::int64_t offset) {
    // Relies on the lines being in log order. With lines beginning at 0, 300 and 650, offset 300
    // gives index 1 and 301 gives 2; past the last line the result is lines.size(), which Destroy
    // takes as the log's end.
    std::size_t index = 0;
    while (index < lines.size() && lines[index].firstByte < offset) ++index;
    return index;
}

struct Destroyed {
    std::int64_t from;   // a byte offset; the damage starts at the first line from there
    std::int64_t bytes;  // and runs over the lines that begin in these bytes; -1: to the log's end
    Damage damage;
};

struct RunResult {
    run::RunOutcome outcome;
    std::string completion;
    std::string report;
};

RunResult RunOn(const std::vector<std::uint8_t>& log, bool withReport = true) {
    testing::RecordingFrontEnd frontEnd;
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), log);
    run::RunRequest request{dir.File("log.isd"), dir.File("log.adi"), withReport ? dir.File("report.csv") : "", '.'};
    RunResult result{run::RecoveryRun(request, frontEnd), "", ""};
    EXPECT_TRUE(frontEnd.errors.empty()) << frontEnd.Refusal();
    result.completion = frontEnd.Completion();
    if (withReport) result.report = testing::ReadBytes(dir.File("report.csv"));
    return result;
}

TEST(LostStretches, DestroyedPartsAreFoundWithTheirNeighbours) {
    const std::vector<std::uint8_t> intact = RealisticLog();
    const std::vector<IntactLine> lines = LinesOf(intact);
    ASSERT_GT(lines.size(), 2000u);
    const auto size = static_cast<std::int64_t>(intact.size());
    const struct {
        std::vector<Destroyed> parts;
        const char* why;
    } cases[] = {
        {{{400000, 65536, Damage::Zeros}}, "a zeroed 64 KB in the middle, as a bad sector leaves it"},
        {{{400000, 65536, Damage::RandomBytes}}, "random bytes: false record starts, all dropped"},
        {{{0, 100000, Damage::Zeros}}, "a destroyed head: no line before it"},
        {{{size - 50000, -1, Damage::RandomBytes}}, "a destroyed tail: no line after it"},
        {{{200000, 30000, Damage::Zeros}, {700000, 90000, Damage::RandomBytes}}, "two stretches"},
        {{{500000, 1200, Damage::Zeros}}, "a few records gone, under 2048 bytes: no stretch"},
        {{}, "an intact log has none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> log = intact;
        struct Expected {
            std::size_t first, end;  // the intact lines destroyed
        };
        std::vector<Expected> expected;
        std::size_t destroyedLines = 0;
        for (const Destroyed& part : c.parts) {
            const std::size_t first = LineAt(lines, part.from);
            const std::size_t end = part.bytes < 0 ? lines.size() : LineAt(lines, part.from + part.bytes);
            Destroy(log, lines, first, end, part.damage);
            destroyedLines += end - first;
            const std::int64_t stretchStart = first > 0 ? lines[first - 1].end : 0;
            const std::int64_t stretchEnd = end < lines.size() ? lines[end].firstByte : size;
            if (stretchEnd - stretchStart >= run::kShortestLostStretch) expected.push_back({first, end});
        }
        const RunResult run = RunOn(log);
        const run::LostStretches& lost = run.outcome.lost;
        ASSERT_EQ(lost.Count(), static_cast<std::int64_t>(expected.size()));
        std::size_t linesGone = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const run::LostStretch& stretch = lost.Kept()[i];
            const auto [first, end] = expected[i];
            SCOPED_TRACE("stretch " + std::to_string(i + 1));
            EXPECT_EQ(stretch.firstByte, first > 0 ? lines[first - 1].end : 0);
            EXPECT_EQ(stretch.firstByte + stretch.length, end < lines.size() ? lines[end].firstByte : size);
            EXPECT_EQ(stretch.before.Known(), first > 0);
            if (first > 0) {
                EXPECT_EQ(stretch.before.IsoDate(), lines[first - 1].date);
                EXPECT_EQ(stretch.before.Call(), lines[first - 1].call);
                EXPECT_EQ(stretch.before.adifLine, static_cast<std::int64_t>(3 + first - linesGone));
            }
            linesGone += end - first;
            EXPECT_EQ(stretch.after.Known(), end < lines.size());
            if (end < lines.size()) {
                EXPECT_EQ(stretch.after.IsoDate(), lines[end].date);
                EXPECT_EQ(stretch.after.Call(), lines[end].call);
                EXPECT_EQ(stretch.after.adifLine, static_cast<std::int64_t>(4 + end - linesGone));
            }
            // An estimate, within a quarter of the truth.
            const auto truth = static_cast<std::int64_t>(end - first);
            EXPECT_NEAR(static_cast<double>(lost.RoomFor(stretch)), static_cast<double>(truth),
                        static_cast<double>(truth) / 4 + 2);
        }
        EXPECT_EQ(run.outcome.qsoCount, static_cast<std::int64_t>(lines.size() - destroyedLines));
        // A run without a report (as the window makes) finds the same, with
        // the dates and calls around each stretch read from the lines alone.
        const RunResult plain = RunOn(log, false);
        ASSERT_EQ(plain.outcome.lost.Count(), lost.Count());
        for (std::size_t i = 0; i < lost.Kept().size(); ++i) {
            const run::LostStretch& a = lost.Kept()[i];
            const run::LostStretch& b = plain.outcome.lost.Kept()[i];
            EXPECT_EQ(std::tie(a.firstByte, a.length, a.droppedStarts),
                      std::tie(b.firstByte, b.length, b.droppedStarts));
            EXPECT_EQ(run::QsoMarkText(b.before),
                      a.before.Known() ? run::QsoMarkText(a.before).substr(0, 16) + " " + std::string(a.before.Call())
                                       : run::QsoMarkText(a.before));
            EXPECT_EQ(b.after.IsoDate() + std::string(b.after.Call()), a.after.IsoDate() + std::string(a.after.Call()));
        }
        EXPECT_EQ(plain.completion, run.completion);
        EXPECT_EQ(run.completion.find("Parts of the log") != std::string::npos, !expected.empty());
    }
}

TEST(LostStretches, TheCompletionNamesTheDatesOnEitherSide) {
    const std::vector<std::uint8_t> intact = RealisticLog();
    const std::vector<IntactLine> lines = LinesOf(intact);
    std::vector<std::uint8_t> log = intact;
    const std::size_t a = LineAt(lines, 100000), b = LineAt(lines, 200000);
    const std::size_t c = LineAt(lines, 600000), d = LineAt(lines, 650000);
    const std::size_t e = LineAt(lines, intact.size() - 20000);
    Destroy(log, lines, 0, LineAt(lines, 10000), Damage::Zeros);
    Destroy(log, lines, a, b, Damage::Zeros);
    Destroy(log, lines, c, d, Damage::RandomBytes);
    Destroy(log, lines, e, lines.size(), Damage::Zeros);
    const RunResult run = RunOn(log);
    // The estimate is the total of every stretch's own, as -v and the report give them.
    std::int64_t room = 0;
    for (const run::LostStretch& stretch : run.outcome.lost.Kept()) room += run.outcome.lost.RoomFor(stretch);
    EXPECT_EQ(run.outcome.lost.RoomInAll(), room);
    EXPECT_GT(room, 0);
    EXPECT_EQ(run.completion, std::to_string(run.outcome.qsoCount) +
                                  " QSOs were recovered and saved in the ADIF file. Parts of the log could not be "
                                  "read: about " +
                                  run::GroupedNumber(room) + " QSOs logged before " + lines[LineAt(lines, 10000)].date +
                                  ", between " + lines[a - 1].date + " and " + lines[b].date + ", between " +
                                  lines[c - 1].date + " and " + lines[d].date + " and in 1 more place may be missing.");
}

// Every row in the order of the log: a stretch's row comes before the rows
// of the record starts dropped inside it.
TEST(LostStretches, ReportRowsAreInTheLogsOrder) {
    const std::vector<std::uint8_t> intact = RealisticLog();
    const std::vector<IntactLine> lines = LinesOf(intact);
    std::vector<std::uint8_t> log = intact;
    Destroy(log, lines, LineAt(lines, 0), LineAt(lines, 40000), Damage::RandomBytes);
    Destroy(log, lines, LineAt(lines, 300000), LineAt(lines, 500000), Damage::RandomBytes);
    Destroy(log, lines, LineAt(lines, 1000000), lines.size(), Damage::RandomBytes);
    const RunResult run = RunOn(log);
    ASSERT_EQ(run.outcome.lost.Count(), 3);
    std::istringstream rows(run.report);
    std::string row;
    std::getline(rows, row);
    std::int64_t lastOffset = -1;
    std::vector<std::string> unread;
    while (std::getline(rows, row)) {
        const std::int64_t offset = std::stoll(row);
        EXPECT_GE(offset, lastOffset) << row;
        lastOffset = offset;
        if (row.find(",unread,") != std::string::npos) unread.push_back(row);
    }
    ASSERT_EQ(unread.size(), 3u);
    const run::LostStretch& middle = run.outcome.lost.Kept()[1];
    EXPECT_GT(middle.droppedStarts, 0) << "random bytes hold false record starts";
    EXPECT_EQ(unread[1].substr(0, unread[1].find(" room")), std::to_string(middle.firstByte) + ",unread,,,,,,\"" +
                                                                std::to_string(middle.length) +
                                                                " bytes with no readable QSO,");
}

TEST(LostStretches, ALogWithNoLineIsOneStretchWithoutDates) {
    const RunResult run = RunOn(std::vector<std::uint8_t>(10000, 0));
    ASSERT_EQ(run.outcome.lost.Count(), 1);
    EXPECT_EQ(run.outcome.lost.Kept()[0].length, 10000);
    // With no line on either side there are no dates to name, so the completion says nothing of
    // the stretch, although it is counted and has its row.
    EXPECT_EQ(run.completion, "0 QSOs were recovered and saved in the ADIF file.");
    // Without an estimate the text has no comma, so unlike the row in the test above it stands
    // unquoted.
    EXPECT_NE(run.report.find("0,unread,,,,,,10000 bytes with no readable QSO\r\n"), std::string::npos);
    EXPECT_EQ(RunOn({}).outcome.lost.Count(), 0) << "an empty log has nothing to lose";
}

TEST(LostStretches, TheDemoLogHasNone) {
    const std::string demo = testing::ReadBytes(TOLVANE_SAMPLES_DIR "/demo.isd");
    const RunResult run = RunOn(std::vector<std::uint8_t>(demo.begin(), demo.end()));
    EXPECT_GT(run.outcome.qsoCount, 0);
    EXPECT_EQ(run.outcome.lost.Count(), 0);
    EXPECT_NE(run::LogMapSvg(run.outcome.lost, "demo.isd")
                  .find("Every part of the log gave QSOs: no stretch of 2048 bytes or more without one."),
              std::string::npos)
        << "the map says there is nothing to show";
}

// The map stays small whatever the log: fed the events of a log of 400 GB
// with a stretch every 100 MB and dates over two centuries.
TEST(LostStretches, TheMapIsBoundedWhateverTheLog) {
    run::LostStretches lost;
    std::int64_t offset = 0;
    run::QsoMark line;
    for (int i = 0; i < 4000; ++i) {
        for (int j = 0; j < 50; ++j) {
            const std::string date = std::to_string(1850 + (i % 200)) + "0" + std::to_string(1 + j % 9) + "15";
            if (lost.OpensBefore(offset)) lost.KeepLineBefore(line);
            const std::string text = "<QSO_DATE:8>" + date + " <TIME_ON:6>120000 <EOR>";
            line = testing::MarkOfLine(text, "DL1ABC", 4 + i * 50 + j);
            lost.LineWritten(offset, offset + 300, j == 7, date, lost.ClosesAt(offset) ? &line : nullptr);
            offset += 300;
            if (j == 20) lost.StartDropped(offset + 10);
        }
        offset += 100 * 1000 * 1000;
    }
    lost.Finish(offset);
    EXPECT_EQ(lost.Count(), 4000);
    const std::string svg = run::LogMapSvg(lost, "big <&\"> log.isd");
    EXPECT_LT(svg.size(), 400u * 1024);
    EXPECT_EQ(svg.find("big <&"), std::string::npos) << "the name is escaped";
    EXPECT_NE(svg.find("big &lt;&amp;&quot;&gt; log.isd"), std::string::npos);
    EXPECT_NE(svg.find("and 3960 more"), std::string::npos);
    EXPECT_NE(svg.find("QSO lines written per period of their date"), std::string::npos)
        << "two centuries of dates: a bar for each run of years";
    const std::vector<std::string> lines = run::StretchLines(lost);
    ASSERT_LT(lost.Kept().size(), 4000u);
    EXPECT_EQ(lines.size(), lost.Kept().size() + 1);
    EXPECT_EQ(lines.back(), "and " + run::GroupedNumber(static_cast<std::int64_t>(4000 - lost.Kept().size())) +
                                " more stretches with no readable QSO");
}

// A carve's map marks each place where QSOs were found, at least three
// pixels wide, wherever it lies on an image of any size: a few lines at the
// start, in the middle and at the very end of a terabyte.
TEST(LostStretches, TheCarveMapShowsEachFoundLogWhateverTheImage) {
    run::LostStretches lost;
    lost.ForCarve();
    constexpr std::int64_t kImage = std::int64_t{1} << 40;
    std::int64_t adifLine = 4;
    for (const std::int64_t from : {std::int64_t{0}, kImage / 2, kImage - 4096}) {
        for (std::int64_t offset = from; offset < from + 3000; offset += 300) {
            const std::string text = "<QSO_DATE:8>20190305 <TIME_ON:6>120000 <EOR>";
            lost.CarvedLineWritten(offset, offset + 300, false, testing::MarkOfLine(text, "DL1ABC", adifLine++));
        }
    }
    lost.Finish(kImage);
    EXPECT_EQ(lost.Count(), 0) << "between the found logs is the rest of the disk";
    EXPECT_EQ(lost.FoundLogCount(), 3);
    const std::string svg = run::LogMapSvg(lost, "disk.img");
    EXPECT_NE(svg.find("Where QSOs were found on the image (3)"), std::string::npos);
    // The band is 704 pixels wide from x = 104: a mark at its start, its
    // middle and its end.
    for (const char* mark : {"<rect x=\"104\" y=\"", "<rect x=\"456\" y=\"", "<rect x=\"805\" y=\""}) {
        const std::size_t at = svg.find(std::string(mark));
        ASSERT_NE(at, std::string::npos) << mark;
        EXPECT_NE(svg.find("width=\"3\" height=\"11\" fill=\"#0072B2\"", at), std::string::npos) << mark;
    }
    EXPECT_NE(svg.find("3. bytes 1099511623680 to 1099511626679, 10 QSOs of 2019-03-05"), std::string::npos);
}

}  // namespace
}  // namespace tolvane
