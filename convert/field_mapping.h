// What each of the 62 places becomes in an ADIF line: its tag in each form
// of the chain (with the leading blank and the colon), prepared once, and how
// its text is handled. Walked in step with the field layout of isd/.
#pragma once

#include <array>
#include <string_view>

#include "adif/adif_writer.h"
#include "isd/field_table.h"

namespace tolvane::convert {

enum class Handling {
    Plain,    // the trimmed text
    Call,     // the trimmed text, which the salvage report shows for the line
    NoZeros,  // leading "0" characters removed
    NTest,    // not written when the text is exactly "N"
    County,   // written, then the STATE taken from it
    Time,     // a day value, written as its six-digit time of day
    Skip,     // passed over, never written
};

struct FieldMapping {
    adif::FieldTag tagInPlace;  // empty when skipped
    adif::FieldTag tagStraddled;
    Handling handling;

    const adif::FieldTag& Tag(isd::ChainForm form) const {
        return form == isd::ChainForm::InPlace ? tagInPlace : tagStraddled;
    }
};

extern const std::array<FieldMapping, isd::kFieldPlaces> kFieldMapping;

}  // namespace tolvane::convert
