// The search for the next byte of a given value, which the scanner's
// record-start search skips with: bytes without records (the zeros and free
// space of a disk image) pass at the speed of the library's search.
#pragma once

#include <cstdint>
#include <cstring>

namespace tolvane::isd {

// The first byte of value `byte` in [from, end), or `end` when there is none.
// memchr tests many bytes at a time and gives the first match, as testing
// each byte in turn does (testing::FirstByteByteByByte, compared with it in
// the tests).
inline const std::uint8_t* FirstByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t byte) {
    if (from >= end) return end;
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found != nullptr ? static_cast<const std::uint8_t*>(found) : end;
}

namespace testing {

// The straightforward way of FirstByte: each byte tested in turn.
inline const std::uint8_t* FirstByteByteByByte(const std::uint8_t* from, const std::uint8_t* end, std::uint8_t byte) {
    for (; from < end; ++from)
        if (*from == byte) return from;
    return end;
}

}  // namespace testing
}  // namespace tolvane::isd
