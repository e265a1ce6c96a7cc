// Conversions of single field texts. Every one works on a view of the bytes
// and gives a view of part of them, so nothing is copied or allocated.
#pragma once

#include <string_view>

namespace tolvane::convert {

// Without the leading and trailing characters 0x00 to 0x20. Most texts have
// none: when neither end is one, the loops would remove nothing, so two tests
// tell so before any loop (testing::TrimFieldByLoops is the loops alone).
inline std::string_view TrimField(std::string_view text) {
    auto isTrimmed = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
    if (text.empty() || (!isTrimmed(text.front()) && !isTrimmed(text.back()))) return text;
    while (!text.empty() && isTrimmed(text.front())) text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// Without the leading "0" characters.
inline std::string_view StripLeadingZeros(std::string_view text) {
    while (!text.empty() && text.front() == '0') text.remove_prefix(1);
    return text;
}

// True when the text is exactly "N" (case matters).
inline bool IsNoFlag(std::string_view text) { return text == "N"; }

// The STATE value taken from the trimmed county text.
std::string_view StateFromCounty(std::string_view county);

}  // namespace tolvane::convert
