// The 62 places of a record's field sequence, as the log lays them out: the
// length rule of each place's length word, its limit in each way of reading,
// and what follows its text. Both forms of the field chain walk this one
// table; what each place becomes in ADIF is convert/'s field mapping.
#pragma once

#include <array>
#include <cstdint>

#include "isd/byte_area.h"
#include "isd/length_word.h"

namespace tolvane::isd {

// How a record is read: in place, from the block its marker was found in, or
// straddled, from the carry area it was reassembled in.
enum class ChainForm { InPlace, Straddled };

enum class LengthRule {
    SpaceAsZero,       // FixLengthBytes
    PairedInPlace,     // paired-space in place, space-as-zero straddled (ADDRESS)
    CommentException,  // space-as-zero, then the comment exception
};

struct FieldLayout {
    int place;
    int limitInPlace;
    int limitStraddled;
    LengthRule rule;
    int bytesAfterText;          // two unread bytes follow DISTANCE's text
    bool limitTestedOnHighByte;  // places 49 to 56, in place: a length over the limit is met on the word's
                                 // second byte, and scanning resumes there

    int Limit(ChainForm form) const { return form == ChainForm::InPlace ? limitInPlace : limitStraddled; }
};

constexpr int kFieldPlaces = 62;

extern const std::array<FieldLayout, kFieldPlaces> kFieldLayout;

// The layout of a place, 1 to 62.
inline const FieldLayout& LayoutOfPlace(int place) { return kFieldLayout[static_cast<std::size_t>(place - 1)]; }

// How a length word is read once the form is known.
enum class WordRule {
    SpaceAsZero,
    PairedSpace,
    CommentException,
};

// The rule a field's length word is read by in this form.
inline WordRule RuleInForm(const FieldLayout& field, ChainForm form) {
    switch (field.rule) {
    case LengthRule::PairedInPlace: return form == ChainForm::InPlace ? WordRule::PairedSpace : WordRule::SpaceAsZero;
    case LengthRule::CommentException: return WordRule::CommentException;
    case LengthRule::SpaceAsZero: break;
    }
    return WordRule::SpaceAsZero;
}

// The most bytes a record's fields can take, from field 1's length word on,
// in either form: every length word with its two bytes and the two after
// them, every text at the greater of its place's limits, every byte that
// follows a text. Checked against the table where it is defined.
constexpr int kGreatestFieldsExtent = 6728;

// The bytes a length word is decoded from: its two and the two after them
// (the comment exception reads the second of those).
constexpr int kLengthWordSpan = 4;

// The length a word gives under `rule`; `span` holds kLengthWordSpan bytes
// from the word's low byte on.
// A word with no blank byte reads as it stands under every rule: that usual
// case is tested first, so a walk over a record's words waits on no more
// than the load of each word before it can find the next.
// The length is unsigned, so adding it to a position widens nothing: one
// load, two tests that nearly always pass, and the next word's place is
// known.
inline std::uint32_t WordLength(WordRule rule, const std::uint8_t* span) {
    const std::uint8_t lowByte = span[0];
    const std::uint8_t highByte = span[1];
    if (lowByte != kBlank && highByte != kBlank) [[likely]]
        return lowByte | std::uint32_t{highByte} << 8;
    int length = 0;
    if (rule == WordRule::SpaceAsZero) length = SpaceAsZeroLength(lowByte, highByte);
    else if (rule == WordRule::PairedSpace) length = PairedSpaceLength(lowByte, highByte);
    else length = CommentLength(lowByte, highByte, span[3]);
    return static_cast<std::uint32_t>(length);
}

// The length word of a field whose low byte stands at `at`, decoded under
// the field's rule in this form.
inline int FieldLength(const FieldLayout& field, ChainForm form, const ByteArea& area, std::int64_t at) {
    std::uint8_t scratch[kLengthWordSpan];
    return static_cast<int>(WordLength(RuleInForm(field, form), area.Bytes(at, kLengthWordSpan, scratch)));
}

}  // namespace tolvane::isd
