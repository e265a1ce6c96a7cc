#include "convert/field_chain.h"

#include <string_view>

#include "convert/field_mapping.h"
#include "convert/field_text.h"

namespace tolvane::convert {
namespace {

using isd::ChainForm;
using isd::RecordEnd;

constexpr int kLargestLimit = 300;

std::string_view AsText(const std::uint8_t* bytes, int size) {
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

}  // namespace

// The date step: the date text becomes QSO_DATE and TIME_ON, which replace
// the line. False when the text gives no date (not a number, too large, or a
// day beyond the calendar); the line is then left as it was.
bool FieldChain::DateStep(const isd::RecordStart& record) {
    const int size = record.dateLengthByte > 1 ? record.dateLengthByte - 1 : 0;
    detail_.dateText = AsText(record.area.Bytes(record.marker + 1, size, dateScratch_), size);
    const DayValue day = ParseDayValue(detail_.dateText, decimalSymbol_);
    detail_.dateStatus = day.status;
    if (day.status != DayValueStatus::Ok) return false;
    detail_.dateStatus = FormatQsoDate(day.value, detail_.date);
    if (detail_.dateStatus != DayValueStatus::Ok) return false;
    detail_.dateStatus = FormatQsoTime(day.value, detail_.time);
    if (detail_.dateStatus != DayValueStatus::Ok) return false;
    std::string& line = output_.qsoLine;
    line.clear();
    adif::AppendField(line, "<QSO_DATE:", detail_.date.View());
    adif::AppendField(line, " <TIME_ON:", detail_.time.View());
    return true;
}

// Applies a place's handling to its trimmed text and appends what it yields.
void FieldChain::AppendHandled(int place, ChainForm form, std::string_view text) {
    const FieldMapping& field = kFieldMapping[static_cast<std::size_t>(place - 1)];
    std::string& line = output_.qsoLine;
    switch (field.handling) {
    case Handling::Plain:
        adif::AppendField(line, field.Tag(form), text);
        if (place == kCallPlace) {
            callStart_ = line.size() - text.size();
            callSize_ = text.size();
        }
        return;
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
        const DayValue day = ParseDayValue(text, decimalSymbol_);
        TimeDigits time;
        if (day.status == DayValueStatus::Ok && FormatQsoTime(day.value, time) == DayValueStatus::Ok)
            adif::AppendField(line, field.Tag(form), time.View());
        return;
    }
    case Handling::Skip: return;
    }
}

// Ends, writes and counts the line; notes where its CALL value stands.
isd::RecordReport FieldChain::EndLine(RecordEnd end, std::int64_t lengthWordAt, int place) {
    adif::WriteQsoLine(output_);
    detail_.call = std::string_view(output_.qsoLine).substr(callStart_, callSize_);
    return {end, lengthWordAt, place};
}

isd::RecordReport FieldChain::Decode(const isd::RecordStart& record) {
    if (!DateStep(record)) return {RecordEnd::FailedDate};
    callStart_ = 0;
    callSize_ = 0;

    const ChainForm form = record.form;
    std::int64_t lengthWordAt = record.marker + record.dateLengthByte;  // field 1's
    std::uint8_t scratch[kLargestLimit];
    for (const isd::FieldLayout& field : isd::kFieldLayout) {
        const int length = isd::FieldLength(field, form, record.area, lengthWordAt);
        if (length > field.Limit(form)) {
            detail_.lengthRead = length;
            detail_.limit = field.Limit(form);
            return EndLine(RecordEnd::CutShort, lengthWordAt, field.place);
        }
        if (length > 0 && kFieldMapping[static_cast<std::size_t>(field.place - 1)].handling != Handling::Skip) {
            const std::uint8_t* text = record.area.Bytes(lengthWordAt + 2, length, scratch);
            AppendHandled(field.place, form, TrimField(AsText(text, length)));
        }
        if (field.place == isd::kFieldPlaces) break;  // the last field: the chain stays on its length word
        lengthWordAt += 2 + length + field.bytesAfterText;
    }
    return EndLine(RecordEnd::Complete, lengthWordAt, isd::kFieldPlaces);
}

}  // namespace tolvane::convert
