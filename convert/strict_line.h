// The strict ADIF form of a record line, for loggers and services other than
// the one the log came from: made from the line the field chain built, so
// the chain and the default form stay as they are. Each field is written as
// ADIF's data types and enumerations allow, or left out, or moved to an
// APP_TOLVANE_ field, and every change is told.
//
// - Every value holds ASCII 32 to 126 only: a byte outside it is read in the
//   log's code page and transliterated (convert/code_page.h); ADDRESS, NOTES
//   and QSLMSG (MultilineString) keep their line breaks, as CR LF.
// - MODE is written as ADIF's MODE and SUBMODE; BAND, BAND_RX, CONT, the QSL
//   flags and PROP_MODE in ADIF's spelling, case and blanks aside. A value
//   that ADIF does not list moves to APP_TOLVANE_ and the field's name
//   (APP_TOLVANE_MODE), so nothing is lost.
// - A date, time, number or other typed value that its type refuses is left
//   out; so is every field of length 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/code_page.h"

namespace tolvane::convert {

struct StrictFieldRule;  // how a field is written (strict_line.cpp)

enum class StrictChange : std::uint8_t {
    ModeMapped,       // MODE written as ADIF's MODE (and SUBMODE)
    TextConverted,    // bytes outside ASCII 32..126 transliterated
    ValueNormalised,  // an enumerated value in ADIF's spelling (case, blanks)
    ValueLeftOut,     // refused by its field's data type
    ValueMoved,       // not listed by ADIF: moved to an APP_TOLVANE_ field
};

struct StrictFieldChange {
    StrictChange change;
    std::string_view field;  // the field's name as the line had it
};

// What the strict form changed in one line. Fields of length 0 that it left
// out are counted apart: they held nothing.
struct StrictLineChanges {
    static constexpr std::size_t kMostChanges = 128;  // two for each field a line can hold, and more
    std::array<StrictFieldChange, kMostChanges> changes{};
    std::size_t count = 0;
    std::int64_t emptyFieldsLeftOut = 0;
};

// The changes of a run's lines.
struct StrictCounts {
    std::int64_t lines = 0;  // lines written in the strict form
    // Of them, those whose values changed: an enumerated value put in ADIF's
    // spelling (which compares without case) and an empty field left out
    // change no value.
    std::int64_t linesChanged = 0;
    std::int64_t modesMapped = 0;
    std::int64_t textsConverted = 0;
    std::int64_t valuesNormalised = 0;
    std::int64_t valuesLeftOut = 0;
    std::int64_t valuesMoved = 0;
    std::int64_t emptyFieldsLeftOut = 0;

    void Add(const StrictLineChanges& line);
    // Another file's counts, for a run that wrote two.
    void Add(const StrictCounts& other);
};

// Makes the strict form of one line at a time, in room taken once, so that
// no line allocates.
class StrictLineWriter {
public:
    explicit StrictLineWriter(CodePage codePage);

    // `line` is a record line of the default form, from its first field to
    // " <EOR>" and its CR LF. The strict line, ended the same way, is then
    // in Line().
    const StrictLineChanges& Convert(std::string_view line);

    std::string_view Line() const { return {text_.get(), size_}; }
    const StrictLineChanges& Changes() const { return changes_; }

private:
    void ConvertField(std::string_view name, std::string_view value);
    void ConvertText(std::string_view name, std::string_view value, bool multiline);
    void ConvertEnumerated(const StrictFieldRule& rule, std::string_view name, std::string_view value);
    void ConvertCallSign(const StrictFieldRule& rule, std::string_view name, std::string_view value);
    void WriteField(std::string_view name, std::string_view value);
    std::string_view Transliterated(std::string_view value, bool multiline);
    void Note(StrictChange change, std::string_view field);

    // A value may grow fourfold in its transliteration ("Shch"); the line
    // gets room for all of them and the frames of the fields.
    static constexpr std::size_t kCapacity = 4 * adif::QsoLine::kCapacity + 1024;

    CodePage codePage_;
    std::unique_ptr<char[]> text_;
    std::size_t size_ = 0;
    std::unique_ptr<char[]> value_;  // a value's transliteration
    StrictLineChanges changes_;
};

// Between the field chain and the file in a run of the strict form: each
// line goes on in the strict form, and its changes are counted.
class StrictLineSink final : public adif::LineSink {
public:
    StrictLineSink(adif::LineSink& next, CodePage codePage) : next_(next), writer_(codePage) {}

    void WriteLine(const char* bytes, std::size_t size) override;

    const StrictCounts& Counts() const { return counts_; }
    // The latest line in its strict form, without its CR LF (as a QsoLine
    // keeps it), and what changed in it.
    std::string_view LastLine() const {
        const std::string_view line = writer_.Line();
        return line.substr(0, line.size() >= 2 ? line.size() - 2 : 0);
    }
    const StrictLineChanges& LastChanges() const { return writer_.Changes(); }

private:
    adif::LineSink& next_;
    StrictLineWriter writer_;
    StrictCounts counts_;
};

}  // namespace tolvane::convert
