#include "convert/field_chain.h"

#include <string_view>

#include "convert/day_value.h"
#include "convert/field_text.h"
#include "isd/length_word.h"

namespace tolvane::convert {
namespace {

using isd::ChainForm;
using isd::FieldPlace;
using isd::Handling;
using isd::LengthRule;

constexpr int kLargestLimit = 300;

std::string_view AsText(const std::uint8_t* bytes, int size) {
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

// The date step: the date text becomes QSO_DATE and TIME_ON, which replace
// the line. False when the text gives no date (not a number, too large, or a
// day beyond the calendar); the line is then left as it was.
bool DateStep(const isd::ByteArea& area, std::int64_t marker, std::uint8_t dateLength, ChainContext& context) {
    std::uint8_t scratch[255];
    const int size = dateLength > 1 ? dateLength - 1 : 0;
    const std::uint8_t* text = area.Bytes(marker + 1, size, scratch);
    const DayValue day = ParseDayValue(AsText(text, size), context.DecimalSymbol);
    if (day.status != DayValueStatus::Ok) return false;
    DateDigits date;
    TimeDigits time;
    if (FormatQsoDate(day.value, date) != DayValueStatus::Ok) return false;
    if (FormatQsoTime(day.value, time) != DayValueStatus::Ok) return false;
    std::string& line = context.output.QsoLine;
    line.clear();
    adif::AppendField(line, "<QSO_DATE:", date.View());
    adif::AppendField(line, " <TIME_ON:", time.View());
    return true;
}

int DecodeLength(const FieldPlace& field, ChainForm form, const isd::ByteArea& area, std::int64_t at) {
    const std::uint8_t LenLo = area.At(at);
    const std::uint8_t LenHi = area.At(at + 1);
    switch (field.rule) {
    case LengthRule::PairedInPlace:
        return form == ChainForm::InPlace ? isd::PairedSpaceLength(LenLo, LenHi)
                                          : isd::SpaceAsZeroLength(LenLo, LenHi);
    case LengthRule::CommentException: return isd::CommentLength(LenLo, LenHi, area.At(at + 3));
    case LengthRule::SpaceAsZero: break;
    }
    return isd::SpaceAsZeroLength(LenLo, LenHi);
}

// Applies a field's handling to its trimmed text and appends what it yields.
void AppendHandled(const FieldPlace& field, ChainForm form, std::string_view text, ChainContext& context) {
    std::string& line = context.output.QsoLine;
    switch (field.handling) {
    case Handling::Plain: adif::AppendField(line, field.Tag(form), text); return;
    case Handling::NoZeros: adif::AppendField(line, field.Tag(form), StripLeadingZeros(text)); return;
    case Handling::NTest:
        if (!IsNoFlag(text)) adif::AppendField(line, field.Tag(form), text);
        return;
    case Handling::County:
        adif::AppendField(line, field.Tag(form), text);
        adif::AppendField(line, " <STATE:", StateFromCounty(text));
        return;
    case Handling::Time: {
        // A TIME_OFF that is no time of day is left out; the record goes on.
        const DayValue day = ParseDayValue(text, context.DecimalSymbol);
        TimeDigits time;
        if (day.status == DayValueStatus::Ok && FormatQsoTime(day.value, time) == DayValueStatus::Ok)
            adif::AppendField(line, field.Tag(form), time.View());
        return;
    }
    case Handling::Skip: return;
    }
}

}  // namespace

ChainResult RunFieldChain(const isd::ByteArea& area, std::int64_t marker, std::uint8_t dateLengthByte,
                          ChainForm form, ChainContext& context) {
    if (!DateStep(area, marker, dateLengthByte, context)) return {ChainEnd::FailedDate, marker};

    std::int64_t ScanPos = marker + dateLengthByte;  // the low byte of field 1's length word
    std::uint8_t scratch[kLargestLimit];
    for (const FieldPlace& field : isd::kFieldTable) {
        const int FieldLen = DecodeLength(field, form, area, ScanPos);
        if (FieldLen > field.Limit(form)) {
            adif::WriteQsoLine(context.output);
            const bool onHighByte = field.limitTestedOnHighByte && form == ChainForm::InPlace;
            return {ChainEnd::CutShort, ScanPos + (onHighByte ? 1 : 0)};
        }
        if (FieldLen > 0 && field.handling != Handling::Skip) {
            const std::uint8_t* fieldBytes = area.Bytes(ScanPos + 2, FieldLen, scratch);
            AppendHandled(field, form, TrimField(AsText(fieldBytes, FieldLen)), context);
        }
        if (field.place == isd::kFieldPlaces) break;  // the last field: the chain stays on its length word
        ScanPos += 2 + FieldLen + field.bytesAfterText;
    }
    adif::WriteQsoLine(context.output);
    return {ChainEnd::Complete, ScanPos + 1};
}

}  // namespace tolvane::convert
