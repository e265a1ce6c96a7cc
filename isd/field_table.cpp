// The field layout: limit in each form, length rule, and the bytes that
// follow a field's text.
#include "isd/field_table.h"

namespace tolvane::isd {

// clang-format off
constexpr std::array<FieldLayout, kFieldPlaces> kFieldLayout = {{
    {1, 300, 100, LengthRule::PairedInPlace, 0, false},
    {2, 100, 100, LengthRule::SpaceAsZero, 2, false},
    {3, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {4, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {5, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {6, 100, 200, LengthRule::CommentException, 0, false},
    {7, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {8, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {9, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {10, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {11, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {12, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {13, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {14, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {15, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {16, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {17, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {18, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {19, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {20, 200, 100, LengthRule::SpaceAsZero, 0, false},
    {21, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {22, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {23, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {24, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {25, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {26, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {27, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {28, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {29, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {30, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {31, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {32, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {33, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {34, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {35, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {36, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {37, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {38, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {39, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {40, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {41, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {42, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {43, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {44, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {45, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {46, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {47, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {48, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {49, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {50, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {51, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {52, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {53, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {54, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {55, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {56, 100, 100, LengthRule::SpaceAsZero, 0, true},
    {57, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {58, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {59, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {60, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {61, 100, 100, LengthRule::SpaceAsZero, 0, false},
    {62, 100, 100, LengthRule::SpaceAsZero, 0, false},
}};
// clang-format on

namespace {

// Adds up the table at compile time, giving an upper bound on the bytes the field chain can span.
// With the table above: texts 59 * 100 + 300 + 200 + 200 = 6600, length words 62 * 2 = 124, the
// two bytes after place 2's text, and 2 for the last span, 6728 in all. The date text in front of
// field 1 is not part of it; kZerosAfterArea makes room for that separately.
constexpr int GreatestFieldsExtent() {
    int extent = 0;
    for (const FieldLayout& field : kFieldLayout) {
        // One bound has to serve both the block and the carry area, and neither form has the
        // greater limit everywhere: place 1 allows 300 in place and 100 straddled, place 6 allows
        // 100 and 200. The in-place limits alone would come out 100 short of this sum, the
        // straddled ones 300 short.
        const int limit = field.limitInPlace > field.limitStraddled ? field.limitInPlace : field.limitStraddled;
        // The 2 is the length word itself, which takes its bytes even when the text is empty.
        // Place 1 adds 302, place 2 adds 104.
        extent += 2 + limit + field.bytesAfterText;
    }
    // Added once only: the span of an earlier word reaches into its own text or the next word,
    // which the loop has already counted. After place 62 nothing is left to cover it.
    return extent + (kLengthWordSpan - 2);  // the last word's span reaches past its two bytes
}

// kZerosAfterArea is built from this constant, so a changed limit or bytesAfterText stops the
// build until the constant follows. Raising place 2's limit to 150 in one form, for example, would
// give 6778.
static_assert(GreatestFieldsExtent() == kGreatestFieldsExtent);

}  // namespace

}  // namespace tolvane::isd
