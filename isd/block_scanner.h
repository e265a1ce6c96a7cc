// The block scanner: reads the source 2048 bytes at a time, tests every
// position for a record start, and hands each record to the field chain, in
// place or, when it runs past its block, reassembled in the carry area.
#pragma once

#include <cstdint>

#include "convert/field_chain.h"

namespace tolvane::isd {

constexpr int kBlockSize = 2048;
constexpr int kLargestRecord = 1000;
constexpr std::uint8_t kMarker = 0xFE;

// Where the source's bytes come from: the file in a run, memory in tests.
class BlockSource {
public:
    virtual ~BlockSource() = default;
    // Up to `max` bytes in sequence; the count delivered, 0 at the end.
    // A failed read throws.
    virtual int ReadBlock(std::uint8_t* buffer, int max) = 0;
};

// Told after every read how many bytes of the source have been read in all.
class ScanProgress {
public:
    virtual ~ScanProgress() = default;
    virtual void BytesScanned(std::int64_t total) = 0;
};

// How the record starts of a run ended.
struct SalvageCounts {
    std::int64_t complete = 0;
    std::int64_t cutShort = 0;
    std::int64_t droppedForDate = 0;
};

// The scanner's state: one run's, fixed in size whatever the file's.
struct ScanState {
    std::uint8_t BlockBuffer[kBlockSize] = {};
    // Holds any straddled record: the byte in front of the marker, then up to
    // 1000 bytes from the marker on.
    std::uint8_t CarryArea[kLargestRecord + 1] = {};
    int CarryLength = 0;  // bytes of the record in CarryArea; zeros behind them
    std::uint8_t CarryByte = 0;
    std::int64_t ScanPos = 0;
    std::int32_t FieldLen = 0;
    std::int32_t BytesRead = 0;
    std::int32_t BlocksRead = 0;
    std::int64_t TotalBytesRead = 0;
    SalvageCounts counts;
};

// Scans the whole source; returns when a read delivers no bytes.
void ScanSource(BlockSource& source, ScanState& state, convert::ChainContext& chain, ScanProgress* progress);

}  // namespace tolvane::isd
