#include <gtest/gtest.h>

#include "isd/length_word.h"

namespace tolvane::isd {
namespace {

struct LengthCase {
    std::uint8_t lo, hi;
    int spaceAsZero, pairedSpace;
    const char* why;
};

TEST(LengthWord, BothRules) {
    const LengthCase cases[] = {
        {0x20, 0x20, 0, 0, "two blanks are 0 under both rules"},
        {0x20, 0x00, 0, 32, "a lone blank low byte counts as 32 only under the paired rule"},
        {0x05, 0x20, 5, 5, "a blank high byte is 0 under both"},
        {0x20, 0x01, 256, 288, ""},
        {0x2C, 0x01, 300, 300, ""},
        {0xFF, 0xFF, 65535, 65535, "largest word"},
        {0x00, 0x00, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(SpaceAsZeroLength(c.lo, c.hi), c.spaceAsZero) << int(c.lo) << "," << int(c.hi);
        EXPECT_EQ(PairedSpaceLength(c.lo, c.hi), c.pairedSpace) << int(c.lo) << "," << int(c.hi);
    }
}

TEST(LengthWord, FixLengthBytesRewritesInPlace) {
    std::uint8_t lo = 0x20, hi = 0x20;
    FixLengthBytes(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 0);
}

TEST(LengthWord, CommentException) {
    struct Case { std::uint8_t lo, hi, second; int length; const char* why; } cases[] = {
        {0x20, 0x00, 'B', 32, "text \"AB\" behind 0x20 0x00: 32"},
        {0x20, 0x00, ' ', 0, "\"A \": the second byte is a blank, so 0"},
        {0x20, 0x20, 'B', 32, "the raw high byte plays no part"},
        {0x00, 0x00, 'B', 0, "a real zero low byte is not the exception"},
        {0x20, 0x01, 'B', 256, "only a length of 0 is replaced"},
        {0x20, 0x00, 0x21, 32, "0x21 is above 0x20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(CommentLength(c.lo, c.hi, c.second), c.length);
    }
}

}  // namespace
}  // namespace tolvane::isd
