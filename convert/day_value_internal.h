// The inner steps of the day-value conversions, shared by day_value.cpp and
// the tests that hold them to known results. Not for use elsewhere:
// ParseDayValue, FormatQsoDateAndTime and FormatQsoTime are the interface.
//
// The numbers are those of x87 extended arithmetic (a 64-bit significand,
// rounding to nearest with ties to even, an exponent range far beyond the
// double's), which Tolvane's results have always been defined by. They are
// computed here with integers only, so every compiler and CPU gives the same
// bits: long double is the x87 format on x86-64 alone.
#pragma once

#include <cstdint>
#include <string_view>

#include "convert/day_value.h"

namespace tolvane::convert::internal {

// The significant digits of a number and the power of ten that scales them.
struct DecimalNumber {
    char digits[300];
    int count = 0;  // significant digits, leading zeros dropped
    int power = 0;  // value = digits x 10^power
    bool negative = false;
};

// Reads the grammar of a number; false when the text breaks it.
bool ReadNumber(std::string_view text, char decimalSymbol, DecimalNumber& number);

// A magnitude in the extended format: significand x 2^exponent, the
// significand at most 64 bits wide (0 for the value 0).
struct Extended {
    std::uint64_t significand = 0;
    int exponent = 0;
};

// digits x 10^power rounded once to 64 significant bits, ties to even (the
// sign is not applied); false when that is beyond the extended range. A
// magnitude too small to be anything but the double 0 gives 0.
bool DecimalToExtended(const DecimalNumber& number, Extended& result);

// The most digits, and fraction digits, of the common form of a date text:
// 10^19 < 2^64 holds the digits.
constexpr int kCommonFormDigits = 19;
constexpr int kCommonFormFractionDigits = 18;

// 10^0 to 10^19, the powers of ten a 64-bit word holds.
inline constexpr std::uint64_t kPowersOfTen[] = {
    1ull,
    10ull,
    100ull,
    1000ull,
    10000ull,
    100000ull,
    1000000ull,
    10000000ull,
    100000000ull,
    1000000000ull,
    10000000000ull,
    100000000000ull,
    1000000000000ull,
    10000000000000ull,
    100000000000000ull,
    1000000000000000ull,
    10000000000000000ull,
    100000000000000000ull,
    1000000000000000000ull,
    10000000000000000000ull,
};

// The milliseconds of a day.
constexpr std::int64_t kMsPerDay = 86400000;

// The common form of a date text, digits, the decimal symbol and digits
// (no blank, sign or exponent; at most kCommonFormDigits digits, of them at most
// kCommonFormFractionDigits after the symbol): its value in `digits` and
// `fractionDigits`. False for any other text, which the general reading
// then takes.
bool ReadCommonForm(std::string_view text, char decimalSymbol, std::uint64_t& digits, int& fractionDigits);

// The millisecond count MillisecondCount gives for the double ParseDayValue
// reads from a common-form text (digits x 10^-fractionDigits, as
// ReadCommonForm gives them), straight from the digits; false where that is
// not proved equal, and the chain must be taken.
bool CommonFormMilliseconds(std::uint64_t digits, int fractionDigits, std::int64_t& ms);

// The extended magnitude rounded to a double, ties to even, with the
// double's subnormals; Overflow when it rounds beyond the largest double.
DayValueStatus ExtendedToDouble(Extended value, double& result);

// The day value times 86,400,000, the product rounded to 64 significant bits
// as extended arithmetic rounds it, then to the nearest whole number (ties to
// even); Overflow when that does not fit a signed 64-bit integer (an
// infinity or a NaN included).
DayValueStatus MillisecondCount(double dayValue, std::int64_t& count);

// A proleptic Gregorian date; all 0 for the days of year zero and before.
struct CivilDate {
    std::uint32_t year = 0;
    std::uint32_t month = 0;
    std::uint32_t day = 0;
};

// The date of a day number (days since 1899-12-30) from 0001-01-01 to
// 65535-12-31, the days that have a calendar date.
CivilDate CivilDateOfDay(std::int64_t dayNumber);

}  // namespace tolvane::convert::internal
