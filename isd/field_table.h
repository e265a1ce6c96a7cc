// The 62 places of a record's field sequence, as the log lays them out: the
// length rule of each place's length word, its limit, and what follows its
// text. A record is read by this one table whether it lies in its block or
// was reassembled from two: one record gives one line wherever the blocks
// fall. What each place becomes in ADIF is convert/'s field mapping.
#pragma once

#include <array>
#include <cstdint>

#include "isd/length_word.h"

namespace tolvane::isd {

// How a place's length word is read.
enum class WordRule {
    SpaceAsZero,       // FixLengthBytes
    PairedSpace,       // ADDRESS
    CommentException,  // space-as-zero, then the comment exception
};

struct FieldLayout {
    int place;
    int limit;
    WordRule rule;
    int bytesAfterText;          // two unread bytes follow DISTANCE's text
    bool limitTestedOnHighByte;  // places 49 to 56, for a record in its block: a length over the limit is met
                                 // on the word's second byte, and scanning resumes there
};

constexpr int kFieldPlaces = 62;

// The layout of each place, in order.
// clang-format off
inline constexpr std::array<FieldLayout, kFieldPlaces> kFieldLayout = {{
    {1, 300, WordRule::PairedSpace, 0, false},
    {2, 100, WordRule::SpaceAsZero, 2, false},
    {3, 100, WordRule::SpaceAsZero, 0, false},
    {4, 100, WordRule::SpaceAsZero, 0, false},
    {5, 100, WordRule::SpaceAsZero, 0, false},
    {6, 200, WordRule::CommentException, 0, false},
    {7, 100, WordRule::SpaceAsZero, 0, false},
    {8, 100, WordRule::SpaceAsZero, 0, false},
    {9, 100, WordRule::SpaceAsZero, 0, false},
    {10, 100, WordRule::SpaceAsZero, 0, false},
    {11, 100, WordRule::SpaceAsZero, 0, false},
    {12, 100, WordRule::SpaceAsZero, 0, false},
    {13, 100, WordRule::SpaceAsZero, 0, false},
    {14, 100, WordRule::SpaceAsZero, 0, false},
    {15, 100, WordRule::SpaceAsZero, 0, false},
    {16, 100, WordRule::SpaceAsZero, 0, false},
    {17, 100, WordRule::SpaceAsZero, 0, false},
    {18, 100, WordRule::SpaceAsZero, 0, false},
    {19, 100, WordRule::SpaceAsZero, 0, false},
    {20, 200, WordRule::SpaceAsZero, 0, false},
    {21, 100, WordRule::SpaceAsZero, 0, false},
    {22, 100, WordRule::SpaceAsZero, 0, false},
    {23, 100, WordRule::SpaceAsZero, 0, false},
    {24, 100, WordRule::SpaceAsZero, 0, false},
    {25, 100, WordRule::SpaceAsZero, 0, false},
    {26, 100, WordRule::SpaceAsZero, 0, false},
    {27, 100, WordRule::SpaceAsZero, 0, false},
    {28, 100, WordRule::SpaceAsZero, 0, false},
    {29, 100, WordRule::SpaceAsZero, 0, false},
    {30, 100, WordRule::SpaceAsZero, 0, false},
    {31, 100, WordRule::SpaceAsZero, 0, false},
    {32, 100, WordRule::SpaceAsZero, 0, false},
    {33, 100, WordRule::SpaceAsZero, 0, false},
    {34, 100, WordRule::SpaceAsZero, 0, false},
    {35, 100, WordRule::SpaceAsZero, 0, false},
    {36, 100, WordRule::SpaceAsZero, 0, false},
    {37, 100, WordRule::SpaceAsZero, 0, false},
    {38, 100, WordRule::SpaceAsZero, 0, false},
    {39, 100, WordRule::SpaceAsZero, 0, false},
    {40, 100, WordRule::SpaceAsZero, 0, false},
    {41, 100, WordRule::SpaceAsZero, 0, false},
    {42, 100, WordRule::SpaceAsZero, 0, false},
    {43, 100, WordRule::SpaceAsZero, 0, false},
    {44, 100, WordRule::SpaceAsZero, 0, false},
    {45, 100, WordRule::SpaceAsZero, 0, false},
    {46, 100, WordRule::SpaceAsZero, 0, false},
    {47, 100, WordRule::SpaceAsZero, 0, false},
    {48, 100, WordRule::SpaceAsZero, 0, false},
    {49, 100, WordRule::SpaceAsZero, 0, true},
    {50, 100, WordRule::SpaceAsZero, 0, true},
    {51, 100, WordRule::SpaceAsZero, 0, true},
    {52, 100, WordRule::SpaceAsZero, 0, true},
    {53, 100, WordRule::SpaceAsZero, 0, true},
    {54, 100, WordRule::SpaceAsZero, 0, true},
    {55, 100, WordRule::SpaceAsZero, 0, true},
    {56, 100, WordRule::SpaceAsZero, 0, true},
    {57, 100, WordRule::SpaceAsZero, 0, false},
    {58, 100, WordRule::SpaceAsZero, 0, false},
    {59, 100, WordRule::SpaceAsZero, 0, false},
    {60, 100, WordRule::SpaceAsZero, 0, false},
    {61, 100, WordRule::SpaceAsZero, 0, false},
    {62, 100, WordRule::SpaceAsZero, 0, false},
}};
// clang-format on

// The layout of a place, 1 to 62.
inline const FieldLayout& LayoutOfPlace(int place) { return kFieldLayout[static_cast<std::size_t>(place - 1)]; }

// The most bytes a record's fields can take, from field 1's length word on:
// every length word with its two bytes and the two after them, every text at
// its place's limit, every byte that follows a text. Checked against the table where it is defined.
constexpr int kGreatestFieldsExtent = 6728;

constexpr int GreatestFieldsExtent() {
    int extent = 0;
    for (const FieldLayout& field : kFieldLayout) extent += 2 + field.limit + field.bytesAfterText;
    return extent + 2;  // the last word's span reaches two bytes past the word
}
static_assert(GreatestFieldsExtent() == kGreatestFieldsExtent);

// The greatest limit of any place: the longest text a field may have.
constexpr int LargestLimit() {
    int largest = 0;
    for (const FieldLayout& field : kFieldLayout)
        if (field.limit > largest) largest = field.limit;
    return largest;
}

// The bytes a length word is decoded from: its two and the two after them
// (the comment exception reads the second of those).
constexpr int kLengthWordSpan = 4;

// The length a word gives under `rule`; `span` holds kLengthWordSpan bytes
// from the word's low byte on. Unsigned, so that adding it to a position
// widens nothing.
inline std::uint32_t WordLength(WordRule rule, const std::uint8_t* span) {
    const std::uint8_t lowByte = span[0];
    const std::uint8_t highByte = span[1];
    int length = 0;
    if (rule == WordRule::SpaceAsZero) length = SpaceAsZeroLength(lowByte, highByte);
    else if (rule == WordRule::PairedSpace) length = PairedSpaceLength(lowByte, highByte);
    else length = CommentLength(lowByte, highByte, span[3]);
    return static_cast<std::uint32_t>(length);
}

// Limits stay below 0x2000, the least word whose high byte is a blank.
constexpr std::uint32_t kLimitsBelow = 0x2000;
static_assert(LargestLimit() < static_cast<int>(kLimitsBelow));

// A length word read against its place's limit at once: true when its length
// under `rule` is within `limit` (below kLimitsBelow), false when it is over;
// `length` is the length either way. A word within the limit as it stands
// has a high byte below 0x20, so when its low byte is no blank either it
// holds none and reads as it stands under every rule: that usual case costs
// one load and two tests. Every other word is read by WordLength and then
// compared; the usual case gives what that gives
// (testing::LengthAgainstLimitByteByByte).
// The other words' rule, out of line: taken inline, its loads and tests
// were hoisted into the usual case. The rule is handed over where it lies,
// so that it is loaded there, not at every word.
[[gnu::noinline, gnu::cold]] inline std::uint32_t WordLengthOutOfLine(const WordRule& rule, const std::uint8_t* span) {
    return WordLength(rule, span);
}

inline bool LengthWithinLimit(const WordRule& rule, std::uint32_t limit, const std::uint8_t* span,
                              std::uint32_t& length) {
    const std::uint32_t asItStands = span[0] | std::uint32_t{span[1]} << 8;
    // An empty field, about a third of a record's places, is told by its
    // word alone: zero is within every limit and holds no blank. The
    // caller's own test of an empty text then decides it, before the limit
    // is looked at.
    length = asItStands;
    if (asItStands == 0) return true;
    if (asItStands <= limit && span[0] != kBlank) [[likely]]
        return true;
    length = WordLengthOutOfLine(rule, span);
    return length <= limit;
}

}  // namespace tolvane::isd
