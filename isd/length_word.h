// Length words: two bytes, low byte first, in which a byte 0x20 (a blank)
// may stand for 0. Two rules say when it does.
#pragma once

#include <cstdint>

namespace tolvane::isd {

constexpr std::uint8_t kBlank = 0x20;

// The space-as-zero rule: each byte that holds 0x20 counts as 0, on its own.
// Rewrites the two raw bytes in place.
inline void FixLengthBytes(std::uint8_t& lowByte, std::uint8_t& highByte) {
    if (lowByte == kBlank) lowByte = 0;
    if (highByte == kBlank) highByte = 0;
}

inline int SpaceAsZeroLength(std::uint8_t lowByte, std::uint8_t highByte) {
    FixLengthBytes(lowByte, highByte);
    return lowByte + 256 * highByte;
}

// The paired-space rule: a high byte 0x20 counts as 0; a low byte 0x20 counts
// as 0 only when the high byte is 0x20 too.
inline int PairedSpaceLength(std::uint8_t lowByte, std::uint8_t highByte) {
    if (highByte == kBlank) {
        highByte = 0;
        if (lowByte == kBlank) lowByte = 0;
    }
    return lowByte + 256 * highByte;
}

// The comment field's exception: a length of 0 whose raw low byte was a blank
// counts as 32 when the second byte after the length word is above 0x20.
inline int CommentLength(std::uint8_t lowByte, std::uint8_t highByte, std::uint8_t secondTextByte) {
    const int length = SpaceAsZeroLength(lowByte, highByte);
    if (length == 0 && lowByte == kBlank && secondTextByte > kBlank) return 32;
    return length;
}

}  // namespace tolvane::isd
