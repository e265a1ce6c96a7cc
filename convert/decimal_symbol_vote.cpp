#include "convert/decimal_symbol_vote.h"

#include <string_view>

#include "convert/day_value.h"

namespace tolvane::convert {

isd::RecordReport DecimalSymbolVote::Decode(const isd::RecordStart& record) {
    const int size = record.dateLengthByte > 1 ? record.dateLengthByte - 1 : 0;
    const std::uint8_t* bytes = record.area.Bytes(record.marker + 1, size, scratch_);
    const std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
    const bool readsWithPoint = ParseDayValue(text, '.').status == DayValueStatus::Ok;
    const bool readsWithComma = ParseDayValue(text, ',').status == DayValueStatus::Ok;
    if (readsWithPoint && !readsWithComma) ++pointVotes_;
    if (readsWithComma && !readsWithPoint) ++commaVotes_;
    return {isd::RecordEnd::FailedDate};
}

char DecimalSymbolVote::Winner(char fallback) const {
    if (pointVotes_ > commaVotes_) return '.';
    if (commaVotes_ > pointVotes_) return ',';
    return fallback;
}

}  // namespace tolvane::convert
