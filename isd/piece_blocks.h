// A source read in large pieces, served as the blocks the scanner asks for.
// A disk image of hundreds of gigabytes read 2048 bytes at a time costs a
// system call per block; read in pieces of megabytes it goes at the speed of
// the disk, and the scanner still sees the same bytes in the same blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "isd/block_scanner.h"

namespace tolvane::isd {

class BlocksFromPieces final : public BlockSource {
public:
    static constexpr int kPieceSize = 4 * 1024 * 1024;

    // `pieces` is read `pieceSize` bytes at a time; the piece's memory is
    // taken once, here.
    explicit BlocksFromPieces(BlockSource& pieces, int pieceSize = kPieceSize)
        : pieces_(pieces), piece_(static_cast<std::size_t>(pieceSize)) {}

    // Fills the buffer as a read of the source itself would: with `max`
    // bytes, fewer only at the end, so every block starts where it starts
    // when the source is read a block at a time.
    int ReadBlock(std::uint8_t* buffer, int max) override {
        int delivered = 0;
        while (delivered < max) {
            if (used_ == filled_ && !ReadPiece()) break;
            const int count = std::min(max - delivered, filled_ - used_);
            std::memcpy(buffer + delivered, piece_.data() + used_, static_cast<std::size_t>(count));
            used_ += count;
            delivered += count;
        }
        return delivered;
    }

private:
    bool ReadPiece() {
        filled_ = pieces_.ReadBlock(piece_.data(), static_cast<int>(piece_.size()));
        used_ = 0;
        return filled_ > 0;
    }

    BlockSource& pieces_;
    std::vector<std::uint8_t> piece_;
    int filled_ = 0;
    int used_ = 0;
};

}  // namespace tolvane::isd
