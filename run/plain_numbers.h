// Numbers as the notes show them: digits grouped by thousands with ",", the
// same on every system whatever its regional settings, and a noun in the
// singular for one.
#pragma once

#include <cstdint>
#include <string>

namespace tolvane::run {

// "9,136,303"; "-1,024".
inline std::string GroupedNumber(std::int64_t number) {
    const std::string digits = std::to_string(number);
    const std::size_t first = digits[0] == '-' ? 1 : 0;
    std::string text = digits.substr(0, first);
    for (std::size_t i = first; i < digits.size(); ++i) {
        if (i > first && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// "1 QSO", "2,048 QSOs".
inline std::string CountOf(std::int64_t number, const char* one, const char* many) {
    return GroupedNumber(number) + " " + (number == 1 ? one : many);
}

}  // namespace tolvane::run
