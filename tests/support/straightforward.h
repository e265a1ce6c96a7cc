// The straightforward ways of doing what the salvage does on a fast path:
// every byte read through ByteArea::At(), every line built by appending to a
// string. Tests and the fuzzer hold the fast paths to them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Appends " <TAG:count>value" to a string.
inline void AppendFieldToString(std::string& line, std::string_view tag, std::string_view value) {
    line.append(tag);
    line.append(std::to_string(value.size()));
    line.push_back('>');
    line.append(value);
}

}  // namespace tolvane::testing
