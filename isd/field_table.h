// The 62 places of a record's field sequence, as data. Both forms of the field
// chain (in place and straddled) walk this one table.
#pragma once

#include <array>
#include <string_view>

namespace tolvane::isd {

enum class ChainForm { InPlace, Straddled };

enum class LengthRule {
    SpaceAsZero,         // FixLengthBytes
    PairedInPlace,       // paired-space in place, space-as-zero straddled (ADDRESS)
    CommentException,    // space-as-zero, then the comment exception
};

enum class Handling {
    Plain,      // the trimmed text
    NoZeros,    // leading "0" characters removed
    NTest,      // not written when the text is exactly "N"
    County,     // written, then the STATE taken from it
    Time,       // a day value, written as its six-digit time of day
    Skip,       // passed over, never written
};

struct FieldPlace {
    int place;
    std::string_view tagInPlace;   // with its leading blank; empty when skipped
    std::string_view tagStraddled;
    int limitInPlace;
    int limitStraddled;
    LengthRule rule;
    Handling handling;
    int bytesAfterText;            // two unread bytes follow DISTANCE's text
    bool limitTestedOnHighByte;    // places 49 to 56, in place: tested one byte later

    std::string_view Tag(ChainForm form) const {
        return form == ChainForm::InPlace ? tagInPlace : tagStraddled;
    }
    int Limit(ChainForm form) const {
        return form == ChainForm::InPlace ? limitInPlace : limitStraddled;
    }
};

constexpr int kFieldPlaces = 62;

extern const std::array<FieldPlace, kFieldPlaces> kFieldTable;

}  // namespace tolvane::isd
