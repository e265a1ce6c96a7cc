#include "convert/field_chain.h"

#include <array>
#include <string_view>

#include "convert/field_text.h"

namespace tolvane::convert {
namespace {

using isd::RecordEnd;

// The most bytes the walk reads at once: a field's text at its limit, or a
// length word's span. The checked reader's scratch holds them.
constexpr int kLargestLimit = isd::LargestLimit();
static_assert(kLargestLimit >= isd::kLengthWordSpan, "a length word's span fits where the longest text fits");

// The longest value a record's field yields: its text at its limit, or a
// part of it (the STATE of a county text).
constexpr std::size_t kLargestValue = static_cast<std::size_t>(kLargestLimit);

constexpr adif::FieldTag kQsoDateTag{"<QSO_DATE:"};
constexpr adif::FieldTag kTimeOnTag{" <TIME_ON:"};
constexpr adif::FieldTag kStateTag{" <STATE:"};

std::string_view AsText(const std::uint8_t* bytes, std::size_t size) {
    return {reinterpret_cast<const char*>(bytes), size};
}

constexpr ChainSteps JoinSteps() {
    ChainSteps steps{};
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const isd::FieldLayout& layout = isd::kFieldLayout[i];
        const FieldMapping& mapping = kFieldMapping[i];
        steps[i] = {layout.place,     static_cast<std::uint32_t>(layout.limit),
                    layout.rule,      static_cast<std::uint32_t>(2 + layout.bytesAfterText),
                    mapping.handling, mapping.tag};
    }
    return steps;
}

}  // namespace

// The steps, joined when compiling. A record reassembled from two blocks is
// read by the same steps as one in its block: which of the two a record is
// depends only on where the reader's blocks fall, which its writer never knew.
constexpr ChainSteps kChainSteps = JoinSteps();
const ChainSteps* const FieldChain::kSteps = &kChainSteps;

namespace {

// The most bytes a record's fields may read from its first length word on:
// the fields at their greatest, and a value's read-ahead past its end.
constexpr std::int64_t kGreatestRead = isd::kGreatestFieldsExtent + adif::FieldWriter::kValueReadAhead;
static_assert(isd::kZerosAfterArea >= 255 + kGreatestRead,
              "every record the scanner hands over is read straight from memory");

// The most a record's fields add to its line: every place at its limit with
// its frame, and the STATE taken from the county text. The
// walk takes this room of the line once, so no field tests it.
constexpr std::size_t GreatestFieldsLine() {
    std::size_t room = adif::QsoLine::kFieldFrame + kLargestLimit;  // STATE, a part of the county text
    for (const isd::FieldLayout& field : isd::kFieldLayout)
        room += adif::QsoLine::kFieldFrame + static_cast<std::size_t>(field.limit);
    return room;
}
static_assert(2 * (adif::QsoLine::kFieldFrame + sizeof(DateDigits::text)) + GreatestFieldsLine() <=
                  adif::QsoLine::kCapacity,
              "a line holds its date, its time and every field a record may have");

// The readers below stand on a length word of a record, field 1's at first,
// and move on from one to the next as the walk says; the walk's position,
// for its report, is the word's offset from field 1's.

// A record's bytes straight from memory, for a record whose greatest read
// one check has found there: each read is one load from the word it stands
// on, so the walk waits on nothing more between one length word and the next.
class DirectReader {
public:
    DirectReader(const isd::ByteArea& area, std::int64_t firstLengthWordAt)
        : firstLengthWord_(area.Unchecked(firstLengthWordAt)), word_(firstLengthWord_) {}
    // The kLengthWordSpan bytes from the word's low byte on.
    const std::uint8_t* Word() const { return word_; }
    // The `count` bytes of text after the word.
    const std::uint8_t* Text(int /*count*/) const { return word_ + 2; }
    void MoveOn(std::uint32_t bytes) { word_ += bytes; }
    std::int64_t WordOffset() const { return word_ - firstLengthWord_; }

private:
    const std::uint8_t* firstLengthWord_;
    const std::uint8_t* word_;
};

// A record's bytes each read through At() and copied out, with room after
// them for a value's read-ahead. Each view is used up before the next is
// taken, so one scratch serves them all.
class CheckedReader {
public:
    CheckedReader(const isd::ByteArea& area, std::int64_t firstLengthWordAt)
        : area_(area), firstLengthWordAt_(firstLengthWordAt) {}
    const std::uint8_t* Word() { return CopyOut(wordOffset_, isd::kLengthWordSpan); }
    const std::uint8_t* Text(int count) { return CopyOut(wordOffset_ + 2, count); }
    void MoveOn(std::uint32_t bytes) { wordOffset_ += bytes; }
    std::int64_t WordOffset() const { return wordOffset_; }

private:
    const std::uint8_t* CopyOut(std::int64_t offset, int count) {
        for (int i = 0; i < count; ++i) scratch_[i] = area_.At(firstLengthWordAt_ + offset + i);
        return scratch_;
    }

    isd::ByteArea area_;
    std::int64_t firstLengthWordAt_;
    std::int64_t wordOffset_ = 0;
    std::uint8_t scratch_[kLargestLimit + adif::FieldWriter::kValueReadAhead] = {};
};

}  // namespace

// The date step: the date text becomes QSO_DATE and TIME_ON, which replace
// the line. False when the text gives no date (not a number, too large, or a
// day beyond the calendar); the line is then left as it was.
bool FieldChain::DateStep(const isd::RecordStart& record) {
    detail_.dateText = record.DateText(dateScratch_);
    detail_.dateStatus =
        FormatQsoDateAndTimeOfText(detail_.dateText, decimalSymbol_, detail_.date, detail_.time, lastDate_);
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
        FormatQsoDateAndTimeOfText(detail_.dateText, otherSymbol_, detail_.date, detail_.time, lastDate_);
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
        writer.AppendReadAheadField<kLargestValue>(step.tag, text);
        return;
    }
    switch (step.handling) {
    case Handling::Plain: break;
    case Handling::WithoutLeadingZeros: text = StripLeadingZeros(text); break;
    case Handling::OmittedWhenNo:
        if (IsNoFlag(text)) return;
        break;
    case Handling::Call:
        writer.AppendReadAheadField<kLargestValue>(step.tag, text);
        callStart_ = writer.Size() - text.size();
        callSize_ = text.size();
        return;
    case Handling::County:
        writer.AppendReadAheadField<kLargestValue>(step.tag, text);
        writer.AppendReadAheadField<kLargestValue>(kStateTag, StateFromCounty(text));
        return;
    case Handling::Time: {
        TimeDigits time;
        if (TimeOfDay(text, time)) writer.AppendField(step.tag, time.View());
        return;
    }
    case Handling::Skip: return;
    }
    writer.AppendReadAheadField<kLargestValue>(step.tag, text);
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

// Ends, writes and counts the line; notes where its CALL value stands. The
// sink is told what the line holds while it is handed over: the line's bytes
// stay where they are, and " <EOR>" and its CR LF are what WriteQsoLine adds.
isd::RecordReport FieldChain::EndLine(RecordEnd end, std::int64_t lengthWordAt, int place) {
    const std::string_view built = output_.qsoLine.View();
    detail_.call = built.substr(callStart_, callSize_);
    handingOver_ = {{built.data(), built.size() + adif::kRecordEnd.size()}, detail_.date.View(), detail_.call};
    adif::WriteQsoLine(output_);
    handingOver_.line = {};
    return {end, lengthWordAt, place};
}

// The walk over a record's fields, whichever way its bytes are read. Each
// step moves the reader on to its own length word first, so that the walk
// stays on the last one.
template <typename Reader>
isd::RecordReport FieldChain::WalkFields(Reader& reader, std::int64_t firstLengthWordAt) {
    adif::FieldWriter writer(output_.qsoLine, GreatestFieldsLine());
    std::uint32_t lastStep = 0;  // from the last length word to this one
    for (const ChainStep& step : *steps_) {
        reader.MoveOn(lastStep);
        std::uint32_t length = 0;
        if (!isd::LengthWithinLimit(step.rule, step.limit, reader.Word(), length)) [[unlikely]] {
            detail_.lengthRead = static_cast<int>(length);
            detail_.limit = static_cast<int>(step.limit);
            writer.Finish();
            return EndLine(RecordEnd::CutShort, firstLengthWordAt + reader.WordOffset(), step.place);
        }
        if (length > 0) AppendHandled(writer, step, TrimField(AsText(reader.Text(static_cast<int>(length)), length)));
        lastStep = step.wordAndBytesAfterText + length;
    }
    writer.Finish();
    return EndLine(RecordEnd::Complete, firstLengthWordAt + reader.WordOffset(), isd::kFieldPlaces);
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
        return WalkFields(reader, firstLengthWordAt);
    }
    CheckedReader reader(record.area, firstLengthWordAt);
    return WalkFields(reader, firstLengthWordAt);
}

}  // namespace tolvane::convert
