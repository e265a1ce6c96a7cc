// Length words: two bytes, low byte first, in which a byte 0x20 (a blank)
// may stand for 0. Two rules say when it does.
#pragma once

#include <cstdint>

namespace tolvane::isd {

constexpr std::uint8_t kBlank = 0x20;

// The space-as-zero rule: each byte that holds 0x20 counts as 0, on its own.
// Rewrites the two raw bytes in place.
inline void FixLengthBytes(std::uint8_t& LenLo, std::uint8_t& LenHi) {
    if (LenLo == kBlank) LenLo = 0;
    if (LenHi == kBlank) LenHi = 0;
}

inline int SpaceAsZeroLength(std::uint8_t LenLo, std::uint8_t LenHi) {
    FixLengthBytes(LenLo, LenHi);
    return LenLo + 256 * LenHi;
}

// The paired-space rule: a high byte 0x20 counts as 0; a low byte 0x20 counts
// as 0 only when the high byte is 0x20 too.
inline int PairedSpaceLength(std::uint8_t LenLo, std::uint8_t LenHi) {
    if (LenHi == kBlank) {
        LenHi = 0;
        if (LenLo == kBlank) LenLo = 0;
    }
    return LenLo + 256 * LenHi;
}

// The comment field's exception: a length of 0 whose raw low byte was a blank
// counts as 32 when the second byte after the length word is above 0x20.
inline int CommentLength(std::uint8_t LenLo, std::uint8_t LenHi, std::uint8_t secondTextByte) {
    const int length = SpaceAsZeroLength(LenLo, LenHi);
    if (length == 0 && LenLo == kBlank && secondTextByte > kBlank) return 32;
    return length;
}

}  // namespace tolvane::isd
