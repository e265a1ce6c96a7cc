// What each of the 62 places becomes in an ADIF line: its tag (with the
// leading blank and the colon), prepared once, and how its text is handled.
// Walked in step with the field layout of isd/.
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
    adif::FieldTag tag;  // empty when skipped
    Handling handling;
};

// What each place becomes, in order. TIME_OFF's tag is written like every other, its
// count (always 6) and value after it.
// clang-format off
inline constexpr std::array<FieldMapping, isd::kFieldPlaces> kFieldMapping = {{
    {" <ADDRESS:", Handling::Plain},  // 1
    {" <DISTANCE:", Handling::Plain},  // 2
    {" <BAND:", Handling::Plain},  // 3
    {" <CALL:", Handling::Call},  // 4
    {" <APP_LOGGER32_CNTY:", Handling::County},  // 5
    {" <COMMENT:", Handling::Plain},  // 6
    {" <CONT:", Handling::Plain},  // 7
    {" <CONTEST_ID:", Handling::Plain},  // 8
    {" <CQZ:", Handling::Plain},  // 9
    {" <APP_LOGGER32_USER_1:", Handling::Plain},  // 10
    {" <DXCC:", Handling::Plain},  // 11
    {" <FREQ:", Handling::WithoutLeadingZeros},  // 12
    {" <GRIDSQUARE:", Handling::Plain},  // 13
    {" <IOTA:", Handling::Plain},  // 14
    {" <ITUZ:", Handling::Plain},  // 15
    {" <APP_LOGGER32_USER_2:", Handling::Plain},  // 16
    {" <APP_LOGGER32_USER_3:", Handling::Plain},  // 17
    {" <MODE:", Handling::Plain},  // 18
    {" <NAME:", Handling::Plain},  // 19
    {" <NOTES:", Handling::Plain},  // 20
    {" <OPERATOR:", Handling::Plain},  // 21
    {" <PFX:", Handling::Plain},  // 22
    {" <PROP_MODE:", Handling::Plain},  // 23
    {" <QSLMSG:", Handling::Plain},  // 24
    {" <QSLRDATE:", Handling::Plain},  // 25
    {" <QSLSDATE:", Handling::Plain},  // 26
    {" <QSL_RCVD:", Handling::OmittedWhenNo},  // 27
    {" <QSL_SENT:", Handling::OmittedWhenNo},  // 28
    {" <QSL_VIA:", Handling::Plain},  // 29
    {" <QTH:", Handling::Plain},  // 30
    {" <RST_RCVD:", Handling::Plain},  // 31
    {" <RST_SENT:", Handling::Plain},  // 32
    {" <RX_PWR:", Handling::Plain},  // 33
    {" <SAT_MODE:", Handling::Plain},  // 34
    {" <SAT_NAME:", Handling::Plain},  // 35
    {" <SRX:", Handling::Plain},  // 36
    {" <SFI:", Handling::Plain},  // 37
    {" <STX:", Handling::Plain},  // 38
    {" <K_INDEX:", Handling::Plain},  // 39
    {" <TEN_TEN:", Handling::Plain},  // 40
    {" <TIME_OFF:", Handling::Time},  // 41
    {" <TX_PWR:", Handling::Plain},  // 42
    {" <A_INDEX:", Handling::Plain},  // 43
    {" <APP_LOGGER32_QSO_NUMBER:", Handling::WithoutLeadingZeros},  // 44
    {"", Handling::Skip},  // 45
    {" <APP_LOGGER32_QSL:", Handling::OmittedWhenNo},  // 46
    {" <APP_LOGGER32_LoTW:", Handling::OmittedWhenNo},  // 47
    {" <APP_LOGGER32_eQSL:", Handling::OmittedWhenNo},  // 48
    {"", Handling::Skip},  // 49
    {"", Handling::Skip},  // 50
    {"", Handling::Skip},  // 51
    {"", Handling::Skip},  // 52
    {"", Handling::Skip},  // 53
    {"", Handling::Skip},  // 54
    {"", Handling::Skip},  // 55
    {"", Handling::Skip},  // 56
    {" <eQSL_QSL_SENT:", Handling::OmittedWhenNo},  // 57
    {" <eQSL_QSL_RCVD:", Handling::OmittedWhenNo},  // 58
    {" <LOTW_QSL_SENT:", Handling::OmittedWhenNo},  // 59
    {" <LOTW_QSL_RCVD:", Handling::OmittedWhenNo},  // 60
    {" <FREQ_RX:", Handling::WithoutLeadingZeros},  // 61
    {" <BAND_RX:", Handling::Plain},  // 62
}};
// clang-format on

}  // namespace tolvane::convert
