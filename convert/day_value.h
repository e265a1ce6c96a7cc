// Day values: a date and a time of day as days since 1899-12-30 00:00, the
// fraction being the time of day. Read from the text of a record with
// ParseDayValue, written as QSO_DATE and TIME_ON digits.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

namespace tolvane::convert {

enum class DayValueStatus {
    Ok,
    NotANumber,      // the conversion error: the text breaks the number grammar
    OutOfRange,      // the conversion error too: a number beyond the extended range
    Overflow,        // the overflow error: beyond the double range, or too many days
    BeyondCalendar,  // a day number beyond the years a calendar date can hold
};

struct DayValue {
    DayValueStatus status = DayValueStatus::Ok;
    double value = 0.0;
};

// True when the text's first byte already says it is no number: there is
// none, or it is no blank, sign, digit or decimal symbol, with which every
// text ParseDayValue reads begins (a 0x00 ends the text, which is then
// empty). Most false record starts of noise and damage are told at once.
inline bool CannotStartDayValue(std::string_view text, char decimalSymbol) {
    if (text.empty()) return true;
    const char first = text[0];
    const bool digit = first >= '0' && first <= '9';
    return !(digit || first == ' ' || first == '+' || first == '-' || first == decimalSymbol);
}

// Reads a decimal number with the given decimal symbol: leading and trailing
// blanks, a sign, digits, the symbol and a fraction, an exponent. The text
// ends at its first 0x00 byte. Computed in extended precision, rounded once.
DayValue ParseDayValue(std::string_view text, char decimalSymbol);

// The digits of a date, year without leading zeros then month and day.
struct DateDigits {
    char text[16];
    int size = 0;
    std::string_view View() const { return {text, static_cast<std::size_t>(size)}; }
};

// The six digits of a time of day, hour, minute and second.
struct TimeDigits {
    char text[6];
    std::string_view View() const { return {text, 6}; }
};

DayValueStatus FormatQsoTime(double dayValue, TimeDigits& out);

// A text's date and time, or its time alone: what ParseDayValue and then
// FormatQsoDateAndTime or FormatQsoTime give (the status of the first that
// fails), with a text of the common form taken straight to its milliseconds
// wherever that is proved to give the same.
DayValueStatus FormatQsoDateAndTimeOfText(std::string_view text, char decimalSymbol, DateDigits& date,
                                          TimeDigits& time);
DayValueStatus FormatQsoTimeOfText(std::string_view text, char decimalSymbol, TimeDigits& time);

// The last day whose date digits were formatted, and those digits: they
// depend on the day alone, and most records of a log follow the one before
// on the same day, so the next text of that day takes them as they stand.
struct LastDate {
    std::int64_t dayNumber = std::numeric_limits<std::int64_t>::min();  // no day yet: none lies this far
    DateDigits date;
};

// FormatQsoDateAndTimeOfText, with the date digits of `last`'s day taken
// from it, and `last` holding the day formatted now.
DayValueStatus FormatQsoDateAndTimeOfText(std::string_view text, char decimalSymbol, DateDigits& date, TimeDigits& time,
                                          LastDate& last);

// Both of a record's date and time, the day value split once: the status of
// the date and, when it is Ok, the time as FormatQsoTime gives it.
DayValueStatus FormatQsoDateAndTime(double dayValue, DateDigits& date, TimeDigits& time);

}  // namespace tolvane::convert
