// The straightforward ways of doing what the salvage does on a fast path:
// every byte read through ByteArea::At(), every line built by appending to a
// string, every text trimmed by its loops, every date text read by the number
// grammar, every position of a block tested for a marker. Tests and the
// fuzzer hold the fast paths to them, one by one and as a whole chain.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/day_value.h"
#include "convert/field_chain.h"
#include "convert/field_mapping.h"
#include "convert/field_text.h"
#include "isd/block_scanner.h"
#include "isd/byte_area.h"
#include "isd/field_table.h"
#include "isd/length_word.h"

namespace tolvane::testing {

// The length of the word whose low byte stands at `at`, each byte read on
// its own through At().
inline int LengthByteByByte(isd::WordRule rule, const isd::ByteArea& area, std::int64_t at) {
    const std::uint8_t lowByte = area.At(at);
    const std::uint8_t highByte = area.At(at + 1);
    switch (rule) {
    case isd::WordRule::PairedSpace: return isd::PairedSpaceLength(lowByte, highByte);
    case isd::WordRule::CommentException: return isd::CommentLength(lowByte, highByte, area.At(at + 3));
    case isd::WordRule::SpaceAsZero: break;
    }
    return isd::SpaceAsZeroLength(lowByte, highByte);
}

// isd::LengthWithinLimit without its test of the word as it stands: the
// word's rule byte by byte, then the comparison with the limit.
inline bool LengthAgainstLimitByteByByte(isd::WordRule rule, std::uint32_t limit, const isd::ByteArea& area,
                                         std::int64_t at, std::uint32_t& length) {
    length = static_cast<std::uint32_t>(LengthByteByByte(rule, area, at));
    return length <= limit;
}

// Appends " <TAG:count>value" to a string.
inline void AppendFieldToString(std::string& line, std::string_view tag, std::string_view value) {
    line.append(tag);
    line.append(std::to_string(value.size()));
    line.push_back('>');
    line.append(value);
}

// TrimField without its test of both ends: the loops alone.
inline std::string_view TrimFieldByLoops(std::string_view text) {
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// isd::FindRecordStart with each position tested in turn.
inline std::int64_t FindRecordStartByteByByte(const std::uint8_t* block, std::int64_t from, std::int64_t delivered) {
    for (std::int64_t p = from; p <= delivered; ++p)
        if (block[p - 1] == isd::kMarker && isd::RecordLengthAt(block, p) <= isd::kLargestRecord) return p;
    return delivered + 1;
}

// The field chain the straightforward way, for a whole run to be compared
// with convert::FieldChain line by line: every byte through At(), every
// length word byte by byte, every text trimmed by its loops and handled by
// one switch, the date text read by the number grammar and then split (no
// first-byte test, no short way for the common form), the line appended to
// a string. Writes each line with its CR LF to `sink`.
class StraightforwardChain final : public isd::RecordDecoder {
public:
    StraightforwardChain(char decimalSymbol, adif::LineSink& sink) : decimalSymbol_(decimalSymbol), sink_(sink) {}

    isd::RecordReport Decode(const isd::RecordStart& record) override {
        std::string dateText;
        for (int i = 1; i < record.dateLengthByte; ++i) dateText.push_back(ByteAt(record.area, record.marker + i));
        const convert::DayValue day = ParseWithEitherSymbol(dateText);
        convert::DateDigits date;
        convert::TimeDigits time;
        if (day.status != convert::DayValueStatus::Ok ||
            convert::FormatQsoDateAndTime(day.value, date, time) != convert::DayValueStatus::Ok)
            return {isd::RecordEnd::Dropped};
        std::string line;
        AppendFieldToString(line, "<QSO_DATE:", date.View());
        AppendFieldToString(line, " <TIME_ON:", time.View());
        std::int64_t at = record.marker + record.dateLengthByte;
        for (const isd::FieldLayout& layout : isd::kFieldLayout) {
            const int length = LengthByteByByte(layout.rule, record.area, at);
            if (length > layout.limit) return End(line, isd::RecordEnd::CutShort, at, layout.place);
            std::string text;
            for (int i = 0; i < length; ++i) text.push_back(ByteAt(record.area, at + 2 + i));
            if (length > 0) AppendHandled(line, layout.place, TrimFieldByLoops(text));
            if (layout.place == isd::kFieldPlaces) return End(line, isd::RecordEnd::Complete, at, layout.place);
            at += 2 + length + layout.bytesAfterText;
        }
        return {isd::RecordEnd::Dropped};  // not reached: the last place ends the walk
    }

private:
    // A number text that is none with the run's symbol is read with the other.
    convert::DayValue ParseWithEitherSymbol(std::string_view text) const {
        const convert::DayValue day = convert::ParseDayValue(text, decimalSymbol_);
        if (day.status != convert::DayValueStatus::NotANumber) return day;
        return convert::ParseDayValue(text, convert::OtherDecimalSymbol(decimalSymbol_));
    }

    static char ByteAt(const isd::ByteArea& area, std::int64_t position) {
        return static_cast<char>(area.At(position));
    }

    void AppendHandled(std::string& line, int place, std::string_view text) const {
        const convert::FieldMapping& mapping = convert::kFieldMapping[static_cast<std::size_t>(place - 1)];
        const std::string_view tag = mapping.tag.View();
        switch (mapping.handling) {
        case convert::Handling::Plain:
        case convert::Handling::Call: AppendFieldToString(line, tag, text); break;
        case convert::Handling::WithoutLeadingZeros:
            AppendFieldToString(line, tag, convert::StripLeadingZeros(text));
            break;
        case convert::Handling::OmittedWhenNo:
            if (text != "N") AppendFieldToString(line, tag, text);
            break;
        case convert::Handling::County:
            AppendFieldToString(line, tag, text);
            AppendFieldToString(line, " <STATE:", convert::StateFromCounty(text));
            break;
        case convert::Handling::Time: {
            const convert::DayValue day = ParseWithEitherSymbol(text);
            convert::TimeDigits time;
            if (day.status == convert::DayValueStatus::Ok &&
                convert::FormatQsoTime(day.value, time) == convert::DayValueStatus::Ok)
                AppendFieldToString(line, tag, time.View());
            break;
        }
        case convert::Handling::Skip: break;
        }
    }

    isd::RecordReport End(std::string& line, isd::RecordEnd end, std::int64_t lengthWordAt, int place) {
        line += " <EOR>\r\n";
        sink_.WriteLine(line.data(), line.size());
        return {end, lengthWordAt, place};
    }

    char decimalSymbol_;
    adif::LineSink& sink_;
};

}  // namespace tolvane::testing
