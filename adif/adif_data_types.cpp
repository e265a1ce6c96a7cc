#include "adif/adif_data_types.h"

#include "adif/adif_enumerations.h"

namespace tolvane::adif {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllDigits(std::string_view text) {
    for (const char c : text)
        if (!IsDigit(c)) return false;
    return true;
}

int ValueOf(std::string_view digits) {
    int value = 0;
    for (const char c : digits) value = value * 10 + (c - '0');
    return value;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

bool InRange(char c, char first, char last) {
    const char upper = AsciiUpper(c);
    return upper >= first && upper <= last;
}

}  // namespace

bool IsAdifDate(std::string_view text) {
    if (text.size() != 8 || !AllDigits(text)) return false;
    const int year = ValueOf(text.substr(0, 4));
    const int month = ValueOf(text.substr(4, 2));
    const int day = ValueOf(text.substr(6, 2));
    return year >= 1930 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsAdifTime(std::string_view text) {
    if ((text.size() != 4 && text.size() != 6) || !AllDigits(text)) return false;
    const bool secondsFit = text.size() == 4 || ValueOf(text.substr(4, 2)) <= 59;
    return ValueOf(text.substr(0, 2)) <= 23 && ValueOf(text.substr(2, 2)) <= 59 && secondsFit;
}

bool IsAdifNumber(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    bool digitSeen = false;
    bool pointSeen = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            digitSeen = true;
        } else if (c == '.' && !pointSeen) {
            pointSeen = true;
        } else {
            return false;
        }
    }
    return digitSeen;
}

bool IsAdifInteger(std::string_view text) {
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && AllDigits(text);
}

bool NumberWithin(std::string_view text, double lowest, double highest) {
    const bool negative = !text.empty() && text.front() == '-';
    if (negative) text.remove_prefix(1);
    double value = 0;  // a text of hundreds of digits gives infinity, which is within no bound given
    double place = 1;
    bool afterPoint = false;
    for (const char c : text) {
        if (c == '.') {
            afterPoint = true;
            continue;
        }
        const int digit = c - '0';
        if (afterPoint) {
            place /= 10;
            value += digit * place;
        } else {
            value = value * 10 + digit;
        }
    }
    if (negative) value = -value;
    return value >= lowest && value <= highest;
}

bool IsAdifGridSquare(std::string_view text) {
    if (text.size() != 2 && text.size() != 4 && text.size() != 6 && text.size() != 8) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const std::size_t pair = i / 2;
        const bool fits = pair == 0   ? InRange(text[i], 'A', 'R')
                          : pair == 2 ? InRange(text[i], 'A', 'X')
                                      : IsDigit(text[i]);
        if (!fits) return false;
    }
    return true;
}

bool IsAdifIotaReference(std::string_view text) {
    return text.size() == 6 && ListedValue(Enumeration::Continent, text.substr(0, 2)) && text[2] == '-' &&
           AllDigits(text.substr(3)) && text.substr(3) != "000";
}

bool ShapedLikeCallSign(std::string_view call) {
    if (call.size() < 3 || call.size() > 20 || call.front() == '/' || call.back() == '/') return false;
    bool letter = false;
    bool digit = false;
    for (std::size_t i = 0; i < call.size(); ++i) {
        const char c = call[i];
        if (c == '/') {
            if (call[i - 1] == '/') return false;
        } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            letter = true;
        } else if (c >= '0' && c <= '9') {
            digit = true;
        } else {
            return false;
        }
    }
    return letter && digit;
}

}  // namespace tolvane::adif
