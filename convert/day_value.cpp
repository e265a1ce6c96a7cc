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

constexpr int kMaxExponentRead = 500;  // exponent digits are read while below
constexpr std::int64_t kMsPerDay = 86400000;
constexpr std::int64_t kMaxDayMagnitude = 4294967296;      // 2^32 days: the overflow error
constexpr std::int64_t kFirstDayWithDate = -2148177242;    // below it: no calendar date
constexpr std::int64_t kLastDayWithDate = 23242572;        // 65535-12-31
constexpr std::int64_t kLastDayOfYearZero = -693594;       // up to it: the date 0-00-00
constexpr std::int64_t kDaysFromMarchOfYearZero = 693899;  // day 0 (1899-12-30) counted from 0000-03-01
constexpr std::uint32_t kDaysPerEra = 146097;              // 400 Gregorian years

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// 10^0 to 10^19, the powers a common-form text can scale by.
constexpr auto kPowersOfTen = [] {
    std::array<std::uint64_t, 20> powers{};
    std::uint64_t power = 1;
    for (std::uint64_t& entry : powers) {
        entry = power;
        power *= 10;
    }
    return powers;
}();

std::uint64_t PowerOfTen(int exponent) { return kPowersOfTen[static_cast<std::size_t>(exponent)]; }

constexpr int kWordBytes = 8;
constexpr std::uint64_t kEachByte = 0x0101010101010101;

// Eight bytes of a text as one word, the first byte lowest whatever the
// CPU's byte order, as the arithmetic below wants it.
std::uint64_t LoadWord(const char* bytes) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Each byte less '0' (as an exclusive or): the digits become their values
// 0 to 9, and every other byte something else.
std::uint64_t DigitValues(std::uint64_t word) { return word ^ (kEachByte * '0'); }

// The top bit of each byte that is no digit, and no other bit. A byte's
// value (as above) is 10 or more when its top bit is set or when adding
// 0x76 to its low seven bits reaches 0x80; that sum stays below 0x100, so no
// carry runs into the next byte.
std::uint64_t NonDigitBytes(std::uint64_t word) {
    const std::uint64_t values = DigitValues(word);
    return (((values & (kEachByte * 0x7f)) + kEachByte * 0x76) | values) & (kEachByte * 0x80);
}

// The number that eight digit values stand for, the first in the lowest
// byte, in three multiplications: first each byte pair's two digits (10a + b
// fits its low byte, no carry), then the four pairs, two by two, each
// multiplied to its place in the upper half of a 64-bit product.
std::uint64_t EightDigitsValue(std::uint64_t values) {
    constexpr std::uint64_t kPairsAtZeroAndFour = 0x000000ff000000ff;
    values = values * 10 + (values >> 8);
    const std::uint64_t firstAndThirdPair = values & kPairsAtZeroAndFour;
    const std::uint64_t secondAndFourthPair = (values >> 16) & kPairsAtZeroAndFour;
    return (firstAndThirdPair * (100 + (1000000ull << 32)) + secondAndFourthPair * (1 + (10000ull << 32))) >> 32;
}

// The value of the `count` (0 to 8) bytes before `end`, which must all be
// digits; the 8 bytes before `end` must lie inside the text.
bool DigitsEndingAt(const char* end, int count, std::uint64_t& value) {
    value = 0;
    if (count == 0) return true;
    const std::uint64_t word = LoadWord(end - kWordBytes);
    const std::uint64_t taken = ~std::uint64_t{0} << (8 * (kWordBytes - count));  // the last `count` bytes
    if ((NonDigitBytes(word) & taken) != 0) return false;
    value = EightDigitsValue(DigitValues(word) & taken);
    return true;
}

// The text's common form read a byte at a time: any text the reading by
// words below leaves.
bool ReadCommonFormByBytes(std::string_view text, char decimalSymbol, std::uint64_t& digits, int& fractionDigits) {
    digits = 0;
    fractionDigits = 0;
    std::size_t i = 0;
    while (i < text.size() && IsDigit(text[i])) digits = digits * 10 + static_cast<std::uint64_t>(text[i++] - '0');
    const std::size_t wholeDigits = i;
    if (wholeDigits == 0) return false;
    if (i == text.size()) return wholeDigits <= internal::kShortDigits;
    if (text[i++] != decimalSymbol) return false;
    while (i < text.size() && IsDigit(text[i])) {
        digits = digits * 10 + static_cast<std::uint64_t>(text[i++] - '0');
        ++fractionDigits;
    }
    return i == text.size() && fractionDigits <= internal::kShortFractionDigits;
}

// The fraction digits the reading by words takes: up to 8 in the last word,
// and up to 8 more in the word before it where that lies inside the text.
bool FractionFitsTheWords(std::size_t textSize, int fractionCount) {
    constexpr int kTwoWords = 2 * kWordBytes;
    return fractionCount <= kWordBytes || (fractionCount <= kTwoWords && textSize >= std::size_t{kTwoWords});
}

// The common form of a text of 8 bytes or more, with whole digits 1 to 7,
// eight bytes at a time: the first word holds the whole digits and the
// symbol behind them, the last one or two the fraction digits (the bytes
// before them masked off). No word reaches past the text. With at most 20
// bytes the text holds at most 19 digits, which stay below 2^64.
bool ReadCommonFormByWords(std::string_view text, char decimalSymbol, std::uint64_t firstWord, int wholeDigits,
                           std::uint64_t& digits, int& fractionDigits) {
    if (wholeDigits == 0 || text[static_cast<std::size_t>(wholeDigits)] != decimalSymbol) return false;
    // The whole digits moved to the top of the word, zeros before them.
    digits = EightDigitsValue(DigitValues(firstWord) << (8 * (kWordBytes - wholeDigits)));
    fractionDigits = static_cast<int>(text.size()) - wholeDigits - 1;
    std::uint64_t part = 0;
    const std::size_t end = text.size();
    if (fractionDigits > kWordBytes) {
        const int count = fractionDigits - kWordBytes;
        if (!DigitsEndingAt(text.data() + end - kWordBytes, count, part)) return false;
        digits = digits * kPowersOfTen[count] + part;
    }
    const int count = std::min(fractionDigits, kWordBytes);
    if (!DigitsEndingAt(text.data() + end, count, part)) return false;
    digits = digits * kPowersOfTen[count] + part;
    return true;
}

// ReadCommonForm, for ParseDayValue to take inline: the texts of 8 to 20
// bytes whose fraction the words hold by words, any other by bytes.
inline bool ReadCommonFormOf(std::string_view text, char decimalSymbol, std::uint64_t& digits, int& fractionDigits) {
    // A 0x00 symbol would read on where the general reading ends the text.
    if (text.empty() || text.size() > internal::kShortDigits + 1 || decimalSymbol == '\0') return false;
    if (text.size() >= kWordBytes) {
        const std::uint64_t firstWord = LoadWord(text.data());
        const int wholeDigits = std::countr_zero(NonDigitBytes(firstWord)) / 8;  // 8: no byte but digits
        const int fractionCount = static_cast<int>(text.size()) - wholeDigits - 1;
        if (wholeDigits < kWordBytes && FractionFitsTheWords(text.size(), fractionCount))
            return ReadCommonFormByWords(text, decimalSymbol, firstWord, wholeDigits, digits, fractionDigits);
    }
    return ReadCommonFormByBytes(text, decimalSymbol, digits, fractionDigits);
}

}  // namespace

namespace internal {

// Why the short way is exact. The text's value x = digits / 10^k times
// 86,400,000 is X = digits x 864 / 10^(k - 5). The chain it stands for
// rounds three times: x to 64 bits, that to the double's 53, the product to
// 64; each moves the value by a part of at most 2^-64, 2^-53 and 2^-64 of
// it, all three together by less than X x 2^-52. The nearest whole number
// to where the chain ends is therefore X's own whenever X's fraction lies
// farther than X x 2^-52 from one half.
bool CommonFormMilliseconds(std::uint64_t digits, int fractionDigits, std::int64_t& ms) {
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

bool CannotStartNumber(std::string_view text, char decimalSymbol) { return CannotStartDayValue(text, decimalSymbol); }

bool ReadCommonForm(std::string_view text, char decimalSymbol, std::uint64_t& digits, int& fractionDigits) {
    return ReadCommonFormOf(text, decimalSymbol, digits, fractionDigits);
}

DayValue ParseDayValueGeneral(std::string_view text, char decimalSymbol) {
    DecimalNumber number;
    if (!ReadNumber(text, decimalSymbol, number)) return {DayValueStatus::NotANumber, 0.0};
    Extended extended;
    if (!DecimalToExtended(number, extended)) return {DayValueStatus::NotANumber, 0.0};
    double value = 0.0;
    if (ExtendedToDouble(extended, value) != DayValueStatus::Ok) return {DayValueStatus::Overflow, 0.0};
    return {DayValueStatus::Ok, number.negative ? -value : value};
}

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
    if (CannotStartDayValue(text, decimalSymbol)) return DayValueStatus::NotANumber;
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    std::int64_t ms = 0;
    if (ReadCommonFormOf(text, decimalSymbol, digits, fractionDigits) &&
        internal::CommonFormMilliseconds(digits, fractionDigits, ms))
        return SplitMilliseconds(ms, out);
    const DayValue day = ParseDayValue(text, decimalSymbol);
    if (day.status != DayValueStatus::Ok) return day.status;
    return SplitDayValue(day.value, out);
}

// "00" to "99", the two characters of each number below 100 side by side.
constexpr auto kTwoDigitTable = [] {
    std::array<char, 200> table{};
    for (std::size_t i = 0; i < 100; ++i) {
        table[2 * i] = static_cast<char>('0' + i / 10);
        table[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

// The two digits of a number below 100.
void PutTwoDigits(std::uint32_t number, char* out) { std::memcpy(out, &kTwoDigitTable[std::size_t{2} * number], 2); }

// The year's digits without leading zeros; the four-digit years of every
// real log without the general routine.
int PutYear(std::uint32_t year, char* out) {
    if (year >= 1000 && year <= 9999) {
        PutTwoDigits(year / 100, out);
        PutTwoDigits(year % 100, out + 2);
        return 4;
    }
    return static_cast<int>(std::to_chars(out, out + 8, year).ptr - out);
}

DayValueStatus DateDigitsOf(const DayAndTime& split, DateDigits& out) {
    if (split.dayNumber < kFirstDayWithDate || split.dayNumber > kLastDayWithDate) return DayValueStatus::OutOfTable;
    internal::CivilDate date;
    if (split.dayNumber > kLastDayOfYearZero) date = internal::CivilDateOfDay(split.dayNumber);
    out.size = PutYear(date.year, out.text);
    PutTwoDigits(date.month, out.text + out.size);
    PutTwoDigits(date.day, out.text + out.size + 2);
    out.size += 4;
    return DayValueStatus::Ok;
}

// The millisecond of the day (below 86,400,000) in 32-bit steps, where a
// division by a constant is a multiplication: the whole seconds first, as
// hours, minutes and seconds all come from them.
void TimeDigitsOf(const DayAndTime& split, TimeDigits& out) {
    const auto second = static_cast<std::uint32_t>(split.msOfDay) / 1000;
    PutTwoDigits(second / 3600, out.text);
    PutTwoDigits(second / 60 % 60, out.text + 2);
    PutTwoDigits(second % 60, out.text + 4);
}

}  // namespace

// Nearly every date text of a log is of the common form, which is read the
// short way; the rest take the general reading. At the record starts that
// noise and damage give, most texts fail at their first byte, which says so
// at once.
DayValue ParseDayValue(std::string_view text, char decimalSymbol) {
    if (CannotStartDayValue(text, decimalSymbol)) return {DayValueStatus::NotANumber, 0.0};
    std::uint64_t digits = 0;
    int fractionDigits = 0;
    if (!ReadCommonFormOf(text, decimalSymbol, digits, fractionDigits))
        return internal::ParseDayValueGeneral(text, decimalSymbol);
    return {DayValueStatus::Ok, internal::ShortDecimalToDouble(digits, fractionDigits)};
}

DayValueStatus FormatQsoDate(double dayValue, DateDigits& out) {
    DayAndTime split{};
    if (const auto status = SplitDayValue(dayValue, split); status != DayValueStatus::Ok) return status;
    return DateDigitsOf(split, out);
}

DayValueStatus FormatQsoTime(double dayValue, TimeDigits& out) {
    DayAndTime split{};
    if (const auto status = SplitDayValue(dayValue, split); status != DayValueStatus::Ok) return status;
    TimeDigitsOf(split, out);
    return DayValueStatus::Ok;
}

DayValueStatus FormatQsoDateAndTimeOfText(std::string_view text, char decimalSymbol, DateDigits& date, TimeDigits& time,
                                          LastDate& last) {
    DayAndTime split{};
    if (const auto status = SplitDayValueOfText(text, decimalSymbol, split); status != DayValueStatus::Ok)
        return status;
    if (split.dayNumber != last.dayNumber) {
        if (const auto status = DateDigitsOf(split, last.digits); status != DayValueStatus::Ok) {
            last = LastDate{};
            return status;
        }
        last.dayNumber = split.dayNumber;
    }
    date = last.digits;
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
