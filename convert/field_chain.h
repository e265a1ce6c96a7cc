// The field chain: one record, from its date text through its 62 fields, into
// one ADIF line. One walk over the field layout and mapping serves both
// forms, in place (from the block the marker was found in) and straddled
// (from the carry area), which differ only where the tables say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/day_value.h"
#include "convert/field_mapping.h"
#include "isd/block_scanner.h"

namespace tolvane::convert {

// What the last record yielded beyond its line: what a salvage report tells
// of it. Views stay valid until the next record is decoded.
struct RecordDetail {
    // A dropped record: why its date text gave no date, and the text as it
    // stands in the record.
    DayValueStatus dateStatus = DayValueStatus::Ok;
    std::string_view dateText;
    // A record cut short: the length read at the place it stopped, and that
    // place's limit in this form.
    int lengthRead = 0;
    int limit = 0;
    // A written line: its date and time digits, and its CALL value (empty
    // when the line has none).
    DateDigits date;
    TimeDigits time;
    std::string_view call;
};

// One place as one form of the chain reads it: the place's layout and its
// mapping joined, with every choice that depends on the form made once, so
// the walk over a record does only what its bytes decide.
struct ChainStep {
    int place;
    std::uint32_t limit;
    isd::WordRule rule;
    std::int64_t wordAndBytesAfterText;  // what lies beside the text up to the next length word
    Handling handling;
    const adif::FieldTag* tag;
};

class FieldChain final : public isd::RecordDecoder {
public:
    FieldChain(char decimalSymbol, adif::AdifOutput& output) : decimalSymbol_(decimalSymbol), output_(output) {}

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    const RecordDetail& LastRecord() const { return detail_; }

    // Records dropped for their date whose date text reads as a day value
    // with the other decimal symbol: what a wrong symbol has cost.
    std::int64_t DroppedReadableWithOtherSymbol() const { return droppedReadableWithOtherSymbol_; }

private:
    bool DateStep(const isd::RecordStart& record);
    void CountIfReadableWithOtherSymbol();
    template <typename Reader>
    isd::RecordReport WalkFields(Reader& reader, isd::ChainForm form, std::int64_t firstLengthWordAt);
    void AppendHandled(adif::FieldWriter& writer, const ChainStep& step, std::string_view text);
    bool TimeOfDay(std::string_view text, TimeDigits& time) const;
    isd::RecordReport EndLine(adif::FieldWriter& writer, isd::RecordEnd end, std::int64_t lengthWordAt, int place);

    char decimalSymbol_;
    adif::AdifOutput& output_;
    RecordDetail detail_;
    std::size_t callStart_ = 0;  // where the CALL value begins in the line; 0: no CALL
    std::size_t callSize_ = 0;
    std::int64_t droppedReadableWithOtherSymbol_ = 0;
    isd::DateTextScratch dateScratch_ = {};  // a date text that does not lie wholly inside its area
};

}  // namespace tolvane::convert
