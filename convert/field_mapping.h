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
    Plain,                // the trimmed text
    Call,                 // the trimmed text, which the salvage report shows for the line
    WithoutLeadingZeros,  // leading "0" characters removed
    OmittedWhenNo,        // not written when the text is exactly "N"
    County,               // written, then the STATE taken from it
    Time,                 // a day value, written as its six-digit time of day
    Skip,                 // passed over, never written
};

struct FieldMapping {
    adif::FieldTag tagInPlace;  // empty when skipped
    adif::FieldTag tagStraddled;
    Handling handling;

    constexpr const adif::FieldTag& Tag(isd::ChainForm form) const {
        return form == isd::ChainForm::InPlace ? tagInPlace : tagStraddled;
    }
};

// What each place becomes, in order. TIME_OFF's tag is written like every
// other, its count (always 6) and value after it.
// clang-format off
inline constexpr std::array<FieldMapping, isd::kFieldPlaces> kFieldMapping = {{
    {" <ADDRESS:", " <ADDRESS:", Handling::Plain},  // 1
    {" <DISTANCE:", " <DISTANCE:", Handling::Plain},  // 2
    {" <BAND:", " <BAND:", Handling::Plain},  // 3
    {" <CALL:", " <CALL:", Handling::Call},  // 4
    {" <APP_LOGGER32_CNTY:", " <APP_LOGGER32_CNTY:", Handling::County},  // 5
    {" <COMMENT:", " <COMMENT:", Handling::Plain},  // 6
    {" <CONT:", " <CONT:", Handling::Plain},  // 7
    {" <CONTEST_ID:", " <CONTEST_ID:", Handling::Plain},  // 8
    {" <CQZ:", " <CQZ:", Handling::Plain},  // 9
    {" <APP_LOGGER32_USER_1:", " <APP_LOGGER32_USER_1:", Handling::Plain},  // 10
    {" <DXCC:", " <DXCC:", Handling::Plain},  // 11
    {" <FREQ:", " <FREQ:", Handling::WithoutLeadingZeros},  // 12
    {" <GRIDSQUARE:", " <GRIDSQUARE:", Handling::Plain},  // 13
    {" <IOTA:", " <IOTA:", Handling::Plain},  // 14
    {" <ITUZ:", " <ITUZ:", Handling::Plain},  // 15
    {" <APP_LOGGER32_USER_2:", " <APP_LOGGER32_USER_2:", Handling::Plain},  // 16
    {" <APP_LOGGER32_USER_3:", " <APP_LOGGER32_USER_3:", Handling::Plain},  // 17
    {" <MODE:", " <MODE:", Handling::Plain},  // 18
    {" <NAME:", " <NAME:", Handling::Plain},  // 19
    {" <NOTES:", " <NOTES:", Handling::Plain},  // 20
    {" <OPERATOR:", " <OPERATOR:", Handling::Plain},  // 21
    {" <PFX:", " <PFX:", Handling::Plain},  // 22
    {" <PROP_MODE:", " <PROP_MODE:", Handling::Plain},  // 23
    {" <QSLMSG:", " <QSLMSG:", Handling::Plain},  // 24
    {" <QSLRDATE:", " <QSLRDATE:", Handling::Plain},  // 25
    {" <QSLSDATE:", " <QSLSDATE:", Handling::Plain},  // 26
    {" <QSL_RCVD:", " <QSL_RCVD:", Handling::OmittedWhenNo},  // 27
    {" <QSL_SENT:", " <QSL_SENT:", Handling::OmittedWhenNo},  // 28
    {" <QSL_VIA:", " <QSL_VIA:", Handling::Plain},  // 29
    {" <QTH:", " <QTH:", Handling::Plain},  // 30
    {" <RST_RCVD:", " <RST_RCVD:", Handling::Plain},  // 31
    {" <RST_SENT:", " <RST_SENT:", Handling::Plain},  // 32
    {" <RX_PWR:", " <RX_PWR:", Handling::Plain},  // 33
    {" <SAT_MODE:", " <SAT_MODE:", Handling::Plain},  // 34
    {" <SAT_NAME:", " <SAT_NAME:", Handling::Plain},  // 35
    {" <SRX:", " <SRX:", Handling::Plain},  // 36
    {" <SFI:", " <SFI:", Handling::Plain},  // 37
    {" <STX:", " <STX:", Handling::Plain},  // 38
    {" <K_INDEX:", " <K_INDEX:", Handling::Plain},  // 39
    {" <TEN_TEN:", " <TEN_TEN:", Handling::Plain},  // 40
    {" <TIME_OFF:", " <TIME_OFF:", Handling::Time},  // 41
    {" <TX_PWR:", " <TX_PWR:", Handling::Plain},  // 42
    {" <A_INDEX:", " <A_INDEX:", Handling::Plain},  // 43
    {" <APP_LOGGER32_QSO_NUMBER:", " <APP_LOGGER32_QSO_NUMBER:", Handling::WithoutLeadingZeros},  // 44
    {"", "", Handling::Skip},  // 45
    {" <APP_LOGGER32_QSL:", " <APP_LOGGER32_QSL:", Handling::OmittedWhenNo},  // 46
    {" <APP_LOGGER32_LoTW:", " <APP_LOGGER32_LoTW:", Handling::OmittedWhenNo},  // 47
    {" <APP_LOGGER32_eQSL:", " <APP_LOGGER32_eQSL:", Handling::OmittedWhenNo},  // 48
    {"", "", Handling::Skip},  // 49
    {"", "", Handling::Skip},  // 50
    {"", "", Handling::Skip},  // 51
    {"", "", Handling::Skip},  // 52
    {"", "", Handling::Skip},  // 53
    {"", "", Handling::Skip},  // 54
    {"", "", Handling::Skip},  // 55
    {"", "", Handling::Skip},  // 56
    {" <eQSL_QSL_SENT:", " <APP_LOGGER32_eQSL_SENT:", Handling::OmittedWhenNo},  // 57
    {" <eQSL_QSL_RCVD:", " <APP_LOGGER32_eQSL_RCVD:", Handling::OmittedWhenNo},  // 58
    {" <LOTW_QSL_SENT:", " <APP_LOGGER32_LOTW_SENT:", Handling::OmittedWhenNo},  // 59
    {" <LOTW_QSL_RCVD:", " <APP_LOGGER32_LOTW_RCVD:", Handling::OmittedWhenNo},  // 60
    {" <FREQ_RX:", " <FREQ_RX:", Handling::WithoutLeadingZeros},  // 61
    {" <BAND_RX:", " <BAND_RX:", Handling::Plain},  // 62
}};
// clang-format on

}  // namespace tolvane::convert
