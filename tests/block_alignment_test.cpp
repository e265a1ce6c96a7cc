// One record, one line, wherever the reader's blocks fall: a generated log
// that lost the first bytes of its head, or that lies at an offset of a disk
// image, gives the whole log's line for every record whose bytes it still
// holds; two copies of it in one image give each line once.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "run/recovery_run.h"
#include "support/memory_io.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"

namespace tolvane {
namespace {

// A line written, with the first byte of its record in the log.
struct PlacedLine {
    std::int64_t firstByte;
    std::string line;
};

// Notes where each record that wrote a line began.
class RecordPlaces final : public isd::RecordDecoder {
public:
    RecordPlaces(isd::RecordDecoder& decoder, testing::MemorySink& sink) : decoder_(decoder), sink_(sink) {}
    isd::RecordReport Decode(const isd::RecordStart& record) override {
        const isd::RecordReport report = decoder_.Decode(record);
        if (report.end != isd::RecordEnd::Dropped) lines.push_back({record.sourceOffset - 5, sink_.lines.back()});
        return report;
    }
    std::vector<PlacedLine> lines;

private:
    isd::RecordDecoder& decoder_;
    testing::MemorySink& sink_;
};

std::vector<PlacedLine> ScanLog(std::vector<std::uint8_t> log) {
    testing::MemorySource source(std::move(log));
    testing::MemorySink sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    RecordPlaces places(chain, sink);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, places, nullptr);
    EXPECT_EQ(state->counts.cutShort, 0);
    return places.lines;
}

tools::LogOptions CleanLog() {
    tools::LogOptions options;
    options.seed = 3;
    options.targetBytes = 1024 * 1024;
    return options;
}

// A log that lost its first bytes: each record that lies wholly after the
// cut gives the line it gives in the whole log, and so may the record the
// cut went through, when it lost no more than the four bytes in front of its
// date-length byte (its marker then lies among the block's first five bytes,
// whose record length reads 0: a record in place). Nothing is cut short and
// no other line appears.
TEST(BlockAlignment, LogThatLostItsHeadKeepsEveryIntactQso) {
    const tools::LogOptions whole = CleanLog();
    const std::vector<std::uint8_t> log = tools::GenerateLog(whole);
    const std::vector<PlacedLine> intact = ScanLog(log);
    ASSERT_GT(intact.size(), 2000U);
    for (const std::int64_t cut : {1, 512, 1000, 1536, 2047, 2048, 10000}) {
        SCOPED_TRACE("head cut by " + std::to_string(cut) + " bytes");
        tools::LogOptions options = whole;
        options.lostHeadBytes = cut;
        const std::vector<std::uint8_t> cutLog = tools::GenerateLog(options);
        ASSERT_EQ(cutLog, std::vector<std::uint8_t>(log.begin() + static_cast<std::ptrdiff_t>(cut), log.end()));
        std::vector<std::string> expected;
        std::string recordCutThrough;
        for (const PlacedLine& placed : intact) {
            if (placed.firstByte >= cut) expected.push_back(placed.line);
            else recordCutThrough = placed.line;
        }
        std::vector<std::string> got;
        for (const PlacedLine& placed : ScanLog(cutLog)) got.push_back(placed.line);
        if (got.size() == expected.size() + 1) {
            EXPECT_EQ(got.front(), recordCutThrough);
            got.erase(got.begin());
        }
        EXPECT_EQ(got, expected);
    }
}

// The ADIF lines of a file, past its header.
std::vector<std::string> QsoLinesOf(const std::string& path) {
    const std::string text = testing::ReadBytes(path);
    std::vector<std::string> lines;
    std::size_t at = 0;
    for (int header = 0; header < adif::kHeaderLineCount; ++header) at = text.find("\r\n", at) + 2;
    while (at < text.size()) {
        const std::size_t end = text.find(" <EOR>\r\n", at) + 8;
        lines.push_back(text.substr(at, end - at));
        at = end;
    }
    return lines;
}

run::RunOutcome Recover(const std::string& source, const std::string& output, bool carve) {
    run::RunRequest request;
    request.sourceName = source;
    request.outputName = output;
    request.namedDecimalSymbol = '.';
    request.carve = carve;
    testing::RecordingFrontEnd frontEnd;
    return run::RecoveryRun(request, frontEnd);
}

// A log at an offset of a disk image (512: a sector; 32256: the first
// partition of older disks): the carve writes the lines of a normal run over
// the log itself, in their order; and two copies of it at two alignments in
// one image give each line once.
TEST(BlockAlignment, CarveReadsALogAtAnyOffsetAsARunOverTheLog) {
    testing::TempDir dir;
    const tools::LogOptions whole = CleanLog();
    const std::vector<std::uint8_t> log = tools::GenerateLog(whole);
    testing::WriteBytes(dir.File("log.isd"), log);
    ASSERT_TRUE(Recover(dir.File("log.isd"), dir.File("log.adi"), false).finished);
    const std::vector<std::string> normal = QsoLinesOf(dir.File("log.adi"));
    ASSERT_GT(normal.size(), 2000U);

    for (const std::int64_t offset : {0, 512, 1024, 1536, 32256}) {
        SCOPED_TRACE("log at offset " + std::to_string(offset));
        tools::LogOptions options = whole;
        options.offsetInImage = offset;
        std::vector<std::uint8_t> image = tools::GenerateLog(options);
        image.resize(image.size() + 65536, 0);
        testing::WriteBytes(dir.File("disk.img"), image);
        const run::RunOutcome outcome = Recover(dir.File("disk.img"), dir.File("carved.adi"), true);
        EXPECT_EQ(QsoLinesOf(dir.File("carved.adi")), normal);
        EXPECT_EQ(outcome.carve.copies, 0);
        EXPECT_EQ(outcome.carve.rejected, 0);
    }

    const struct {
        std::int64_t first, gap;
        const char* why;
    } copies[] = {
        {0, 1536, "the second copy three quarters of a block on"},
        {512, 1000, "neither copy on a block's start"},
        {32256, 4096, "both copies half a block on"},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.why);
        std::vector<std::uint8_t> image(static_cast<std::size_t>(c.first), 0);
        image.insert(image.end(), log.begin(), log.end());
        image.resize(image.size() + static_cast<std::size_t>(c.gap), 0);
        image.insert(image.end(), log.begin(), log.end());
        testing::WriteBytes(dir.File("copies.img"), image);
        const run::RunOutcome outcome = Recover(dir.File("copies.img"), dir.File("copies.adi"), true);
        EXPECT_EQ(QsoLinesOf(dir.File("copies.adi")), normal);
        EXPECT_EQ(outcome.carve.copies, static_cast<std::int64_t>(normal.size()));
    }
}

}  // namespace
}  // namespace tolvane
