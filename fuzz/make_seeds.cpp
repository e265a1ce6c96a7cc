// Writes the fuzzer's seed corpus into a folder: generated logs of every kind
// (whole, without their head, at an offset) and hand-laid records on the
// salvage's edges (straddles, cut-short fields, the comment exception, odd
// date and TIME_OFF texts).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using tolvane::tools::IsdRecord;

constexpr std::size_t kBlock = 2048;

// The file is closed before the write result is looked at, so a short write leaks nothing, and
// bytes that fail to flush on closing count as a failed save.
bool Save(const std::string& folder, const std::string& name, const Bytes& bytes) {
    const std::string path = folder + "/" + name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && written;
}

// The index is the place, from 1. The values reach different handlings: "NY,Kings" also yields the
// STATE "NY", "0014.025" loses its leading zeros, "N" is omitted, and place 57 has another tag
// when straddled.
IsdRecord Everyday() {
    IsdRecord record;
    record.field[3] = "20M";
    record.field[4] = "DL1ABC";
    record.field[5] = "NY,Kings";
    record.field[12] = "0014.025";
    record.field[18] = "SSB";
    record.field[27] = "N";
    record.field[41] = "39000.75";
    record.field[57] = "Y";
    return record;
}

// The record laid with its marker at the 1-based position `marker`.
Bytes Placed(const IsdRecord& record, std::size_t marker, std::size_t size) {
    // The marker is byte 5 of the encoded record, counted from 0, so marker 100 puts the record's
    // first byte at offset 94. A marker below 6 would wrap the unsigned offset and leave the file
    // all zeros. Bytes past the size are dropped.
    Bytes file(size, 0);
    const Bytes encoded = tolvane::tools::EncodeRecord(record);
    for (std::size_t i = 0; i < encoded.size() && marker - 6 + i < size; ++i) file[marker - 6 + i] = encoded[i];
    return file;
}

std::vector<std::pair<std::string, Bytes>> HandLaid() {
    std::vector<std::pair<std::string, Bytes>> seeds;
    const IsdRecord everyday = Everyday();
    const std::size_t body = tolvane::tools::RecordBodySize(everyday);
    seeds.emplace_back("in-place", Placed(everyday, 100, 600));
    seeds.emplace_back("straddled", Placed(everyday, kBlock - 40, kBlock + 400));
    seeds.emplace_back("ends-at-block-end", Placed(everyday, kBlock + 1 - body, kBlock + 300));
    seeds.emplace_back("straddle-at-file-end", Placed(everyday, kBlock - 40, kBlock));

    IsdRecord cut = everyday;
    cut.rawLength[1] = std::make_pair(std::uint8_t{0x2D}, std::uint8_t{0x01});  // 301: over every limit
    seeds.emplace_back("cut-short-field-1", Placed(cut, 50, 700));

    IsdRecord comment = everyday;
    comment.field[6] = std::string(32, 'c');
    comment.rawLength[6] = std::make_pair(std::uint8_t{0x20}, std::uint8_t{0x20});  // read as 32
    seeds.emplace_back("comment-exception", Placed(comment, 50, 700));

    IsdRecord badTimeOff = everyday;
    badTimeOff.field[41] = "abc";
    seeds.emplace_back("time-off-no-number", Placed(badTimeOff, 50, 700));

    IsdRecord exponent = everyday;
    exponent.dateText = " 3.95e4 ";
    seeds.emplace_back("date-exponent", Placed(exponent, 50, 700));

    IsdRecord comma = everyday;
    comma.dateText = "39500,25";
    seeds.emplace_back("date-comma", Placed(comma, 50, 701));  // odd size: read with ','

    IsdRecord huge = everyday;
    huge.dateText = "1e300";
    seeds.emplace_back("date-overflow", Placed(huge, 50, 700));

    IsdRecord longest = everyday;
    longest.field[20] = std::string(200, 'n');
    longest.field[1] = std::string(300 - 1, 'a');
    seeds.emplace_back("long-fields", Placed(longest, 60, 1400));
    longest.field[6] = std::string(200, 'c');
    longest.field[1].resize(200);  // within 1000 bytes, each long text at its limit but the address
    seeds.emplace_back("long-fields-straddled", Placed(longest, kBlock - 300, kBlock + 900));
    return seeds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_seeds FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    using tolvane::tools::LogKind;
    const std::pair<LogKind, const char*> kinds[] = {
        {LogKind::Realistic, "realistic"}, {LogKind::Damaged, "damaged"}, {LogKind::Noise, "noise"}};
    for (const auto& [kind, name] : kinds) {
        for (const std::int64_t size : {1500, 5000, 12000}) {
            tolvane::tools::LogOptions options;
            options.seed = static_cast<std::uint64_t>(size);
            options.kind = kind;
            options.targetBytes = size;
            options.damagePercent = 30;
            if (!Save(folder, std::string(name) + "-" + std::to_string(size), tolvane::tools::GenerateLog(options)))
                return 1;
        }
    }
    // A log that lost its head, and one at a sector's offset of an image: its
    // records meet the blocks at other places.
    tolvane::tools::LogOptions placed;
    placed.seed = 9;
    placed.targetBytes = 9000;
    placed.lostHeadBytes = 1000;
    if (!Save(folder, "realistic-lost-head", tolvane::tools::GenerateLog(placed))) return 1;
    placed.lostHeadBytes = 0;
    placed.offsetInImage = 512;
    if (!Save(folder, "realistic-at-offset", tolvane::tools::GenerateLog(placed))) return 1;
    for (const auto& [name, bytes] : HandLaid())
        if (!Save(folder, name, bytes)) return 1;
    return 0;
}
