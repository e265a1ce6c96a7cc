// The 62 places of a record's field sequence, as the log lays them out: the
// length rule of each place's length word, its limit in each way of reading,
// and what follows its text. Both forms of the field chain walk this one
// table; what each place becomes in ADIF is convert/'s field mapping.
#pragma once

#include <array>
#include <cstdint>

#include "isd/length_word.h"

namespace tolvane::isd {

// How a record is read: in place, from the block its marker was found in, or
// straddled, from the carry area it was reassembled in.
enum class ChainForm { InPlace, Straddled };

enum class PlaceRule {
    SpaceAsZero,       // FixLengthBytes
    PairedInPlace,     // paired-space in place, space-as-zero straddled (ADDRESS)
    CommentException,  // space-as-zero, then the comment exception
};

struct FieldLayout {
    int place;
    int limitInPlace;
    int limitStraddled;
    PlaceRule rule;
    int bytesAfterText;          // two unread bytes follow DISTANCE's text
    bool limitTestedOnHighByte;  // places 49 to 56, in place: a length over the limit is met on the word's
                                 // second byte, and scanning resumes there

    constexpr int Limit(ChainForm form) const { return form == ChainForm::InPlace ? limitInPlace : limitStraddled; }
};

constexpr int kFieldPlaces = 62;

// The layout of each place, in order.
// clang-format off
inline constexpr std::array<FieldLayout, kFieldPlaces> kFieldLayout = {{
    {1, 300, 100, PlaceRule::PairedInPlace, 0, false},
    {2, 100, 100, PlaceRule::SpaceAsZero, 2, false},
    {3, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {4, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {5, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {6, 100, 200, PlaceRule::CommentException, 0, false},
    {7, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {8, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {9, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {10, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {11, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {12, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {13, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {14, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {15, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {16, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {17, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {18, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {19, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {20, 200, 100, PlaceRule::SpaceAsZero, 0, false},
    {21, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {22, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {23, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {24, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {25, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {26, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {27, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {28, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {29, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {30, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {31, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {32, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {33, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {34, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {35, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {36, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {37, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {38, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {39, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {40, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {41, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {42, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {43, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {44, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {45, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {46, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {47, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {48, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {49, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {50, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {51, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {52, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {53, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {54, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {55, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {56, 100, 100, PlaceRule::SpaceAsZero, 0, true},
    {57, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {58, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {59, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {60, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {61, 100, 100, PlaceRule::SpaceAsZero, 0, false},
    {62, 100, 100, PlaceRule::SpaceAsZero, 0, false},
}};
// clang-format on

// The layout of a place, 1 to 62.
inline const FieldLayout& LayoutOfPlace(int place) { return kFieldLayout[static_cast<std::size_t>(place - 1)]; }

// How a length word is read once the form is known.
enum class WordRule {
    SpaceAsZero,
    PairedSpace,
    CommentException,
};

// The rule a field's length word is read by in this form.
constexpr WordRule RuleInForm(const FieldLayout& field, ChainForm form) {
    switch (field.rule) {
    case PlaceRule::PairedInPlace: return form == ChainForm::InPlace ? WordRule::PairedSpace : WordRule::SpaceAsZero;
    case PlaceRule::CommentException: return WordRule::CommentException;
    case PlaceRule::SpaceAsZero: break;
    }
    return WordRule::SpaceAsZero;
}

// The most bytes a record's fields can take, from field 1's length word on,
// in either form: every length word with its two bytes and the two after
// them, every text at the greater of its place's limits, every byte that
// follows a text. Checked against the table where it is defined.
constexpr int kGreatestFieldsExtent = 6728;

constexpr int GreatestFieldsExtent() {
    int extent = 0;
    for (const FieldLayout& field : kFieldLayout) {
        const int limit = field.limitInPlace > field.limitStraddled ? field.limitInPlace : field.limitStraddled;
        extent += 2 + limit + field.bytesAfterText;
    }
    return extent + 2;  // the last word's span reaches two bytes past the word
}
static_assert(GreatestFieldsExtent() == kGreatestFieldsExtent);

// The greatest limit of any place in either form: the longest text a field
// may have.
constexpr int LargestLimit() {
    int largest = 0;
    for (const FieldLayout& field : kFieldLayout) {
        if (field.limitInPlace > largest) largest = field.limitInPlace;
        if (field.limitStraddled > largest) largest = field.limitStraddled;
    }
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
// were hoisted into the usual case.
[[gnu::noinline, gnu::cold]] inline std::uint32_t WordLengthOutOfLine(WordRule rule, const std::uint8_t* span) {
    return WordLength(rule, span);
}

inline bool LengthWithinLimit(WordRule rule, std::uint32_t limit, const std::uint8_t* span, std::uint32_t& length) {
    const std::uint32_t asItStands = span[0] | std::uint32_t{span[1]} << 8;
    if (asItStands <= limit && span[0] != kBlank) [[likely]] {
        length = asItStands;
        return true;
    }
    length = WordLengthOutOfLine(rule, span);
    return length <= limit;
}

}  // namespace tolvane::isd
