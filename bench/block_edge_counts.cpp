// How often what still reads otherwise at a block's edge changes a line, on
// generated logs cut at every offset from 0 to 2047: each cut log is scanned
// as a run scans it, in blocks of 2048 bytes, and once as one area with no
// block edge in it; the lines of each record start are compared, and every
// one that differs (or is found by one reading only) is put down to what its
// record start met in the blocks:
//
// - a record length whose low byte is a blank, which the space-as-zero rule
//   reads short, so the record may be taken to fit its block or be copied
//   short when it is reassembled;
// - a marker among a block's first five bytes, whose record length lies in
//   the block before and is read as 0;
// - a 0xFE in the continuation of a straddled record, which the scan reads
//   once more from the start of the next block and may take for a marker;
// - a straddled record whose fields run past its record length (a damaged
//   one): reassembled, it has only the bytes its record length gives, and
//   reads zeros after them where a record in its block reads on;
// - anything else.
//
// By hand: block_edge_counts [LOG_BYTES]. Not a test; it prints the counts.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "isd/length_word.h"
#include "tools/log_generator.h"

namespace {

using namespace tolvane;

using Bytes = std::vector<std::uint8_t>;

enum Cause { BlankRecordLength, MarkerInFirstFive, RescannedContinuation, PastRecordLength, Other };
constexpr int kCauses = Other + 1;
constexpr const char* kCauseNames[kCauses] = {
    "record length with a blank low byte", "marker among a block's first five bytes",
    "0xFE rescanned in a straddled record's continuation", "straddled record read past its record length", "other"};

class Lines final : public adif::LineSink {
public:
    void WriteLine(const char* bytes, std::size_t size) override { last.assign(bytes, size); }
    std::string last;
};

// The line (or "dropped") of each record start, by its marker's offset.
using LinesByMarker = std::map<std::int64_t, std::string>;

class Collect final : public isd::RecordDecoder {
public:
    Collect(isd::RecordDecoder& decoder, Lines& sink, LinesByMarker& lines)
        : decoder_(decoder), sink_(sink), lines_(lines) {}
    isd::RecordReport Decode(const isd::RecordStart& record) override {
        const isd::RecordReport report = decoder_.Decode(record);
        lines_[record.sourceOffset] = report.end == isd::RecordEnd::Dropped ? "dropped" : sink_.last;
        return report;
    }

private:
    isd::RecordDecoder& decoder_;
    Lines& sink_;
    LinesByMarker& lines_;
};

class WholeSource final : public isd::BlockSource {
public:
    explicit WholeSource(const Bytes& bytes) : bytes_(bytes) {}
    int ReadBlock(std::uint8_t* buffer, int max) override {
        const auto count = static_cast<int>(std::min<std::size_t>(bytes_.size() - at_, static_cast<std::size_t>(max)));
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, buffer);
        at_ += static_cast<std::size_t>(count);
        return count;
    }

private:
    const Bytes& bytes_;
    std::size_t at_ = 0;
};

LinesByMarker InBlocks(const Bytes& log) {
    WholeSource source(log);
    Lines sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    LinesByMarker lines;
    Collect collect(chain, sink, lines);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, collect, nullptr);
    return lines;
}

// The log as one area: every record read where it lies, none straddled.
LinesByMarker AsOneArea(const Bytes& log) {
    Lines sink;
    adif::AdifOutput output(sink);
    convert::FieldChain chain('.', output);
    LinesByMarker lines;
    const auto size = static_cast<std::int64_t>(log.size());
    const isd::ByteArea area(log.data(), static_cast<int>(size));
    for (std::int64_t p = isd::FindRecordStart(log.data(), 1, size); p <= size;) {
        const std::uint8_t dateLengthByte = area.At(p - 1);
        const isd::RecordReport report = chain.Decode({area, p, dateLengthByte, p - 1});
        lines[p - 1] = report.end == isd::RecordEnd::Dropped ? "dropped" : sink.last;
        p = isd::FindRecordStart(log.data(), isd::ResumeAfterInPlace(p, report), size);
    }
    return lines;
}

// What the record start at `marker` (an offset) met in the blocks.
struct Edges {
    const Bytes& log;
    std::vector<std::pair<std::int64_t, std::int64_t>> continuations;  // [from, to) of each straddled record

    explicit Edges(const Bytes& bytes, const LinesByMarker& inBlocks) : log(bytes) {
        for (const auto& [marker, line] : inBlocks) {
            const std::int64_t p = marker % isd::kBlockSize + 1;
            const int length = isd::RecordLengthAt(log.data() + (marker - p + 1), p);
            if (p + length <= isd::kBlockSize) continue;
            const std::int64_t blockEnd = marker - p + 1 + isd::kBlockSize;
            continuations.emplace_back(blockEnd, blockEnd + (length + 1 - (isd::kBlockSize + 2 - p)));
        }
    }

    Cause Of(std::int64_t marker) const {
        const std::int64_t p = marker % isd::kBlockSize + 1;
        for (const auto& [from, to] : continuations)
            if (marker >= from && marker < to) return RescannedContinuation;
        if (p < 6) return MarkerInFirstFive;
        if (marker >= 5 && log[static_cast<std::size_t>(marker - 5)] == isd::kBlank) return BlankRecordLength;
        if (p + isd::RecordLengthAt(log.data() + (marker - p + 1), p) > isd::kBlockSize) return PastRecordLength;
        return Other;
    }
};

void Count(const char* name, const tools::LogOptions& options) {
    const Bytes whole = tools::GenerateLog(options);
    std::int64_t compared = 0;
    std::int64_t changed[kCauses] = {};
    std::int64_t cutsChanged[kCauses] = {};
    for (int cut = 0; cut < isd::kBlockSize; ++cut) {
        const Bytes log(whole.begin() + cut, whole.end());
        const LinesByMarker inBlocks = InBlocks(log);
        const LinesByMarker oneArea = AsOneArea(log);
        const Edges edges(log, inBlocks);
        std::int64_t here[kCauses] = {};
        for (const auto& [marker, line] : inBlocks) {
            const auto other = oneArea.find(marker);
            if (line != "dropped") ++compared;
            if (other == oneArea.end() ? line != "dropped" : other->second != line) ++here[edges.Of(marker)];
        }
        for (const auto& [marker, line] : oneArea)
            if (line != "dropped" && inBlocks.count(marker) == 0) ++here[edges.Of(marker)];
        for (int cause = 0; cause < kCauses; ++cause) {
            changed[cause] += here[cause];
            cutsChanged[cause] += here[cause] > 0;
        }
    }
    std::printf("%s (%lld bytes, cut at every offset 0 to 2047): %lld lines compared\n", name,
                static_cast<long long>(whole.size()), static_cast<long long>(compared));
    for (int cause = 0; cause < kCauses; ++cause)
        std::printf("  %s: %lld lines changed, in %lld of the 2048 cuts\n", kCauseNames[cause],
                    static_cast<long long>(changed[cause]), static_cast<long long>(cutsChanged[cause]));
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t bytes = argc > 1 ? std::atoll(argv[1]) : std::int64_t{128} * 1024;
    tools::LogOptions options;
    options.seed = 3;
    options.targetBytes = bytes;
    Count("realistic log", options);
    options.blankRecordLengths = true;
    Count("realistic log, record lengths with a blank low byte kept", options);
    options.blankRecordLengths = false;
    options.kind = tools::LogKind::Damaged;
    Count("damaged log (8% of records)", options);
    options.damagePercent = 30;
    Count("damaged log (30% of records)", options);
    return 0;
}
