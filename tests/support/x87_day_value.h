// The day-value arithmetic as Tolvane did it before it became independent of
// the machine: long double taken to be the x87 extended format, strtold for
// long digit strings and large exponents, and rounding to whole by adding
// 2^63. Kept as a second yardstick, beside GNU MPFR (mpfr_day_value.h), that
// the exact integer arithmetic is held to, on compilers where long double is
// that format (LDBL_MANT_DIG == 64: x86-64 Linux and Windows); elsewhere it
// means something else and this header defines nothing.
#pragma once

#include <cerrno>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"

#if LDBL_MANT_DIG == 64
#define TOLVANE_HAS_X87_REFERENCE 1

namespace tolvane::testing::x87 {

using convert::DayValue;
using convert::DayValueStatus;
using convert::internal::DecimalNumber;

// Every value correctly rounded by strtold, or false beyond the extended range.
inline bool ToExtendedByStrtold(const DecimalNumber& number, long double& result) {
    char text[sizeof number.digits + 16];
    int size = 0;
    for (int i = 0; i < number.count; ++i) text[size++] = number.digits[i];
    text[size++] = 'e';
    *std::to_chars(text + size, text + sizeof text - 1, number.power).ptr = '\0';
    errno = 0;
    const long double read = std::strtold(text, nullptr);
    if (errno == ERANGE) {
        if (number.count - 1 + number.power > 0) return false;
        result = 0.0L;
        return true;
    }
    result = read;
    return true;
}

// A whole number below 2^64 times or divided by an exact power of ten (up to
// 10^27) in one rounding; everything else through strtold.
inline bool ToExtended(const DecimalNumber& number, long double& result) {
    if (number.count == 0) {
        result = 0.0L;
        return true;
    }
    const bool fitsWord = number.count < 20 || (number.count == 20 && std::string_view(number.digits, 20) <
                                                                          std::string_view("18446744073709551616"));
    if (fitsWord && number.power >= -27 && number.power <= 27) {
        std::uint64_t whole = 0;
        for (int i = 0; i < number.count; ++i) whole = whole * 10 + static_cast<unsigned>(number.digits[i] - '0');
        long double power = 1.0L;
        for (int i = 0; i < (number.power < 0 ? -number.power : number.power); ++i) power *= 10.0L;
        const long double significand = static_cast<long double>(whole);
        result = number.power >= 0 ? significand * power : significand / power;
        return true;
    }
    return ToExtendedByStrtold(number, result);
}

inline DayValue ParseDayValue(std::string_view text, char decimalSymbol) {
    DecimalNumber number;
    if (!convert::internal::ReadNumber(text, decimalSymbol, number)) return {DayValueStatus::NotANumber, 0.0};
    long double extended = 0.0L;
    if (!ToExtended(number, extended)) return {DayValueStatus::OutOfRange, 0.0};
    const double value = static_cast<double>(extended);
    if (std::isinf(value)) return {DayValueStatus::Overflow, 0.0};
    return {DayValueStatus::Ok, number.negative ? -value : value};
}

// The day value times 86,400,000 in extended precision, rounded to whole.
inline DayValueStatus MillisecondCount(double dayValue, std::int64_t& count) {
    constexpr long double kNoFraction = 9223372036854775808.0L;  // 2^63
    long double product = static_cast<long double>(dayValue) * 86400000.0L;
    if (std::fabs(product) < kNoFraction) {
        const long double shift = product < 0 ? -kNoFraction : kNoFraction;
        product = (product + shift) - shift;
    }
    if (!(std::fabs(product) < kNoFraction)) return DayValueStatus::Overflow;
    count = static_cast<std::int64_t>(product);
    return DayValueStatus::Ok;
}

}  // namespace tolvane::testing::x87

#endif
