#include "isd/block_scanner.h"

#include <cstring>

#include "isd/length_word.h"

namespace tolvane::isd {

namespace {

struct Scan {
    BlockSource& source;
    ScanState& s;
    RecordDecoder& decoder;
    ScanProgress* progress;

    // One read of up to a block. Positions the read did not deliver are
    // cleared, so a record cut off by the end of the file meets zeros.
    void Read() {
        s.bytesRead = source.ReadBlock(s.blockBuffer, kBlockSize);
        std::memset(s.blockBuffer + s.bytesRead, 0, static_cast<std::size_t>(kBlockSize - s.bytesRead));
        s.totalBytesRead += s.bytesRead;
        if (progress != nullptr) progress->BytesScanned(s.totalBytesRead);
    }

    ByteArea Block() const { return {s.blockBuffer, kBlockSize, kZerosAfterArea}; }

    // The source offset of a position of the block now in blockBuffer.
    std::int64_t OffsetInSource(std::int64_t position) const { return s.totalBytesRead - s.bytesRead + position - 1; }

    RecordReport Decode(const RecordStart& record) {
        const RecordReport report = decoder.Decode(record);
        switch (report.end) {
        case RecordEnd::Complete: ++s.counts.complete; break;
        case RecordEnd::CutShort: ++s.counts.cutShort; break;
        case RecordEnd::FailedDate: ++s.counts.droppedForDate; break;
        }
        return report;
    }

    // The record length in front of a marker at p; 0 when it would begin in
    // front of the block. From p = 6 on, both its bytes lie in the block.
    int RecordLength(std::int64_t p) const {
        if (p < 6) return 0;
        return SpaceAsZeroLength(s.blockBuffer[p - 6], s.blockBuffer[p - 5]);
    }

    void DecodeInPlace(std::int64_t p) {
        const std::uint8_t dateLengthByte = p == 1 ? s.carryByte : Block().At(p - 1);
        const RecordReport report = Decode({Block(), p, dateLengthByte, ChainForm::InPlace, OffsetInSource(p)});
        s.scanPos = ResumeAfterInPlace(p, report);
    }

    // A record that runs past its block: its tail and the start of the next
    // block, read now, go into the carry area; scanning then goes on at the
    // start of that next block, whose bytes are scanned once more.
    void DecodeStraddled(std::int64_t p, int recordLength) {
        const std::int64_t sourceOffset = OffsetInSource(p);
        std::memset(s.carryArea, 0, kLargestRecord + 1);  // what lies beyond is never written
        const int tail = static_cast<int>(kBlockSize + 2 - p);
        std::memcpy(s.carryArea, s.blockBuffer + (p - 2), static_cast<std::size_t>(tail));
        s.carryByte = s.blockBuffer[kBlockSize - 1];
        Read();
        const int continuation = recordLength + 1 - tail;
        std::memcpy(s.carryArea + tail, s.blockBuffer, static_cast<std::size_t>(continuation));
        const ByteArea carry{s.carryArea, recordLength + 1, kLargestRecord - recordLength + kZerosAfterArea};
        Decode({carry, 2, carry.At(1), ChainForm::Straddled, sourceOffset});
        s.scanPos = 1;
    }

    // The next position from `from` on where a record may start: a marker
    // among the delivered bytes whose record length is not over the largest.
    // Past the delivered bytes when there is none.
    std::int64_t NextRecordStart(std::int64_t from) const {
        for (std::int64_t p = from; p <= s.bytesRead; ++p)
            if (s.blockBuffer[p - 1] == kMarker && RecordLength(p) <= kLargestRecord) return p;
        return s.bytesRead + 1;
    }

    // Decodes the record whose marker a record start was found at, in place
    // or straddled; scanPos is then where scanning goes on.
    void DecodeAt(std::int64_t p) {
        const int recordLength = RecordLength(p);
        if (p + recordLength <= kBlockSize) DecodeInPlace(p);
        else DecodeStraddled(p, recordLength);
    }

    void Run() {
        do {
            Read();
            s.scanPos = 1;
            for (std::int64_t p = NextRecordStart(1); p <= s.bytesRead; p = NextRecordStart(s.scanPos)) DecodeAt(p);
            s.carryByte = s.blockBuffer[kBlockSize - 1];
        } while (s.bytesRead != 0);
    }
};

}  // namespace

void ScanSource(BlockSource& source, ScanState& state, RecordDecoder& decoder, ScanProgress* progress) {
    Scan{source, state, decoder, progress}.Run();
}

}  // namespace tolvane::isd
