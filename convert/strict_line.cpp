#include "convert/strict_line.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>

#include "adif/adif_data_types.h"
#include "adif/adif_enumerations.h"

namespace tolvane::convert {

constexpr double kNoBound = std::numeric_limits<double>::infinity();

// How the strict form writes each field the field chain writes. A field of
// no row (the APP_LOGGER32_ fields, STATE) is text.
struct StrictFieldRule {
    enum class Type {
        Text,
        MultilineText,
        Number,
        Integer,
        Date,
        Time,
        Band,
        Mode,
        Listed,
        GridSquare,
        Iota,
        CallSign
    };

    std::string_view name;
    Type type;
    double lowest = -kNoBound;
    double highest = kNoBound;
    adif::Enumeration enumeration = adif::Enumeration::Continent;
    std::string_view movedName = {};  // where a value ADIF does not list goes
};

namespace {

using adif::Enumeration;
using ValueType = StrictFieldRule::Type;
// clang-format off
constexpr StrictFieldRule kStrictFieldRules[] = {
    {"QSO_DATE", ValueType::Date},
    {"TIME_ON", ValueType::Time},
    {"ADDRESS", ValueType::MultilineText},
    {"DISTANCE", ValueType::Number, 0},
    {"BAND", ValueType::Band, 0, kNoBound, Enumeration::Continent, "APP_TOLVANE_BAND"},
    {"CALL", ValueType::CallSign, 0, kNoBound, Enumeration::Continent, "APP_TOLVANE_CALL"},
    {"CONT", ValueType::Listed, 0, kNoBound, Enumeration::Continent, "APP_TOLVANE_CONT"},
    {"CQZ", ValueType::Integer, 1, 40},
    {"DXCC", ValueType::Integer, 0, 999},  // an entity code
    {"FREQ", ValueType::Number, 0},
    {"GRIDSQUARE", ValueType::GridSquare},
    {"IOTA", ValueType::Iota},
    {"ITUZ", ValueType::Integer, 1, 90},
    {"MODE", ValueType::Mode, 0, kNoBound, Enumeration::Continent, "APP_TOLVANE_MODE"},
    {"NOTES", ValueType::MultilineText},
    {"PROP_MODE", ValueType::Listed, 0, kNoBound, Enumeration::PropagationMode, "APP_TOLVANE_PROP_MODE"},
    {"QSLMSG", ValueType::MultilineText},
    {"QSLRDATE", ValueType::Date},
    {"QSLSDATE", ValueType::Date},
    {"QSL_RCVD", ValueType::Listed, 0, kNoBound, Enumeration::QslReceived, "APP_TOLVANE_QSL_RCVD"},
    {"QSL_SENT", ValueType::Listed, 0, kNoBound, Enumeration::QslSent, "APP_TOLVANE_QSL_SENT"},
    {"RX_PWR", ValueType::Number, 0},
    {"SRX", ValueType::Integer, 0},
    {"SFI", ValueType::Integer, 0, 300},
    {"STX", ValueType::Integer, 0},
    {"K_INDEX", ValueType::Integer, 0, 9},
    {"TEN_TEN", ValueType::Integer, 1},
    {"TIME_OFF", ValueType::Time},
    {"TX_PWR", ValueType::Number, 0},
    {"A_INDEX", ValueType::Number, 0, 400},
    {"EQSL_QSL_SENT", ValueType::Listed, 0, kNoBound, Enumeration::QslSent, "APP_TOLVANE_EQSL_QSL_SENT"},
    {"EQSL_QSL_RCVD", ValueType::Listed, 0, kNoBound, Enumeration::QslReceived, "APP_TOLVANE_EQSL_QSL_RCVD"},
    {"LOTW_QSL_SENT", ValueType::Listed, 0, kNoBound, Enumeration::QslSent, "APP_TOLVANE_LOTW_QSL_SENT"},
    {"LOTW_QSL_RCVD", ValueType::Listed, 0, kNoBound, Enumeration::QslReceived, "APP_TOLVANE_LOTW_QSL_RCVD"},
    {"FREQ_RX", ValueType::Number, 0},
    {"BAND_RX", ValueType::Band, 0, kNoBound, Enumeration::Continent, "APP_TOLVANE_BAND_RX"},
};
// clang-format on

constexpr StrictFieldRule kTextRule{"", ValueType::Text};

const StrictFieldRule& RuleOf(std::string_view name) {
    for (const StrictFieldRule& rule : kStrictFieldRules)
        if (adif::SameIgnoringCase(rule.name, name)) return rule;
    return kTextRule;
}

bool IsPrintableAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    return true;
}

bool TypeAccepts(const StrictFieldRule& rule, std::string_view value) {
    switch (rule.type) {
    case ValueType::Number: return adif::IsAdifNumber(value) && adif::NumberWithin(value, rule.lowest, rule.highest);
    case ValueType::Integer: return adif::IsAdifInteger(value) && adif::NumberWithin(value, rule.lowest, rule.highest);
    case ValueType::Date: return adif::IsAdifDate(value);
    case ValueType::Time: return adif::IsAdifTime(value);
    case ValueType::GridSquare: return adif::IsAdifGridSquare(value);
    case ValueType::Iota: return adif::IsAdifIotaReference(value);
    case ValueType::Text:
    case ValueType::MultilineText:
    case ValueType::Band:
    case ValueType::Mode:
    case ValueType::Listed:
    case ValueType::CallSign: break;
    }
    return true;
}

// An enumerated value as ADIF compares it: in upper case, without the blanks
// at its ends, those inside it down to one (a submode such as "VARA HF"
// holds one), or none at all where no value of the enumeration holds one.
// Room for the longest value any enumeration lists, and more.
class NormalisedValue {
public:
    NormalisedValue(std::string_view value, bool keepOneBlank) {
        for (const char c : value) {
            if (size_ == sizeof text_) {
                tooLong_ = true;
                return;
            }
            if (c == ' ') {
                if (keepOneBlank && size_ > 0 && text_[size_ - 1] != ' ') text_[size_++] = ' ';
                continue;
            }
            text_[size_++] = adif::AsciiUpper(c);
        }
        if (size_ > 0 && text_[size_ - 1] == ' ') --size_;
    }
    // None for a value longer than any ADIF lists.
    std::optional<std::string_view> View() const {
        if (tooLong_) return std::nullopt;
        return std::string_view(text_, size_);
    }

private:
    char text_[32] = {};
    std::size_t size_ = 0;
    bool tooLong_ = false;
};

}  // namespace

void StrictCounts::Add(const StrictLineChanges& line) {
    ++lines;
    emptyFieldsLeftOut += line.emptyFieldsLeftOut;
    bool changed = false;
    for (std::size_t i = 0; i < line.count; ++i) {
        changed = changed || line.changes[i].change != StrictChange::ValueNormalised;
        switch (line.changes[i].change) {
        case StrictChange::ModeMapped: ++modesMapped; break;
        case StrictChange::TextConverted: ++textsConverted; break;
        case StrictChange::ValueNormalised: ++valuesNormalised; break;
        case StrictChange::ValueLeftOut: ++valuesLeftOut; break;
        case StrictChange::ValueMoved: ++valuesMoved; break;
        }
    }
    if (changed) ++linesChanged;
}

void StrictCounts::Add(const StrictCounts& other) {
    lines += other.lines;
    linesChanged += other.linesChanged;
    modesMapped += other.modesMapped;
    textsConverted += other.textsConverted;
    valuesNormalised += other.valuesNormalised;
    valuesLeftOut += other.valuesLeftOut;
    valuesMoved += other.valuesMoved;
    emptyFieldsLeftOut += other.emptyFieldsLeftOut;
}

StrictLineWriter::StrictLineWriter(CodePage codePage)
    : codePage_(codePage), text_(std::make_unique<char[]>(kCapacity)), value_(std::make_unique<char[]>(kCapacity)) {}

const StrictLineChanges& StrictLineWriter::Convert(std::string_view line) {
    size_ = 0;
    changes_.count = 0;
    changes_.emptyFieldsLeftOut = 0;
    // Each field as the writer wrote it: an optional blank, "<", the name,
    // ":", the count, ">", that many bytes. "<EOR>", with no count, ends it.
    std::size_t at = 0;
    while (true) {
        while (at < line.size() && line[at] == ' ') ++at;
        if (at >= line.size() || line[at] != '<') break;
        const std::size_t close = line.find('>', at);
        const std::size_t colon = line.find(':', at);
        if (close == std::string_view::npos || colon == std::string_view::npos || colon > close) break;
        std::size_t count = 0;
        const auto [end, error] = std::from_chars(line.data() + colon + 1, line.data() + close, count);
        if (error != std::errc() || end != line.data() + close || count > line.size() - close - 1) break;
        ConvertField(line.substr(at + 1, colon - at - 1), line.substr(close + 1, count));
        at = close + 1 + count;
    }
    std::memcpy(text_.get() + size_, adif::kRecordEnd.data(), adif::kRecordEnd.size());
    size_ += adif::kRecordEnd.size();
    return changes_;
}

void StrictLineWriter::ConvertField(std::string_view name, std::string_view value) {
    if (value.empty()) {
        ++changes_.emptyFieldsLeftOut;
        return;
    }
    const StrictFieldRule& rule = RuleOf(name);
    switch (rule.type) {
    case ValueType::Text:
    case ValueType::MultilineText: ConvertText(name, value, rule.type == ValueType::MultilineText); return;
    case ValueType::Band:
    case ValueType::Mode:
    case ValueType::Listed: ConvertEnumerated(rule, name, value); return;
    case ValueType::CallSign: ConvertCallSign(rule, name, value); return;
    case ValueType::Number:
    case ValueType::Integer:
    case ValueType::Date:
    case ValueType::Time:
    case ValueType::GridSquare:
    case ValueType::Iota: break;
    }
    if (!IsPrintableAscii(value) || !TypeAccepts(rule, value)) {
        Note(StrictChange::ValueLeftOut, name);
        return;
    }
    WriteField(name, value);
}

void StrictLineWriter::ConvertText(std::string_view name, std::string_view value, bool multiline) {
    const std::string_view ascii = Transliterated(value, multiline);
    if (ascii != value) Note(StrictChange::TextConverted, name);
    if (ascii.empty()) return;  // it held nothing ASCII can say: told as converted
    WriteField(name, ascii);
}

// A damaged CALL ("JH'N", a letter for a digit) names no station: a logger
// or LoTW would refuse the QSO for it, so it moves to Tolvane's own field,
// kept and told, and the line goes on without a CALL.
void StrictLineWriter::ConvertCallSign(const StrictFieldRule& rule, std::string_view name, std::string_view value) {
    const std::string_view ascii = Transliterated(value, false);
    if (ascii != value) Note(StrictChange::TextConverted, name);
    if (adif::ShapedLikeCallSign(ascii)) {
        WriteField(name, ascii);
        return;
    }
    Note(StrictChange::ValueMoved, name);
    WriteField(rule.movedName, ascii);
}

// In ADIF's spelling when ADIF lists it; else moved, so nothing is lost.
void StrictLineWriter::ConvertEnumerated(const StrictFieldRule& rule, std::string_view name, std::string_view value) {
    const bool mode = rule.type == ValueType::Mode;
    const NormalisedValue held(value, mode);  // the view below is of its room
    if (const std::optional<std::string_view> normalised = held.View()) {
        if (mode) {
            if (const std::optional<adif::AdifMode> adifMode = adif::AdifModeOf(*normalised)) {
                if (adifMode->mode != value || !adifMode->submode.empty()) Note(StrictChange::ModeMapped, name);
                WriteField("MODE", adifMode->mode);
                if (!adifMode->submode.empty()) WriteField("SUBMODE", adifMode->submode);
                return;
            }
        } else if (const std::optional<std::string_view> listed =
                       rule.type == ValueType::Band ? adif::AdifBandOf(*normalised)
                                                    : adif::ListedValue(rule.enumeration, *normalised)) {
            if (*listed != value) Note(StrictChange::ValueNormalised, name);
            WriteField(name, *listed);
            return;
        }
    }
    const std::string_view ascii = Transliterated(value, false);
    if (ascii != value) Note(StrictChange::TextConverted, name);
    Note(StrictChange::ValueMoved, name);
    WriteField(rule.movedName, ascii);
}

void StrictLineWriter::WriteField(std::string_view name, std::string_view value) {
    char* out = text_.get() + size_;
    if (name.size() + value.size() + 32 > kCapacity - size_) throw std::length_error("strict QSO line full");
    if (size_ > 0) *out++ = ' ';
    *out++ = '<';
    std::memcpy(out, name.data(), name.size());
    out += name.size();
    *out++ = ':';
    out = std::to_chars(out, out + 20, value.size()).ptr;
    *out++ = '>';
    std::memcpy(out, value.data(), value.size());
    size_ = static_cast<std::size_t>(out + value.size() - text_.get());
}

std::string_view StrictLineWriter::Transliterated(std::string_view value, bool multiline) {
    if (IsPrintableAscii(value)) return value;
    char* const start = value_.get();
    char* out = start;
    const auto put = [&out](std::string_view text) {
        std::memcpy(out, text.data(), text.size());
        out += text.size();
    };
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto byte = static_cast<unsigned char>(value[i]);
        if (byte >= 0x20 && byte <= 0x7E) {
            *out++ = static_cast<char>(byte);
        } else if (byte >= 0x80) {
            put(AsciiOfHighByte(codePage_, byte));
        } else if (byte == '\r' || byte == '\n') {
            // CR LF, a CR alone, a LF alone: one line break, as CR LF where
            // the field may hold one, else one blank.
            if (byte == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
            put(multiline ? "\r\n" : " ");
        } else if (byte == '\t') {
            *out++ = ' ';
        } else {
            *out++ = '?';
        }
    }
    return {start, static_cast<std::size_t>(out - start)};
}

void StrictLineWriter::Note(StrictChange change, std::string_view field) {
    if (changes_.count < changes_.changes.size()) changes_.changes[changes_.count++] = {change, field};
}

void StrictLineSink::WriteLine(const char* bytes, std::size_t size) {
    counts_.Add(writer_.Convert({bytes, size}));
    const std::string_view line = writer_.Line();
    next_.WriteLine(line.data(), line.size());
}

}  // namespace tolvane::convert
