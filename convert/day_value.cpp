#include "convert/day_value.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <limits>

#include "convert/day_value_internal.h"

namespace tolvane::convert {
namespace {

constexpr int kMaxExponentRead = 500;                      // exponent digits are read while below
constexpr std::int64_t kMaxDayMagnitude = 4294967296;      // 2^32 days: the overflow error
constexpr std::int64_t kFirstDayWithDate = -2148177242;    // below it: no calendar date
constexpr std::int64_t kLastDayWithDate = 23242572;        // 65535-12-31
constexpr std::int64_t kLastDayOfYearZero = -693594;       // up to it: the date 0-00-00
constexpr std::int64_t kDaysFromMarchOfYearZero = 693899;  // day 0 (1899-12-30) counted from 0000-03-01
constexpr std::uint32_t kDaysPerEra = 146097;              // 400 Gregorian years

using internal::kMsPerDay;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t PowerOfTen(int exponent) { return internal::kPowersOfTen[static_cast<std::size_t>(exponent)]; }

// The digits from `at` on, up to `end` or the first byte that is no digit,
// added to `value`; returns where they stop. Each byte's digit value is
// taken once and tested as unsigned, which a byte below '0' wraps above 9.
const char* AddDigits(const char* at, const char* end, std::uint64_t& value) {
    std::uint64_t sum = value;  // a local, which no store may alias
    for (; at != end; ++at) {
        const unsigned digit = static_cast<unsigned char>(*at) - unsigned{'0'};
        if (digit > 9) break;
        sum = sum * 10 + digit;
    }
    value = sum;
    return at;
}

}  // namespace

namespace internal {

namespace {

// The two steps of the short way, taken inline where a text is split: their
// calls and the values they hand back through memory cost a fifth of what
// they do. The functions of the interface below are these.

// Why the short way is exact. The text's value x = digits / 10^k times
// 86,400,000 is X = digits x 864 / 10^(k - 5). The chain it stands for
// rounds three times: x to 64 bits, that to the double's 53, the product to
// 64; each moves the value by a part of at most 2^-64, 2^-53 and 2^-64 of
// it, all three together by less than X x 2^-52. The nearest whole number
// to where the chain ends is therefore X's own whenever X's fraction lies
// farther than X x 2^-52 from one half.
[[gnu::always_inline]] inline bool MillisecondsOfCommonForm(std::uint64_t digits, int fractionDigits,
                                                            std::int64_t& ms) {
    constexpr std::uint64_t kMsPerDayOver100000 = 864;
    constexpr int kDigitsOf100000 = 5;
    constexpr int kBitsOfTheBound = 52;
    if (digits > std::numeric_limits<std::uint64_t>::max() / kMsPerDayOver100000) return false;
    const std::uint64_t scaled = digits * kMsPerDayOver100000;
    if (fractionDigits <= kDigitsOf100000) {
        // A whole number of milliseconds, whose fraction is 0: farther than
        // its bound from one half while below 2^51, past every calendar date.
        const std::uint64_t factor = PowerOfTen(kDigitsOf100000 - fractionDigits);
        if (scaled >= (std::uint64_t{1} << (kBitsOfTheBound - 1)) / factor) return false;
        ms = static_cast<std::int64_t>(scaled * factor);
        return true;
    }
    const std::uint64_t divisor = PowerOfTen(fractionDigits - kDigitsOf100000);  // at most 10^13
    const std::uint64_t whole = scaled / divisor;
    const std::uint64_t twiceRest = 2 * (scaled % divisor);
    // The fraction's distance from one half, |2 x rest - divisor| over
    // 2 x divisor, against X x 2^-52 = scaled / divisor x 2^-52: both sides
    // times 2 x divisor.
    const std::uint64_t distance = twiceRest > divisor ? twiceRest - divisor : divisor - twiceRest;
    if (distance <= scaled >> (kBitsOfTheBound - 1)) return false;
    ms = static_cast<std::int64_t>(whole + (twiceRest > divisor ? 1 : 0));
    return true;
}

}  // namespace

bool CommonFormMilliseconds(std::uint64_t digits, int fractionDigits, std::int64_t& ms) {
    return MillisecondsOfCommonForm(digits, fractionDigits, ms);
}

bool ReadNumber(std::string_view text, char decimalSymbol, DecimalNumber& number) {
    const auto nul = text.find('\0');
    if (nul != std::string_view::npos) text = text.substr(0, nul);
    std::size_t i = 0;
    const std::size_t end = text.size();
    while (i < end && text[i] == ' ') ++i;
    if (i < end && (text[i] == '+' || text[i] == '-')) number.negative = text[i++] == '-';

    bool mantissaTaken = false;
    int fractionDigits = 0;
    auto takeDigit = [&](char c) {
        if (number.count == 0 && c == '0') return;  // leading zeros carry nothing
        if (number.count < static_cast<int>(sizeof number.digits)) number.digits[number.count++] = c;
    };
    // Record texts hold at most 254 characters; digits beyond the buffer (only
    // in longer texts) are dropped, a dropped whole digit scaling by ten.
    int droppedWholeDigits = 0;
    while (i < end && IsDigit(text[i])) {
        if (number.count == static_cast<int>(sizeof number.digits)) ++droppedWholeDigits;
        takeDigit(text[i++]);
        mantissaTaken = true;
    }
    if (i < end && text[i] == decimalSymbol) {
        ++i;
        mantissaTaken = true;
        while (i < end && IsDigit(text[i])) {
            if (number.count < static_cast<int>(sizeof number.digits)) {
                takeDigit(text[i]);
                ++fractionDigits;
            }
            ++i;
        }
    }
    if (!mantissaTaken) return false;

    int exponent = 0;
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < end && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        while (i < end && IsDigit(text[i]) && exponent < kMaxExponentRead) exponent = exponent * 10 + (text[i++] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (i < end && text[i] == ' ') ++i;
    if (i != end) return false;
    number.power = exponent - fractionDigits + droppedWholeDigits;
    return true;
}

namespace {

// Digits, the symbol, digits, a byte at a time. At most 19 digits in all
// (the text at most 20 bytes), so the value stays below 2^64. A 0x00 symbol
// would read on where the general reading ends the text.
[[gnu::always_inline]] inline bool ReadCommonFormOf(std::string_view text, char decimalSymbol, std::uint64_t& digits,
                                                    int& fractionDigits) {
    digits = 0;
    fractionDigits = 0;
    if (text.empty() || text.size() > kCommonFormDigits + 1 || decimalSymbol == '\0') return false;
    const char* const end = text.data() + text.size();
    const char* at = AddDigits(text.data(), end, digits);
    const auto wholeDigits = static_cast<int>(at - text.data());
    if (wholeDigits == 0) return false;
    if (at == end) return wholeDigits <= kCommonFormDigits;
    if (*at++ != decimalSymbol) return false;
    const char* const fractionStart = at;
    at = AddDigits(at, end, digits);
    fractionDigits = static_cast<int>(at - fractionStart);
    return at == end && fractionDigits <= kCommonFormFractionDigits;
}

}  // namespace

bool ReadCommonForm(std::string_view text, char decimalSymbol, std::uint64_t& digits, int& fractionDigits) {
    return ReadCommonFormOf(text, decimalSymbol, digits, fractionDigits);
}

}  // namespace internal

DayValue ParseDayValue(std::string_view text, char decimalSymbol) {
    using internal::DecimalNumber;
    using internal::Extended;
    DecimalNumber number;
    if (!internal::ReadNumber(text, decimalSymbol, number)) return {DayValueStatus::NotANumber, 0.0};
    Extended extended;
    if (!internal::DecimalToExtended(number, extended)) return {DayValueStatus::OutOfRange, 0.0};
    double value = 0.0;
    if (internal::ExtendedToDouble(extended, value) != DayValueStatus::Ok) return {DayValueStatus::Overflow, 0.0};
    return {DayValueStatus::Ok, number.negative ? -value : value};
}

namespace internal {

// The day number counted from 0000-03-01 instead, so that the leap day
// ends a year, then the 400-year era, the year of the era, the day of that
// (March-based) year and its month as whole-number formulas. Every day
// number from 0001-01-01 to 65535-12-31 lies between 306 and 24 million
// there: unsigned 32-bit arithmetic holds every step.
CivilDate CivilDateOfDay(std::int64_t dayNumber) {
    const auto z = static_cast<std::uint32_t>(dayNumber + kDaysFromMarchOfYearZero);
    const std::uint32_t era = z / kDaysPerEra;
    const std::uint32_t dayOfEra = z - era * kDaysPerEra;
    const std::uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::uint32_t shiftedMonth = (5 * dayOfYear + 2) / 153;  // 0 for March to 11 for February
    CivilDate date;
    date.day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    date.month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
    return date;
}

}  // namespace internal

namespace {

// The millisecond count of a day value split into whole days and the
// millisecond of the day; a negative value keeps its fraction's magnitude.
struct DayAndTime {
    std::int64_t dayNumber;
    std::int64_t msOfDay;
};

DayValueStatus SplitMilliseconds(std::int64_t ms, DayAndTime& out) {
    const std::uint64_t magnitude = ms < 0 ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
    const auto days = static_cast<std::int64_t>(magnitude / kMsPerDay);
    if (days >= kMaxDayMagnitude) return DayValueStatus::Overflow;
    out.dayNumber = ms < 0 ? -days : days;
    out.msOfDay = static_cast<std::int64_t>(magnitude % kMsPerDay);
    return DayValueStatus::Ok;
}

DayValueStatus SplitDayValue(double dayValue, DayAndTime& out) {
    std::int64_t ms = 0;
    if (const auto status = internal::MillisecondCount(dayValue, ms); status != DayValueStatus::Ok) return status;
    return SplitMilliseconds(ms, out);
}

// The day value of a text split as ParseDayValue and SplitDayValue split it:
// a text of the common form the short way, when the short way may be taken.
DayValueStatus SplitDayValueOfText(std::string_view text, char decimalSymbol, DayAndTime& out) {
    if (CannotStartDayValue(text, decimalSymbol)) return DayValueStatus::NotANumber;  // as ParseDayValue says
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    std::int64_t ms = 0;
    if (internal::ReadCommonFormOf(text, decimalSymbol, digits, fractionDigits) &&
        internal::MillisecondsOfCommonForm(digits, fractionDigits, ms))
        return SplitMilliseconds(ms, out);
    const DayValue day = ParseDayValue(text, decimalSymbol);
    if (day.status != DayValueStatus::Ok) return day.status;
    return SplitDayValue(day.value, out);
}

// The two digits of a number below 100.
void PutTwoDigits(std::uint32_t number, char* out) {
    out[0] = static_cast<char>('0' + number / 10);
    out[1] = static_cast<char>('0' + number % 10);
}

DayValueStatus DateDigitsOf(const DayAndTime& split, DateDigits& out) {
    if (split.dayNumber < kFirstDayWithDate || split.dayNumber > kLastDayWithDate)
        return DayValueStatus::BeyondCalendar;
    internal::CivilDate date;
    if (split.dayNumber > kLastDayOfYearZero) date = internal::CivilDateOfDay(split.dayNumber);
    out.size = static_cast<int>(std::to_chars(out.text, out.text + 8, date.year).ptr - out.text);  // no leading zeros
    PutTwoDigits(date.month, out.text + out.size);
    PutTwoDigits(date.day, out.text + out.size + 2);
    out.size += 4;
    return DayValueStatus::Ok;
}

// The millisecond of the day (below 86,400,000): the whole seconds first, as
// hours, minutes and seconds all come from them.
void TimeDigitsOf(const DayAndTime& split, TimeDigits& out) {
    const auto second = static_cast<std::uint32_t>(split.msOfDay) / 1000;
    PutTwoDigits(second / 3600, out.text);
    PutTwoDigits(second / 60 % 60, out.text + 2);
    PutTwoDigits(second % 60, out.text + 4);
}

}  // namespace

DayValueStatus FormatQsoTime(double dayValue, TimeDigits& out) {
    DayAndTime split{};
    if (const auto status = SplitDayValue(dayValue, split); status != DayValueStatus::Ok) return status;
    TimeDigitsOf(split, out);
    return DayValueStatus::Ok;
}

DayValueStatus FormatQsoDateAndTimeOfText(std::string_view text, char decimalSymbol, DateDigits& date,
                                          TimeDigits& time) {
    DayAndTime split{};
    if (const auto status = SplitDayValueOfText(text, decimalSymbol, split); status != DayValueStatus::Ok)
        return status;
    if (const auto status = DateDigitsOf(split, date); status != DayValueStatus::Ok) return status;
    TimeDigitsOf(split, time);
    return DayValueStatus::Ok;
}

DayValueStatus FormatQsoDateAndTimeOfText(std::string_view text, char decimalSymbol, DateDigits& date, TimeDigits& time,
                                          LastDate& last) {
    DayAndTime split{};
    if (const auto status = SplitDayValueOfText(text, decimalSymbol, split); status != DayValueStatus::Ok)
        return status;
    if (split.dayNumber == last.dayNumber) {  // only a day whose digits were formatted is kept
        date = last.date;
    } else {
        if (const auto status = DateDigitsOf(split, date); status != DayValueStatus::Ok) return status;
        last = {split.dayNumber, date};
    }
    TimeDigitsOf(split, time);
    return DayValueStatus::Ok;
}

DayValueStatus FormatQsoTimeOfText(std::string_view text, char decimalSymbol, TimeDigits& time) {
    DayAndTime split{};
    if (const auto status = SplitDayValueOfText(text, decimalSymbol, split); status != DayValueStatus::Ok)
        return status;
    TimeDigitsOf(split, time);
    return DayValueStatus::Ok;
}

DayValueStatus FormatQsoDateAndTime(double dayValue, DateDigits& date, TimeDigits& time) {
    DayAndTime split{};
    if (const auto status = SplitDayValue(dayValue, split); status != DayValueStatus::Ok) return status;
    if (const auto status = DateDigitsOf(split, date); status != DayValueStatus::Ok) return status;
    TimeDigitsOf(split, time);
    return DayValueStatus::Ok;
}

}  // namespace tolvane::convert
