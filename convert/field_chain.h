// The field chain: one record, from its date text through its 62 fields, into
// one ADIF line. One walk over the field layout and mapping reads every
// record alike, in place (from the block the marker was found in) or
// straddled (from the carry area it was reassembled in).
#pragma once

#include <array>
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
    // place's limit.
    int lengthRead = 0;
    int limit = 0;
    // A written line: its date and time digits, and its CALL value (empty
    // when the line has none).
    DateDigits date;
    TimeDigits time;
    std::string_view call;
    // Its date text, or its TIME_OFF, read with the other decimal symbol
    // (the one that is not the run's), as it did not read with the run's.
    bool dateWithOtherSymbol = false;
    bool timeOffWithOtherSymbol = false;
    char otherSymbol = ',';
};

// What the chain knows of the line it is handing over, noted while it built
// it, so that a sink behind it need not read the line again for these: the
// line itself (its CR LF included), its QSO_DATE value, and the value of its
// CALL, the one field so named (empty when the line has none or an empty one).
// Set only while the line is being handed over: `line` is empty otherwise, so
// a sink that is handed other bytes knows that these facts are not theirs.
struct LineFacts {
    std::string_view line;
    std::string_view date;
    std::string_view call;
    // True when these are the facts of the bytes handed over.
    bool Describe(const char* bytes, std::size_t size) const {
        return !line.empty() && bytes == line.data() && size == line.size();
    }
};

// The texts read with the other decimal symbol, as they did not read with
// the run's.
struct OtherSymbolReadings {
    std::int64_t dateTexts = 0;
    std::int64_t timeOffTexts = 0;
};

// The decimal symbol a run tries when a text does not read with its own.
constexpr char OtherDecimalSymbol(char decimalSymbol) { return decimalSymbol == ',' ? '.' : ','; }

// One place as the chain reads it: the place's layout and its mapping
// joined once, so the walk over a record does only what its bytes decide.
struct ChainStep {
    int place;
    std::uint32_t limit;
    isd::WordRule rule;
    std::uint32_t wordAndBytesAfterText;  // what lies beside the text up to the next length word
    Handling handling;
    adif::FieldTag tag;  // beside the rest, so that a written field loads no pointer to it
};

using ChainSteps = std::array<ChainStep, isd::kFieldPlaces>;

// Reads the date text and TIME_OFF with the run's decimal symbol first and,
// when a text does not read with it, with the other one: a log that was
// moved to a machine of the other symbol and written on holds both.
class FieldChain final : public isd::RecordDecoder {
public:
    FieldChain(char decimalSymbol, adif::AdifOutput& output)
        : decimalSymbol_(decimalSymbol), otherSymbol_(OtherDecimalSymbol(decimalSymbol)), output_(output) {
        detail_.otherSymbol = otherSymbol_;
    }

    isd::RecordReport Decode(const isd::RecordStart& record) override;

    const RecordDetail& LastRecord() const { return detail_; }

    // The facts of the line being handed over to the output's sink.
    const LineFacts& HandingOver() const { return handingOver_; }

    const OtherSymbolReadings& ReadWithOtherSymbol() const { return readWithOtherSymbol_; }

private:
    bool DateStep(const isd::RecordStart& record);
    void DateWithOtherSymbol();
    template <typename Reader>
    isd::RecordReport WalkFields(Reader& reader, std::int64_t firstLengthWordAt);
    void AppendHandled(adif::FieldWriter& writer, const ChainStep& step, std::string_view text);
    bool TimeOfDay(std::string_view text, TimeDigits& time);
    isd::RecordReport EndLine(isd::RecordEnd end, std::int64_t lengthWordAt, int place);

    // The walk takes its steps through a pointer: where GCC sees the table's
    // values it folds them into the walk's code, which then costs more
    // (1.7% more instructions on the realistic log).
    static const ChainSteps* const kSteps;
    const ChainSteps* steps_ = kSteps;
    char decimalSymbol_;
    char otherSymbol_;
    adif::AdifOutput& output_;
    RecordDetail detail_;
    LineFacts handingOver_;
    std::size_t callStart_ = 0;  // where the CALL value begins in the line; 0: no CALL
    std::size_t callSize_ = 0;
    OtherSymbolReadings readWithOtherSymbol_;
    LastDate lastDate_;                      // the date digits of the last day formatted
    isd::DateTextScratch dateScratch_ = {};  // a date text that does not lie wholly inside its area
};

}  // namespace tolvane::convert
