#include "isd/block_scanner.h"

#include <cstring>

#include "isd/length_word.h"

namespace tolvane::isd {
namespace {

using convert::ChainEnd;
using convert::ChainResult;

struct Scan {
    BlockSource& source;
    ScanState& s;
    convert::ChainContext& chain;
    ScanProgress* progress;

    // One read of up to a block. Positions the read did not deliver are
    // cleared, so a record cut off by the end of the file meets zeros.
    void Read() {
        s.BytesRead = source.ReadBlock(s.BlockBuffer, kBlockSize);
        std::memset(s.BlockBuffer + s.BytesRead, 0, static_cast<std::size_t>(kBlockSize - s.BytesRead));
        s.TotalBytesRead += s.BytesRead;
        if (progress != nullptr) progress->BytesScanned(s.TotalBytesRead);
    }

    ByteArea Block() const { return {s.BlockBuffer, kBlockSize}; }
    std::uint8_t BlockAt(std::int64_t position) const { return Block().At(position); }

    void Count(ChainEnd end) {
        switch (end) {
        case ChainEnd::Complete: ++s.counts.complete; break;
        case ChainEnd::CutShort: ++s.counts.cutShort; break;
        case ChainEnd::FailedDate: ++s.counts.droppedForDate; break;
        }
    }

    // The record length in front of a marker at p; 0 when it would begin in
    // front of the block.
    int RecordLength(std::int64_t p) const {
        if (p < 6) return 0;
        return SpaceAsZeroLength(BlockAt(p - 5), BlockAt(p - 4));
    }

    void DecodeInPlace(std::int64_t p) {
        const std::uint8_t dateLength = p == 1 ? s.CarryByte : BlockAt(p - 1);
        const ChainResult result = convert::RunFieldChain(Block(), p, dateLength, ChainForm::InPlace, chain);
        Count(result.end);
        switch (result.end) {
        case ChainEnd::Complete: s.ScanPos = result.position + 1; break;  // where field 62's text begins
        case ChainEnd::CutShort: s.ScanPos = result.position; break;      // the offending length word
        case ChainEnd::FailedDate: s.ScanPos = p + 1; break;
        }
    }

    // A record that runs past its block: its tail and the start of the next
    // block, read now, go into the carry area; scanning then goes on at the
    // start of that next block.
    void DecodeStraddled(std::int64_t p) {
        const int length = s.FieldLen;
        std::memset(s.CarryArea, 0, sizeof s.CarryArea);
        const int tail = static_cast<int>(kBlockSize + 2 - p);
        std::memcpy(s.CarryArea, s.BlockBuffer + (p - 2), static_cast<std::size_t>(tail));
        s.CarryByte = s.BlockBuffer[kBlockSize - 1];
        Read();
        const int continuation = length + 1 - tail;
        std::memcpy(s.CarryArea + tail, s.BlockBuffer, static_cast<std::size_t>(continuation));
        s.CarryLength = length + 1;
        const ByteArea carry{s.CarryArea, s.CarryLength};
        const ChainResult result = convert::RunFieldChain(carry, 2, carry.At(1), ChainForm::Straddled, chain);
        Count(result.end);
        s.ScanPos = 1;
    }

    // Moves ScanPos to the next marker among the delivered bytes, or past
    // them: every position in between fails the record-start test at its
    // first step, so the scan may pass over them at once.
    void SkipToMarker() {
        const std::int64_t from = s.ScanPos - 1;
        const void* found = std::memchr(s.BlockBuffer + from, kMarker, static_cast<std::size_t>(s.BytesRead - from));
        s.ScanPos = found != nullptr ? static_cast<const std::uint8_t*>(found) - s.BlockBuffer + 1 : s.BytesRead + 1;
    }

    // The rest of the record-start test at a marker (SkipToMarker found it),
    // and the resumption after it.
    void TestMarker() {
        const std::int64_t p = s.ScanPos;
        s.FieldLen = RecordLength(p);
        if (s.FieldLen > kLargestRecord) {
            s.ScanPos = p + 1;
            return;
        }
        if (p + s.FieldLen <= kBlockSize) DecodeInPlace(p);
        else DecodeStraddled(p);
    }

    void Run() {
        do {
            Read();
            s.BlocksRead += 1;
            s.ScanPos = 1;
            while (s.ScanPos <= s.BytesRead) {
                SkipToMarker();
                if (s.ScanPos <= s.BytesRead) TestMarker();
            }
            s.CarryByte = s.BlockBuffer[kBlockSize - 1];
        } while (s.BytesRead != 0);
    }
};

}  // namespace

void ScanSource(BlockSource& source, ScanState& state, convert::ChainContext& chain, ScanProgress* progress) {
    Scan{source, state, chain, progress}.Run();
}

}  // namespace tolvane::isd
