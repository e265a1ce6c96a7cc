#include "convert/field_chain.h"

#include <array>
#include <string_view>

#include "convert/field_text.h"

namespace tolvane::convert {
namespace {

using isd::ChainForm;
using isd::RecordEnd;

constexpr int kLargestLimit = 300;

constexpr adif::FieldTag kQsoDateTag{"<QSO_DATE:"};
constexpr adif::FieldTag kTimeOnTag{" <TIME_ON:"};
constexpr adif::FieldTag kStateTag{" <STATE:"};

std::string_view AsText(const std::uint8_t* bytes, int size) {
    return {reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size)};
}

using ChainSteps = std::array<ChainStep, isd::kFieldPlaces>;

ChainSteps JoinSteps(ChainForm form) {
    ChainSteps steps{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const isd::FieldLayout& layout = isd::kFieldLayout[i];
        const FieldMapping& mapping = kFieldMapping[i];
        steps[i] = {layout.place,          layout.Limit(form), isd::RuleInForm(layout, form),
                    layout.bytesAfterText, mapping.handling,   &mapping.Tag(form)};
    }
    return steps;
}

const ChainSteps& StepsOf(ChainForm form) {
    static const ChainSteps kInPlace = JoinSteps(ChainForm::InPlace);
    static const ChainSteps kStraddled = JoinSteps(ChainForm::Straddled);
    return form == ChainForm::InPlace ? kInPlace : kStraddled;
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
    detail_.dateStatus = FormatQsoDateAndTime(day.value, detail_.date, detail_.time);
    if (detail_.dateStatus != DayValueStatus::Ok) return false;
    adif::QsoLine& line = output_.qsoLine;
    line.Clear();
    line.AppendField(kQsoDateTag, detail_.date.View());
    line.AppendField(kTimeOnTag, detail_.time.View());
    return true;
}

// Applies a place's handling to its trimmed text and appends what it yields.
// The plain text, by far the most common, is taken first and inline.
inline void FieldChain::AppendHandled(const ChainStep& step, std::string_view text) {
    adif::QsoLine& line = output_.qsoLine;
    if (step.handling == Handling::Plain) {
        line.AppendField(*step.tag, text);
        if (step.place == kCallPlace) {
            callStart_ = line.Size() - text.size();
            callSize_ = text.size();
        }
        return;
    }
    AppendConverted(*step.tag, step.handling, text);
}

// The handlings that change the text or may leave the field out.
void FieldChain::AppendConverted(const adif::FieldTag& tag, Handling handling, std::string_view text) {
    adif::QsoLine& line = output_.qsoLine;
    switch (handling) {
    case Handling::NoZeros: line.AppendField(tag, StripLeadingZeros(text)); return;
    case Handling::NTest:
        if (!IsNoFlag(text)) line.AppendField(tag, text);
        return;
    case Handling::County:
        line.AppendField(tag, text);
        line.AppendField(kStateTag, StateFromCounty(text));
        return;
    case Handling::Time: {
        // A TIME_OFF that is no time of day is left out; the record goes on.
        const DayValue day = ParseDayValue(text, decimalSymbol_);
        TimeDigits time;
        if (day.status == DayValueStatus::Ok && FormatQsoTime(day.value, time) == DayValueStatus::Ok)
            line.AppendField(tag, time.View());
        return;
    }
    case Handling::Plain:
    case Handling::Skip: return;
    }
}

// Ends, writes and counts the line; notes where its CALL value stands.
isd::RecordReport FieldChain::EndLine(RecordEnd end, std::int64_t lengthWordAt, int place) {
    adif::WriteQsoLine(output_);
    detail_.call = output_.qsoLine.View().substr(callStart_, callSize_);
    return {end, lengthWordAt, place};
}

isd::RecordReport FieldChain::Decode(const isd::RecordStart& record) {
    if (!DateStep(record)) return {RecordEnd::FailedDate};
    callStart_ = 0;
    callSize_ = 0;

    // A copy of the area's view, held in locals: the line's writes through
    // char pointers could otherwise alias it, and every field would reload it.
    const isd::ByteArea area = record.area;
    std::int64_t lengthWordAt = record.marker + record.dateLengthByte;  // field 1's
    std::uint8_t wordScratch[isd::kLengthWordSpan];
    std::uint8_t textScratch[kLargestLimit];
    for (const ChainStep& step : StepsOf(record.form)) {
        const int length = isd::WordLength(step.rule, area.Bytes(lengthWordAt, isd::kLengthWordSpan, wordScratch));
        if (length > step.limit) {
            detail_.lengthRead = length;
            detail_.limit = step.limit;
            return EndLine(RecordEnd::CutShort, lengthWordAt, step.place);
        }
        if (length > 0 && step.handling != Handling::Skip) {
            const std::uint8_t* text = area.Bytes(lengthWordAt + 2, length, textScratch);
            AppendHandled(step, TrimField(AsText(text, length)));
        }
        if (step.place == isd::kFieldPlaces) break;  // the last field: the chain stays on its length word
        lengthWordAt += 2 + length + step.bytesAfterText;
    }
    return EndLine(RecordEnd::Complete, lengthWordAt, isd::kFieldPlaces);
}

}  // namespace tolvane::convert
