// A checked view of the bytes a record is read from. Positions count from 1.
// Every byte a decoder takes goes through At(), or through Bytes() that
// gives the same, which give 0x00 for any position outside the area, so no
// record, however damaged, reads past it.
#pragma once

#include <cstdint>

namespace tolvane::isd {

class ByteArea {
public:
    // `zerosAfter`: how many bytes of 0x00 follow the area in memory. They are
    // exactly what At() gives past the area's end, so a read that stays
    // within them may take its bytes straight from memory.
    ByteArea(const std::uint8_t* bytes, int size, int zerosAfter = 0)
        : bytes_(bytes), size_(size), zerosAfter_(zerosAfter) {}

    std::uint8_t At(std::int64_t position) const {
        if (position < 1 || position > size_) return 0;
        return bytes_[position - 1];
    }

    // True when the `count` bytes from `position` on lie inside the area or
    // the zeros after it: memory holds them as At() gives them.
    bool InMemory(std::int64_t position, std::int64_t count) const {
        return position >= 1 && position - 1 + count <= std::int64_t{size_} + zerosAfter_;
    }

    // The bytes from `position` on, straight from memory. Only for bytes a
    // check of InMemory() has covered: the one check then serves any number
    // of reads inside what it covered.
    const std::uint8_t* Unchecked(std::int64_t position) const { return bytes_ + (position - 1); }

    // The `count` bytes from `position` on, each one as At() gives it: a view
    // straight into memory when all of them lie there (the usual case, which
    // costs no copy), else copied into `scratch`, which holds `count`.
    const std::uint8_t* Bytes(std::int64_t position, int count, std::uint8_t* scratch) const {
        if (InMemory(position, count)) return Unchecked(position);
        CopyOut(position, count, scratch);
        return scratch;
    }

    // The same bytes with no zeros known after them: every read checked.
    ByteArea WithoutZerosAfter() const { return {bytes_, size_}; }

private:
    // Copies `count` bytes from `position` on, each one as At() gives it.
    void CopyOut(std::int64_t position, int count, std::uint8_t* out) const {
        for (int i = 0; i < count; ++i) out[i] = At(position + i);
    }

    const std::uint8_t* bytes_;
    int size_;
    int zerosAfter_;
};

}  // namespace tolvane::isd
