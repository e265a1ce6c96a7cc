#include <gtest/gtest.h>

#include <vector>

#include "isd/field_table.h"
#include "isd/length_word.h"
#include "support/straightforward.h"

namespace tolvane::isd {
namespace {

struct LengthCase {
    std::uint8_t lo, hi;
    int spaceAsZero, pairedSpace;
    const char* why;
};

TEST(LengthWord, BothRules) {
    const LengthCase cases[] = {
        {0x20, 0x20, 0, 0, "two blanks are 0 under both rules: space-as-zero clears each byte in place"},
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

TEST(LengthWord, CommentException) {
    struct Case {
        std::uint8_t lo, hi, second;
        int length;
        const char* why;
    } cases[] = {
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

// The chain reads a length word as one span of four bytes, in place when the
// span lies inside the area. At the area's edges, where the span is cut, it
// must read what byte-by-byte reads through At() give: zeros outside.
TEST(LengthWord, SpanReadEqualsByteByByteReadAtTheAreaEdges) {
    const std::vector<std::uint8_t> contents[] = {
        {},                              // an empty area: every byte is outside
        {0x20},                          // a lone blank: the paired rule's case at the end
        {0x20, 0x00, 'A', 'B'},          // the comment exception, whole
        {0x20, 0x00, 'A'},               // the comment exception with its deciding byte cut off
        {0x20, 0x20, 0x20, 0x20, 0x20},  // blanks everywhere
        {0x05, 0x01, 0xFF, 0x7E, 0x20, 0x00, 0x41},
    };
    const WordRule rules[] = {WordRule::SpaceAsZero, WordRule::PairedSpace, WordRule::CommentException};
    for (const auto& bytes : contents) {
        const ByteArea area(bytes.data(), static_cast<int>(bytes.size()));
        const auto size = static_cast<std::int64_t>(bytes.size());
        for (std::int64_t at = -3; at <= size + 3; ++at) {
            for (const WordRule rule : rules) {
                std::uint8_t scratch[kLengthWordSpan];
                SCOPED_TRACE(::testing::Message()
                             << "area of " << size << ", word at " << at << ", rule " << static_cast<int>(rule));
                EXPECT_EQ(WordLength(rule, area.Bytes(at, kLengthWordSpan, scratch)),
                          testing::LengthByteByByte(rule, area, at));
            }
        }
    }
}

// A word is read against its limit with a test of the word as it stands
// first: every word, under every rule and at the limits the layout has and
// those beside them, must give the length and the answer that its rule byte
// by byte and a comparison give.
TEST(LengthWord, WithinLimitAsTheRuleAndAComparisonSay) {
    struct Case {
        std::uint8_t lo, hi, second;
        const char* why;
    } cases[] = {
        {0x05, 0x00, 'B', "as it stands"},
        {0x00, 0x00, 'B', "0 is within every limit"},
        {0x20, 0x00, 'B', "a blank low byte: 0, 32 paired, 32 for the comment before a letter"},
        {0x20, 0x00, ' ', "the comment exception not taken"},
        {0x20, 0x01, 'B', "288 paired, 256 under space-as-zero"},
        {0x2C, 0x01, 'B', "300, ADDRESS's limit in place"},
        {0x2D, 0x01, 'B', "301, one over it"},
        {0x64, 0x00, 'B', "100, the common limit"},
        {0x65, 0x00, 'B', "101, one over it"},
        {0x05, 0x20, 'B', "a blank high byte: over any limit as it stands, 5 by the rule"},
        {0x20, 0x20, 'B', "two blanks: 0 by every rule"},
        {0xFF, 0x1F, 'B', "the greatest word with no blank below 0x2000"},
        {0xFF, 0xFF, 'B', "the greatest word"},
    };
    const std::uint32_t limits[] = {0, 31, 32, 33, 100, 200, 255, 256, 287, 288, 300, kLimitsBelow - 1};
    const WordRule rules[] = {WordRule::SpaceAsZero, WordRule::PairedSpace, WordRule::CommentException};
    for (const auto& c : cases) {
        const std::uint8_t bytes[kLengthWordSpan] = {c.lo, c.hi, 'A', c.second};
        const ByteArea area(bytes, kLengthWordSpan);
        for (const WordRule rule : rules) {
            for (const std::uint32_t limit : limits) {
                SCOPED_TRACE(::testing::Message()
                             << c.why << ": rule " << static_cast<int>(rule) << ", limit " << limit);
                std::uint32_t fast = 0;
                std::uint32_t byteByByte = 0;
                EXPECT_EQ(LengthWithinLimit(rule, limit, bytes, fast),
                          testing::LengthAgainstLimitByteByByte(rule, limit, area, 1, byteByByte));
                EXPECT_EQ(fast, byteByByte);
            }
        }
    }
    std::uint32_t length = 0;
    const std::uint8_t address288[] = {0x20, 0x01, 'A', 'B'};
    EXPECT_TRUE(LengthWithinLimit(WordRule::PairedSpace, 300, address288, length));
    EXPECT_EQ(length, 288u) << "in place, ADDRESS's blank low byte counts as it stands";
    const std::uint8_t over[] = {0x2D, 0x01, 'A', 'B'};
    EXPECT_FALSE(LengthWithinLimit(WordRule::PairedSpace, 300, over, length));
    EXPECT_EQ(length, 301u) << "the length over the limit, for the report";
}

}  // namespace
}  // namespace tolvane::isd
