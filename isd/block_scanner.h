// The block scanner: reads the source 2048 bytes at a time, tests every
// position for a record start, and hands each record to a decoder, in place
// or, when it runs past its block, reassembled in the carry area. From what
// the decoder reports it decides where scanning goes on.
#pragma once

#include <cstdint>
#include <string_view>

#include "isd/byte_area.h"
#include "isd/field_table.h"
#include "isd/length_word.h"

namespace tolvane::isd {

constexpr int kBlockSize = 2048;
constexpr int kLargestRecord = 1000;
// A record's first bytes, its record length word, lie this far in front of
// its marker (the two unused bytes and the date-length byte between).
constexpr int kRecordLengthBeforeMarker = 5;
constexpr std::uint8_t kMarker = 0xFE;

// Zeros kept after the block and after the carry area, never written: as many
// as a record whose marker lies in either can read past its end (its date
// text, at most 255 bytes, and its fields at their greatest), and a few more
// for a reader that takes whole pieces past a text's end. The field chain
// may then take a record's bytes straight from memory after one check.
constexpr int kZerosAfterArea = 256 + kGreatestFieldsExtent + 64;

// Where the source's bytes come from: the file in a run, memory in tests.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Up to `max` bytes in sequence; the count delivered, 0 at the end.
    // A failed read throws.
    virtual int ReadBlock(std::uint8_t* buffer, int max) = 0;
};

// Told after every read how many bytes of the source have been read in all;
// asked before every read and every record start's decode whether the scan
// is to stop there (the user asked the program to stop), so it is asked once
// per record start at most: keep it as cheap as reading a flag.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void BytesScanned(std::int64_t total) = 0;
    virtual bool StopRequested() { return false; }
};

// Room for the longest date text, for one that does not lie wholly in memory.
using DateTextScratch = std::uint8_t[255];

// A record start, as the scanner hands it over.
struct RecordStart {
    ByteArea area;                // the block, or the carry area of a straddled record
    std::int64_t marker;          // the marker's position in `area`, counted from 1
    std::uint8_t dateLengthByte;  // the byte in front of the marker
    std::int64_t sourceOffset;    // the marker's offset in the source, counted from 0

    // The date text: the dateLengthByte - 1 bytes after the marker (none for
    // a date-length byte of 0 or 1), each as the area's At() gives it. A view
    // into the area, or into `scratch` where the text runs past what memory
    // holds; valid while both are.
    std::string_view DateText(DateTextScratch& scratch) const {
        const int size = dateLengthByte > 1 ? dateLengthByte - 1 : 0;
        const std::uint8_t* bytes = area.Bytes(marker + 1, size, scratch);
        return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
    }
};

enum class RecordEnd {
    Complete,  // every field read; the line written
    CutShort,  // a length over its limit; the fields before it written
    Dropped,   // the date text gives no date; nothing written
};

// How a record ended and where its decoding stopped.
struct RecordReport {
    RecordEnd end;
    // The low byte of the length word the chain stopped on: field 62's
    // (Complete) or the one over its limit (CutShort). Unused for Dropped.
    std::int64_t lengthWordAt = 0;
    int place = 0;  // the place of that length word, 1 to 62
};

// Turns one record start into what it yields.
class RecordDecoder {
public:
    virtual ~RecordDecoder() = default;
    virtual RecordReport Decode(const RecordStart& record) = 0;
};

// How the record starts of a run ended.
struct SalvageCounts {
    std::int64_t complete = 0;
    std::int64_t cutShort = 0;
    std::int64_t dropped = 0;
};

// The scanner's state: one run's, fixed in size whatever the file's.
struct ScanState {
    std::uint8_t blockBuffer[kBlockSize + kZerosAfterArea] = {};
    // Holds any straddled record: the byte in front of the marker, then up to
    // 1000 bytes from the marker on.
    std::uint8_t carryArea[kLargestRecord + 1 + kZerosAfterArea] = {};
    std::uint8_t carryByte = 0;  // the last byte of the block before
    std::int64_t scanPos = 0;    // the position in blockBuffer, counted from 1
    std::int32_t bytesRead = 0;  // what the latest read delivered
    std::int64_t totalBytesRead = 0;
    SalvageCounts counts;
};

// Scans the whole source; returns when a read delivers no bytes, or before a
// read or a record start's decode when `progress` asks to stop. Every record
// decoded before then has been handed to the decoder whole.
void ScanSource(BlockSource& source, ScanState& state, RecordDecoder& decoder, ScanProgress* progress);

// The record length in front of a marker at position p of a block (from 1);
// 0 when it would begin in front of the block. From p = 6 on, both its bytes
// lie in the block.
inline int RecordLengthAt(const std::uint8_t* block, std::int64_t p) {
    if (p <= kRecordLengthBeforeMarker) return 0;
    return SpaceAsZeroLength(block[p - 1 - kRecordLengthBeforeMarker], block[p - kRecordLengthBeforeMarker]);
}

// The first position from `from` to `delivered` (counted from 1) where a
// record may start: a marker whose record length is not over the largest;
// delivered + 1 when there is none. The positions memchr passes over hold no
// marker, so they fail the test that each byte in turn would be put to
// (testing::FindRecordStartByteByByte); most blocks of a log hold few markers.
std::int64_t FindRecordStart(const std::uint8_t* block, std::int64_t from, std::int64_t delivered);

// Where scanning goes on in the block after a record decoded in place whose
// marker stood at `marker`.
inline std::int64_t ResumeAfterInPlace(std::int64_t marker, const RecordReport& report) {
    switch (report.end) {
    case RecordEnd::Complete: return report.lengthWordAt + 2;  // where field 62's text begins
    case RecordEnd::CutShort:  // on the offending length word, which is tested as a marker in turn
        return report.lengthWordAt + (LayoutOfPlace(report.place).limitTestedOnHighByte ? 1 : 0);
    case RecordEnd::Dropped: break;
    }
    return marker + 1;
}

}  // namespace tolvane::isd
