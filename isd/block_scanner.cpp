#include "isd/block_scanner.h"

#include <cstring>

#include "isd/length_word.h"

namespace tolvane::isd {

std::int64_t FindRecordStart(const std::uint8_t* block, std::int64_t from, std::int64_t delivered) {
    while (from <= delivered) {
        const void* found = std::memchr(block + from - 1, kMarker, static_cast<std::size_t>(delivered - from + 1));
        if (found == nullptr) break;
        const std::int64_t p = static_cast<const std::uint8_t*>(found) - block + 1;
        if (RecordLengthAt(block, p) <= kLargestRecord) return p;
        from = p + 1;
    }
    return delivered + 1;
}

namespace {

struct Scan {
    BlockSource& source;
    ScanState& state;
    RecordDecoder& decoder;
    ScanProgress* progress;

    // One read of up to a block. Positions the read did not deliver are
    // cleared, so a record cut off by the end of the file meets zeros.
    void Read() {
        state.bytesRead = source.ReadBlock(state.blockBuffer, kBlockSize);
        std::memset(state.blockBuffer + state.bytesRead, 0, static_cast<std::size_t>(kBlockSize - state.bytesRead));
        state.totalBytesRead += state.bytesRead;
        if (progress != nullptr) progress->BytesScanned(state.totalBytesRead);
    }

    ByteArea Block() const { return {state.blockBuffer, kBlockSize, kZerosAfterArea}; }

    // The source offset of a position of the block now in blockBuffer.
    std::int64_t OffsetInSource(std::int64_t position) const {
        return state.totalBytesRead - state.bytesRead + position - 1;
    }

    RecordReport Decode(const RecordStart& record) {
        const RecordReport report = decoder.Decode(record);
        switch (report.end) {
        case RecordEnd::Complete: ++state.counts.complete; break;
        case RecordEnd::CutShort: ++state.counts.cutShort; break;
        case RecordEnd::Dropped: ++state.counts.dropped; break;
        }
        return report;
    }

    int RecordLength(std::int64_t p) const { return RecordLengthAt(state.blockBuffer, p); }

    void DecodeInPlace(std::int64_t p) {
        const std::uint8_t dateLengthByte = p == 1 ? state.carryByte : Block().At(p - 1);
        const RecordReport report = Decode({Block(), p, dateLengthByte, OffsetInSource(p)});
        state.scanPos = ResumeAfterInPlace(p, report);
    }

    // A record that runs past its block: its tail and the start of the next
    // block, read now, go into the carry area; scanning then goes on at the
    // start of that next block, whose bytes are scanned once more.
    void DecodeStraddled(std::int64_t p, int recordLength) {
        const std::int64_t sourceOffset = OffsetInSource(p);
        std::memset(state.carryArea, 0, kLargestRecord + 1);  // what lies beyond is never written
        const int tail = static_cast<int>(kBlockSize + 2 - p);
        std::memcpy(state.carryArea, state.blockBuffer + (p - 2), static_cast<std::size_t>(tail));
        state.carryByte = state.blockBuffer[kBlockSize - 1];
        Read();
        const int continuation = recordLength + 1 - tail;
        std::memcpy(state.carryArea + tail, state.blockBuffer, static_cast<std::size_t>(continuation));
        const ByteArea carry{state.carryArea, recordLength + 1, kLargestRecord - recordLength + kZerosAfterArea};
        Decode({carry, 2, carry.At(1), sourceOffset});
        state.scanPos = 1;
    }

    std::int64_t NextRecordStart(std::int64_t from) const {
        return FindRecordStart(state.blockBuffer, from, state.bytesRead);
    }

    // Decodes the record whose marker a record start was found at, in place
    // or straddled; scanPos is then where scanning goes on.
    void DecodeAt(std::int64_t p) {
        const int recordLength = RecordLength(p);
        if (p + recordLength <= kBlockSize) DecodeInPlace(p);
        else DecodeStraddled(p, recordLength);
    }

    // Asked before every block's read and every record start's decode (a
    // straddled record's continuation read comes after it): a chain of
    // straddled records never returns to the top of a block, and a stop is
    // still answered within one record.
    bool StopRequested() const { return progress != nullptr && progress->StopRequested(); }

    void Run() {
        do {
            if (StopRequested()) return;
            Read();
            state.scanPos = 1;
            for (std::int64_t p = NextRecordStart(1); p <= state.bytesRead; p = NextRecordStart(state.scanPos)) {
                if (StopRequested()) return;
                DecodeAt(p);
            }
            state.carryByte = state.blockBuffer[kBlockSize - 1];
        } while (state.bytesRead != 0);
    }
};

}  // namespace

void ScanSource(BlockSource& source, ScanState& state, RecordDecoder& decoder, ScanProgress* progress) {
    Scan{source, state, decoder, progress}.Run();
}

}  // namespace tolvane::isd
