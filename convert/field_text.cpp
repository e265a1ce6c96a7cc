#include "convert/field_text.h"

namespace tolvane::convert {
namespace {

bool IsAsciiLetterOrDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// k is the place (from 1) of the first character that is neither a letter nor
// a digit. When it is the last character, the state is the first two
// characters ("NY," gives "NY"); otherwise everything in front of it.
std::string_view StateFromCounty(std::string_view county) {
    const std::size_t length = county.size();
    std::size_t k = 1;
    while (k <= length && IsAsciiLetterOrDigit(county[k - 1])) ++k;
    if (k == length) return county.substr(0, length == 1 ? 1 : 2);
    return county.substr(0, k - 1);
}

}  // namespace tolvane::convert
