#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "support/memory_io.h"
#include "support/temp_dir.h"
#include "tools/log_generator.h"

namespace tolvane::tools {
namespace {

// Borrows the vector by reference, so the log must outlive the source; a temporary passed to the
// constructor would dangle by the first read.
class MemorySource final : public isd::BlockSource {
public:
    explicit MemorySource(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    // Copies the next max bytes, or what is left. With 5000 bytes and max 2048 the calls return
    // 2048, 2048, 904 and then 0. at_ never passes the size, so the subtraction cannot wrap; max
    // must not be negative, as the cast would turn it into a huge count.
    int ReadBlock(std::uint8_t* buffer, int max) override {
        const std::size_t count = std::min(bytes_.size() - at_, static_cast<std::size_t>(max));
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        return static_cast<int>(count);
    }

private:
    const std::vector<std::uint8_t>& bytes_;
    std::size_t at_ = 0;
};

class LineCollector final : public adif::LineSink {
public:
    // Copies by size and not up to a zero byte, so a line holding zeros is kept whole and the
    // caller may reuse its buffer.
    void WriteLine(const char* bytes, std::size_t size) override { lines.emplace_back(bytes, size); }
    std::vector<std::string> lines;
};

struct Salvage {
    isd::SalvageCounts counts;
    std::vector<std::string> lines;
};

// The log through the real scanner and field chain, lines kept in memory.
Salvage Salvaged(const std::vector<std::uint8_t>& log, char decimalSymbol) {
    MemorySource source(log);
    LineCollector sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain(decimalSymbol, output);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, chain, nullptr);
    return {state->counts, std::move(sink.lines)};
}

bool Contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// The four QSL statuses of places 57 to 60, of which the generator writes
// at least one in every record.
bool HoldsQslStatus(const std::string& line) {
    return Contains(line, " <eQSL_QSL_SENT:") || Contains(line, " <eQSL_QSL_RCVD:") ||
           Contains(line, " <LOTW_QSL_SENT:") || Contains(line, " <LOTW_QSL_RCVD:");
}

// A text longer than 100 bytes behind the tag: one the limit of most places
// would cut short.
bool HoldsLongText(const std::string& line, const std::string& tag) {
    const std::size_t at = line.find(tag);
    return at != std::string::npos && std::atoi(line.c_str() + at + tag.size()) > 100;
}

struct KindCase {
    LogKind kind;
    std::int64_t bytes;
    const char* why;
};

// The sizes are exact byte counts: 102400, 102400, 102417, 0 and 100. Generation has to hit each
// of them, including those that no whole record or piece fills.
const KindCase kKindCases[] = {
    {LogKind::Realistic, 100 * 1024, ""},
    {LogKind::Damaged, 100 * 1024, ""},
    {LogKind::Noise, 100 * 1024 + 17, "not a whole number of pieces"},
    {LogKind::Realistic, 0, "an empty log"},
    {LogKind::Realistic, 100, "smaller than any record: all tail"},
};

TEST(LogGenerator, SameSeedSameBytesOtherSeedOtherBytes) {
    for (const auto& c : kKindCases) {
        SCOPED_TRACE(c.why);
        LogOptions options;
        options.kind = c.kind;
        options.targetBytes = c.bytes;
        options.seed = 41;
        const auto first = GenerateLog(options);
        EXPECT_EQ(first.size(), static_cast<std::size_t>(c.bytes));
        // The second call must not depend on anything the first one left behind, such as a
        // generator state that runs on.
        EXPECT_EQ(GenerateLog(options), first);
        options.seed = 42;
        // An empty log is the same under every seed, so the cases of 0 and 100 bytes are left out
        // and only the three large ones must differ.
        if (c.bytes >= 4096) {
            EXPECT_NE(GenerateLog(options), first);
        }
    }
}

TEST(LogGenerator, WriteLogGivesTheBytesOfGenerateLog) {
    // A folder of this run's own: another test run on the machine writes its
    // log at the same time.
    const tolvane::testing::TempDir dir;
    const std::string path = dir.File("writelog.isd");
    for (const auto& c : kKindCases) {
        SCOPED_TRACE(c.why);
        LogOptions options;
        options.kind = c.kind;
        options.targetBytes = c.bytes;
        options.seed = 7;
        LogSummary written;
        {
            std::FILE* file = std::fopen(path.c_str(), "wb");
            ASSERT_NE(file, nullptr);
            WriteLog(options, file, written);
            ASSERT_EQ(std::fclose(file), 0);
        }
        std::ifstream in(path, std::ios::binary);
        const std::vector<std::uint8_t> read{std::istreambuf_iterator<char>(in), {}};
        LogSummary generated;
        EXPECT_EQ(read, GenerateLog(options, generated));
        EXPECT_EQ(written.records, generated.records);
        EXPECT_EQ(written.straddling, generated.straddling);
    }
    std::remove(path.c_str());
}

// Every record of a clean log comes back as one whole line, in place or
// reassembled from two blocks, its texts up to their limits wherever it lies.
TEST(LogGenerator, RealisticLogReadsBackWholeThroughTheScanner) {
    struct Case {
        std::uint64_t seed;
        char decimalSymbol;
        std::int64_t bytes;
        const char* why;
    } cases[] = {
        {1, '.', 256 * 1024, ""},
        {2, ',', 256 * 1024, "date and TIME_OFF texts with a decimal comma"},
        {3, '.', 2 * 1024 * 1024, "enough records for the rare shapes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        LogOptions options;
        options.seed = c.seed;
        options.decimalSymbol = c.decimalSymbol;
        options.targetBytes = c.bytes;
        LogSummary summary;
        const Salvage salvage = Salvaged(GenerateLog(options, summary), c.decimalSymbol);

        EXPECT_GT(summary.records, c.bytes / 1000);
        EXPECT_EQ(salvage.counts.complete, summary.records);
        EXPECT_EQ(salvage.counts.cutShort, 0);
        EXPECT_EQ(salvage.counts.dropped, 0);
        ASSERT_EQ(static_cast<std::int64_t>(salvage.lines.size()), summary.records);

        std::int64_t longAddresses = 0, longComments = 0, longNotes = 0, addresses32 = 0, comments32 = 0;
        std::int64_t timesOff = 0;
        for (const std::string& line : salvage.lines) {
            ASSERT_EQ(line.rfind("<QSO_DATE:8>", 0), 0u) << line;
            ASSERT_TRUE(line.ends_with(" <EOR>\r\n")) << line;
            ASSERT_TRUE(Contains(line, " <CALL:") && Contains(line, " <BAND:") && Contains(line, " <MODE:")) << line;
            ASSERT_TRUE(HoldsQslStatus(line)) << line;
            longAddresses += HoldsLongText(line, " <ADDRESS:");
            longComments += HoldsLongText(line, " <COMMENT:");
            longNotes += HoldsLongText(line, " <NOTES:");
            addresses32 += Contains(line, " <ADDRESS:32>");
            comments32 += Contains(line, " <COMMENT:32>");
            timesOff += Contains(line, " <TIME_OFF:6>");
        }
        EXPECT_GE(summary.straddling, 5);
        EXPECT_GT(longAddresses, 0) << "addresses over 100 bytes";
        EXPECT_GT(longComments, 0) << "comments over 100 bytes";
        EXPECT_GT(longNotes, 0) << "notes over 100 bytes";
        EXPECT_GT(addresses32, 0) << "32-byte addresses under their length word 0x20 0x00";
        EXPECT_GT(comments32, 0) << "32-byte comments under their length word 0x20 0x00";
        EXPECT_GT(timesOff, summary.records / 2);
    }
}

// Damage reaches every way a record start can end, and nothing breaks.
TEST(LogGenerator, DamagedLogEndsRecordsInEveryWay) {
    LogOptions options;
    options.kind = LogKind::Damaged;
    options.targetBytes = 512 * 1024;
    options.damagePercent = 30;
    LogSummary summary;
    const Salvage salvage = Salvaged(GenerateLog(options, summary), '.');
    // The bounds are loose around the 30 percent asked for: of 1000 records, more than 200 must be
    // damaged, and the complete ends must lie between 501 and 999.
    EXPECT_GT(summary.damaged, summary.records / 5);
    EXPECT_GT(salvage.counts.complete, summary.records / 2);
    EXPECT_LT(salvage.counts.complete, summary.records);
    EXPECT_GT(salvage.counts.cutShort, 0);
    EXPECT_GT(salvage.counts.dropped, 0);
}

TEST(LogGenerator, NoiseReachesTheFieldChain) {
    LogOptions options;
    options.kind = LogKind::Noise;
    options.targetBytes = 256 * 1024;
    const Salvage salvage = Salvaged(GenerateLog(options), '.');
    // Starts must be turned away and some must also get further; whether those end complete or cut
    // short is left open.
    EXPECT_GT(salvage.counts.dropped, 0);
    EXPECT_GT(salvage.counts.cutShort + salvage.counts.complete, 0);
}

// Records the scanner hands over are read straight from memory after one
// check of their greatest extent, and the chain takes its other fast paths;
// read with every byte checked, or by the straightforward chain, each kind of
// log must give the same lines and the same ends, with both decimal symbols.
TEST(LogGenerator, FastPathsGiveWhatTheirStraightforwardWaysGive) {
    using testing::RecordReads;
    // Three kinds, two symbols and two other ways make twelve comparisons, each against a direct
    // run over the same bytes.
    for (const LogKind kind : {LogKind::Realistic, LogKind::Damaged, LogKind::Noise}) {
        for (const char symbol : {'.', ','}) {
            for (const RecordReads ways : {RecordReads::EveryReadChecked, RecordReads::Straightforward}) {
                SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(kind) << " symbol " << symbol
                                                  << " way " << static_cast<int>(ways));
                LogOptions options;
                options.kind = kind;
                options.targetBytes = 512 * 1024;
                options.damagePercent = 30;
                options.decimalSymbol = symbol;
                const std::vector<std::uint8_t> log = GenerateLog(options);
                testing::MemorySalvage direct;
                direct.Run(log, symbol);
                testing::MemorySalvage other;
                other.Run(log, symbol, ways);
                // Two empty results would also be equal, so the direct run has to produce lines
                // first.
                EXPECT_GT(direct.sink.lines.size(), 0U);
                EXPECT_EQ(direct.sink.lines, other.sink.lines);
                // Equal counts also catch a start that ended differently without changing the
                // lines.
                EXPECT_EQ(direct.state.counts.complete, other.state.counts.complete);
                EXPECT_EQ(direct.state.counts.cutShort, other.state.counts.cutShort);
                EXPECT_EQ(direct.state.counts.dropped, other.state.counts.dropped);
            }
        }
    }
}

// The committed demo log is what the command in tools/README.md makes.
TEST(LogGenerator, DemoLogIsReproducible) {
    std::ifstream in(std::string(TOLVANE_SAMPLES_DIR) + "/demo.isd", std::ios::binary);
    ASSERT_TRUE(in) << "samples/demo.isd";
    const std::vector<std::uint8_t> demo{std::istreambuf_iterator<char>(in), {}};
    // These options have to match the command that made the sample. A change to the generator that
    // alters its bytes fails here until the sample is made anew.
    LogOptions options;
    options.seed = 2024;
    options.kind = LogKind::Damaged;
    options.targetBytes = 120 * 1024;
    options.damagePercent = 3;
    EXPECT_TRUE(GenerateLog(options) == demo);
}

}  // namespace
}  // namespace tolvane::tools
