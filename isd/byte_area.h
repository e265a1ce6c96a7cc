// A checked view of the bytes a record is read from. Positions count from 1.
// Every byte a decoder takes goes through At(), which gives 0x00 for any
// position outside the area, so no record, however damaged, reads past it.
#pragma once

#include <cstdint>

namespace tolvane::isd {

class ByteArea {
public:
    ByteArea(const std::uint8_t* bytes, int size) : bytes_(bytes), size_(size) {}

    std::uint8_t At(std::int64_t position) const {
        if (position < 1 || position > size_) return 0;
        return bytes_[position - 1];
    }

    // The `count` bytes from `position` on, each one as At() gives it: a view
    // straight into the area when all of them lie inside it (the usual case,
    // which costs no copy), else copied into `scratch`, which holds `count`.
    const std::uint8_t* Bytes(std::int64_t position, int count, std::uint8_t* scratch) const {
        if (position >= 1 && position - 1 + count <= size_) return bytes_ + (position - 1);
        CopyOut(position, count, scratch);
        return scratch;
    }

private:
    // Copies `count` bytes from `position` on, each one as At() gives it.
    void CopyOut(std::int64_t position, int count, std::uint8_t* out) const {
        for (int i = 0; i < count; ++i) out[i] = At(position + i);
    }

    const std::uint8_t* bytes_;
    int size_;
};

}  // namespace tolvane::isd
