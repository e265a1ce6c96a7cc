#include "convert/field_chain.h"

#include <array>
#include <string_view>
#include <utility>

#include "convert/field_text.h"

namespace tolvane::convert {
namespace {

using isd::ChainForm;
using isd::RecordEnd;

// The most bytes the walk reads at once: a field's text at its limit, or a
// length word's span. The checked reader's scratch holds them.
constexpr int kLargestLimit = isd::LargestLimit();
static_assert(kLargestLimit >= isd::kLengthWordSpan, "a length word's span fits where the longest text fits");

constexpr adif::FieldTag kQsoDateTag{"<QSO_DATE:"};
constexpr adif::FieldTag kTimeOnTag{" <TIME_ON:"};
constexpr adif::FieldTag kStateTag{" <STATE:"};

std::string_view AsText(const std::uint8_t* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

using ChainSteps = std::array<ChainStep, isd::kFieldPlaces>;

constexpr ChainSteps JoinSteps(ChainForm form) {
    ChainSteps steps{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const isd::FieldLayout& layout = isd::kFieldLayout[i];
        const FieldMapping& mapping = kFieldMapping[i];
        steps[i] = {layout.place,
                    static_cast<std::uint32_t>(layout.Limit(form)),
                    isd::RuleInForm(layout, form),
                    2 + layout.bytesAfterText,
                    mapping.handling,
                    &TagOfPlace(layout.place, form)};
    }
    return steps;
}

// The steps of each form, joined when compiling.
constexpr ChainSteps kInPlaceSteps = JoinSteps(ChainForm::InPlace);
constexpr ChainSteps kStraddledSteps = JoinSteps(ChainForm::Straddled);

constexpr const ChainSteps& StepsOf(ChainForm form) {
    return form == ChainForm::InPlace ? kInPlaceSteps : kStraddledSteps;
}

// The most bytes a record's fields may read from its first length word on:
// the fields at their greatest, and a value's read-ahead past its end.
constexpr std::int64_t kGreatestRead = isd::kGreatestFieldsExtent + adif::FieldWriter::kValueReadAhead;
static_assert(isd::kZerosAfterArea >= 255 + kGreatestRead,
              "every record the scanner hands over is read straight from memory");

// The readers below give a record's bytes by their offset from field 1's
// length word, the walk's own measure; the position in the area follows.

// A record's bytes straight from memory, for a record whose greatest read
// one check has found there. It holds where field 1's length word lies, so
// each read is one load from there: the walk waits on nothing more between
// one length word and the next.
class DirectReader {
public:
    DirectReader(const isd::ByteArea& area, std::int64_t firstLengthWordAt)
        : firstLengthWord_(area.Unchecked(firstLengthWordAt)) {}
    const std::uint8_t* Bytes(std::int64_t offset, int /*count*/) const { return firstLengthWord_ + offset; }

private:
    const std::uint8_t* firstLengthWord_;
};

// A record's bytes each read through At() and copied out, with room after
// them for a value's read-ahead. Each view is used up before the next is
// taken, so one scratch serves them all.
class CheckedReader {
public:
    CheckedReader(const isd::ByteArea& area, std::int64_t firstLengthWordAt)
        : area_(area), firstLengthWordAt_(firstLengthWordAt) {}
    const std::uint8_t* Bytes(std::int64_t offset, int count) {
        for (int i = 0; i < count; ++i) scratch_[i] = area_.At(firstLengthWordAt_ + offset + i);
        return scratch_;
    }

private:
    isd::ByteArea area_;
    std::int64_t firstLengthWordAt_;
    std::uint8_t scratch_[kLargestLimit + adif::FieldWriter::kValueReadAhead] = {};
};

}  // namespace

// The date step: the date text becomes QSO_DATE and TIME_ON, which replace
// the line. False when the text gives no date (not a number, too large, or a
// day beyond the calendar); the line is then left as it was.
bool FieldChain::DateStep(const isd::RecordStart& record) {
    detail_.dateText = record.DateText(dateScratch_);
    detail_.dateStatus = FormatQsoDateAndTimeOfText(detail_.dateText, decimalSymbol_, detail_.date, detail_.time);
    detail_.dateWithOtherSymbol = false;
    if (detail_.dateStatus == DayValueStatus::NotANumber) [[unlikely]]
        DateWithOtherSymbol();
    if (detail_.dateStatus != DayValueStatus::Ok) return false;
    adif::QsoLine& line = output_.qsoLine;
    line.Clear();
    line.AppendField(kQsoDateTag, detail_.date.View());
    line.AppendField(kTimeOnTag, detail_.time.View());
    return true;
}

// A text the grammar of one symbol takes whole holds no byte of the other
// (up to its first 0x00), so only a text that is not a number with one
// symbol may read with the other, and only if it holds that symbol: one
// that holds neither reads alike with both and is not read again. Where the
// other symbol gets past the grammar, its status says best why the date
// failed.
void FieldChain::DateWithOtherSymbol() {
    if (detail_.dateText.find(otherSymbol_) == std::string_view::npos) return;
    const DayValueStatus status =
        FormatQsoDateAndTimeOfText(detail_.dateText, otherSymbol_, detail_.date, detail_.time);
    if (status == DayValueStatus::NotANumber) return;
    detail_.dateStatus = status;
    if (status != DayValueStatus::Ok) return;
    detail_.dateWithOtherSymbol = true;
    ++readWithOtherSymbol_.dateTexts;
}

// Applies a place's handling to its trimmed text and appends what it yields.
// The text, and any part of it, lies in bytes a reader gives, which may be
// read past its end; a converted time does not.
[[gnu::always_inline]] inline void FieldChain::AppendHandled(adif::FieldWriter& writer, const ChainStep& step,
                                                             std::string_view text) {
    if (step.handling == Handling::Plain) [[likely]] {  // most places: what the switch's Plain case does, untested
        writer.AppendReadAheadField(*step.tag, text);
        return;
    }
    switch (step.handling) {
    case Handling::Plain: break;
    case Handling::WithoutLeadingZeros: text = StripLeadingZeros(text); break;
    case Handling::OmittedWhenNo:
        if (IsNoFlag(text)) return;
        break;
    case Handling::Call:
        writer.AppendReadAheadField(*step.tag, text);
        callStart_ = writer.Size() - text.size();
        callSize_ = text.size();
        return;
    case Handling::County:
        writer.AppendReadAheadField(*step.tag, text);
        writer.AppendReadAheadField(kStateTag, StateFromCounty(text));
        return;
    case Handling::Time: {
        TimeDigits time;
        if (TimeOfDay(text, time)) writer.AppendField(*step.tag, time.View());
        return;
    }
    case Handling::Skip: return;
    }
    writer.AppendReadAheadField(*step.tag, text);
}

// A TIME_OFF text as a time of day, read with the other symbol when it is
// not a number with the run's (as a date text is); false when it is none
// with either, and the field is then left out while the record goes on.
bool FieldChain::TimeOfDay(std::string_view text, TimeDigits& time) {
    const DayValueStatus status = FormatQsoTimeOfText(text, decimalSymbol_, time);
    if (status != DayValueStatus::NotANumber) [[likely]]
        return status == DayValueStatus::Ok;
    if (text.find(otherSymbol_) == std::string_view::npos) return false;
    if (FormatQsoTimeOfText(text, otherSymbol_, time) != DayValueStatus::Ok) return false;
    detail_.timeOffWithOtherSymbol = true;
    ++readWithOtherSymbol_.timeOffTexts;
    return true;
}

// Ends, writes and counts the line; notes where its CALL value stands.
isd::RecordReport FieldChain::EndLine(RecordEnd end, std::int64_t lengthWordAt, int place) {
    adif::WriteQsoLine(output_);
    detail_.call = output_.qsoLine.View().substr(callStart_, callSize_);
    return {end, lengthWordAt, place};
}

// One field step: the length word at `wordOffset`, the limit, the text and
// its handling; `wordOffset` then moves to the next length word, except
// after the last place, where the chain stays on the last word. Gives 0 when
// the walk goes on, and the place when its length is over its limit (the
// line is then to be ended on that word).
template <typename Reader>
[[gnu::always_inline]] inline int FieldChain::FieldStep(Reader& reader, const ChainStep& step,
                                                        adif::FieldWriter& writer, std::int64_t& wordOffset) {
    const std::uint32_t length = isd::WordLength(step.rule, reader.Bytes(wordOffset, isd::kLengthWordSpan));
    if (length > step.limit) [[unlikely]] {
        detail_.lengthRead = static_cast<int>(length);
        detail_.limit = static_cast<int>(step.limit);
        return step.place;
    }
    if (length > 0)
        AppendHandled(writer, step, TrimField(AsText(reader.Bytes(wordOffset + 2, static_cast<int>(length)), length)));
    if (step.place != isd::kFieldPlaces) wordOffset += step.wordAndBytesAfterText + length;
    return 0;
}

// Ends the line of a walk that stopped at `stoppedPlace` (0: at none, the
// record complete), on the length word at `lengthWordAt`.
isd::RecordReport FieldChain::EndWalk(adif::FieldWriter& writer, int stoppedPlace, std::int64_t lengthWordAt) {
    writer.Finish();
    if (stoppedPlace != 0) [[unlikely]]
        return EndLine(RecordEnd::CutShort, lengthWordAt, stoppedPlace);
    return EndLine(RecordEnd::Complete, lengthWordAt, isd::kFieldPlaces);
}

// The walk over a record's fields, whichever way its bytes are read: the
// steps in a loop, each read from the form's table.
template <typename Reader>
isd::RecordReport FieldChain::WalkFields(Reader& reader, ChainForm form, std::int64_t firstLengthWordAt) {
    adif::FieldWriter writer(output_.qsoLine);
    std::int64_t wordOffset = 0;  // of the length word now read, from field 1's
    int stoppedPlace = 0;
    for (const ChainStep& step : StepsOf(form)) {
        stoppedPlace = FieldStep(reader, step, writer, wordOffset);
        if (stoppedPlace != 0) break;
    }
    return EndWalk(writer, stoppedPlace, firstLengthWordAt + wordOffset);
}

// The same walk laid out step by step when compiling, for a record read
// straight from memory: each step's limit, rule, handling and tag are then
// constants in its own code, so no step reads the table, tests its handling
// or loops. The steps are those of the loop above, in the same order with
// the same ends; the walk with every read checked takes the loop, and the
// two are held to each other on the same records (field_chain_test,
// generator_test, salvage_fuzzer).
template <ChainForm Form, typename Reader, std::size_t... Index>
isd::RecordReport FieldChain::WalkFieldsUnrolled(Reader reader, std::int64_t firstLengthWordAt,
                                                 std::index_sequence<Index...> /*places*/) {
    constexpr const ChainSteps& kSteps = StepsOf(Form);
    adif::FieldWriter writer(output_.qsoLine);
    std::int64_t wordOffset = 0;
    int stoppedPlace = 0;
    // Each step in turn while each goes on: && stops at the first that does not.
    (... && ((stoppedPlace = FieldStep(reader, kSteps[Index], writer, wordOffset)) == 0));
    return EndWalk(writer, stoppedPlace, firstLengthWordAt + wordOffset);
}

isd::RecordReport FieldChain::Decode(const isd::RecordStart& record) {
    if (!DateStep(record)) return {RecordEnd::Dropped};
    callStart_ = 0;
    callSize_ = 0;
    detail_.timeOffWithOtherSymbol = false;
    const std::int64_t firstLengthWordAt = record.marker + record.dateLengthByte;
    // A record the scanner hands over has zeros enough after its area for
    // its greatest read: one check then covers every read.
    if (record.area.InMemory(firstLengthWordAt, kGreatestRead)) {
        DirectReader reader(record.area, firstLengthWordAt);
        constexpr auto kPlaces = std::make_index_sequence<isd::kFieldPlaces>();
        if (record.form == ChainForm::InPlace)
            return WalkFieldsUnrolled<ChainForm::InPlace>(reader, firstLengthWordAt, kPlaces);
        return WalkFieldsUnrolled<ChainForm::Straddled>(reader, firstLengthWordAt, kPlaces);
    }
    CheckedReader reader(record.area, firstLengthWordAt);
    return WalkFields(reader, record.form, firstLengthWordAt);
}

}  // namespace tolvane::convert
