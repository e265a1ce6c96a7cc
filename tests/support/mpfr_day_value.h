// The day-value arithmetic done by GNU MPFR, the reference the exact integer
// arithmetic is held to: a 64-bit significand, rounding to nearest with ties
// to even, as x87 extended arithmetic rounds, and an exponent range far
// beyond it. The number grammar (ReadNumber) is Tolvane's own; from the
// digits on, nothing of Tolvane's arithmetic takes part. Built where Debian
// has the library (TOLVANE_HAS_MPFR): the native builds.
#pragma once

#include <mpfr.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"
#include "support/day_value_cases.h"

namespace tolvane::testing::mpfr {

using convert::DayValue;
using convert::DayValueStatus;

constexpr mpfr_prec_t kExtendedBits = 64;
constexpr mpfr_exp_t kPastExtendedExponent = 16384;  // from 2^16384 on: beyond the extended range

// One MPFR number of the extended precision, freed with its scope.
class Extended {
public:
    Extended() { mpfr_init2(value_, kExtendedBits); }
    ~Extended() { mpfr_clear(value_); }
    Extended(const Extended&) = delete;
    Extended& operator=(const Extended&) = delete;
    mpfr_ptr get() { return value_; }

private:
    mpfr_t value_;
};

// The grammar's digits x 10^power rounded once to 64 bits, in `rounded`;
// false when that lies beyond the extended range.
inline bool RoundDecimal(const convert::internal::DecimalNumber& number, Extended& rounded) {
    if (number.count == 0) {
        mpfr_set_zero(rounded.get(), 1);
        return true;
    }
    const std::string text =
        std::string(number.digits, static_cast<std::size_t>(number.count)) + "e" + std::to_string(number.power);
    mpfr_set_str(rounded.get(), text.c_str(), 10, MPFR_RNDN);
    return mpfr_get_exp(rounded.get()) <= kPastExtendedExponent;
}

inline DayValue ParseDayValue(std::string_view text, char decimalSymbol) {
    convert::internal::DecimalNumber number;
    if (!convert::internal::ReadNumber(text, decimalSymbol, number)) return {DayValueStatus::NotANumber, 0.0};
    Extended rounded;
    if (!RoundDecimal(number, rounded)) return {DayValueStatus::OutOfRange, 0.0};
    const double value = mpfr_get_d(rounded.get(), MPFR_RNDN);  // the second rounding, subnormals included
    if (std::isinf(value)) return {DayValueStatus::Overflow, 0.0};
    return {DayValueStatus::Ok, number.negative ? -value : value};
}

// The extended value of the digits, as significand x 2^exponent with the
// significand's top bit set (0 for the value 0); false beyond the range.
inline bool DecimalToExtended(const convert::internal::DecimalNumber& number, convert::internal::Extended& result) {
    result = {};
    Extended rounded;
    if (!RoundDecimal(number, rounded)) return false;
    if (mpfr_zero_p(rounded.get())) return true;
    const mpfr_exp_t exponent = mpfr_get_exp(rounded.get());  // value = m x 2^exponent, 1/2 <= m < 1
    mpfr_mul_2si(rounded.get(), rounded.get(), kExtendedBits - exponent, MPFR_RNDN);  // exact
    result.significand = mpfr_get_uj(rounded.get(), MPFR_RNDN);
    result.exponent = static_cast<int>(exponent - kExtendedBits);
    return true;
}

// The day value times 86,400,000 rounded to 64 bits, then to whole, a half
// to the even neighbour.
inline DayValueStatus MillisecondCount(double dayValue, std::int64_t& count) {
    count = 0;
    if (!std::isfinite(dayValue)) return DayValueStatus::Overflow;
    Extended product;
    mpfr_set_d(product.get(), dayValue, MPFR_RNDN);  // exact: 53 bits in 64
    mpfr_mul_ui(product.get(), product.get(), 86400000, MPFR_RNDN);
    mpfr_rint(product.get(), product.get(), MPFR_RNDN);
    Extended limit;
    mpfr_set_ui_2exp(limit.get(), 1, 63, MPFR_RNDN);
    if (mpfr_cmpabs(product.get(), limit.get()) >= 0) return DayValueStatus::Overflow;
    count = static_cast<std::int64_t>(mpfr_get_sj(product.get(), MPFR_RNDN));
    return DayValueStatus::Ok;
}

// The calendar of the standard library, for day numbers counted from
// 1899-12-30: the year, month and day digits, or "00000" up to the last day
// of year zero. Its years end at 32767, so later days are moved back by
// whole 400-year eras, which repeat the calendar.
inline std::string DateDigits(std::int64_t dayNumber) {
    constexpr std::int64_t kLastDayOfYearZero = -693594;
    constexpr std::int64_t kDaysPerEra = 146097;
    constexpr std::int64_t kDaysBefore1970 = 25569;
    if (dayNumber <= kLastDayOfYearZero) return "00000";
    int years = 0;
    while (dayNumber > 10000000) {
        dayNumber -= kDaysPerEra;
        years += 400;
    }
    const std::chrono::year_month_day date{std::chrono::sys_days{std::chrono::days{dayNumber - kDaysBefore1970}}};
    char text[24];
    std::snprintf(text, sizeof text, "%d%02u%02u", static_cast<int>(date.year()) + years,
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
    return text;
}

inline std::string TimeDigits(std::int64_t msOfDay) {
    const std::int64_t second = msOfDay / 1000;
    char text[24];
    std::snprintf(text, sizeof text, "%02d%02d%02d", static_cast<int>(second / 3600),
                  static_cast<int>(second / 60 % 60), static_cast<int>(second % 60));
    return text;
}

// The date and the time of a millisecond count, and the status of each:
// too many days overflow; a day beyond 65535-12-31 or before the first
// day with a (zero) date has no date.
inline void DateAndTimeOfCount(DayValueStatus countStatus, std::int64_t count, DayValueOutcome& outcome) {
    constexpr std::int64_t kMsPerDay = 86400000;
    constexpr std::int64_t kMaxDayMagnitude = std::int64_t{1} << 32;
    constexpr std::int64_t kFirstDayWithDate = -2148177242;
    constexpr std::int64_t kLastDayWithDate = 23242572;
    outcome.dateStatus = outcome.timeStatus = countStatus;
    if (countStatus != DayValueStatus::Ok) return;
    const std::int64_t magnitude = count < 0 ? -count : count;
    const std::int64_t days = magnitude / kMsPerDay;
    if (days >= kMaxDayMagnitude) {
        outcome.dateStatus = outcome.timeStatus = DayValueStatus::Overflow;
        return;
    }
    outcome.timeAlone = TimeDigits(magnitude % kMsPerDay);
    const std::int64_t dayNumber = count < 0 ? -days : days;
    if (dayNumber < kFirstDayWithDate || dayNumber > kLastDayWithDate) {
        outcome.dateStatus = DayValueStatus::BeyondCalendar;
        return;
    }
    outcome.date = DateDigits(dayNumber);
    outcome.time = outcome.timeAlone;
}

inline DayValueOutcome OutcomeOfText(std::string_view text, char decimalSymbol) {
    DayValueOutcome outcome;
    outcome.parsed = ParseDayValue(text, decimalSymbol);
    outcome.countStatus = outcome.parsed.status;
    if (outcome.parsed.status == DayValueStatus::Ok)
        outcome.countStatus = MillisecondCount(outcome.parsed.value, outcome.count);
    DateAndTimeOfCount(outcome.countStatus, outcome.count, outcome);
    return outcome;
}

inline DayValueOutcome OutcomeOfDouble(double dayValue) {
    DayValueOutcome outcome;
    outcome.parsed = {DayValueStatus::Ok, dayValue};
    outcome.countStatus = MillisecondCount(dayValue, outcome.count);
    DateAndTimeOfCount(outcome.countStatus, outcome.count, outcome);
    return outcome;
}

}  // namespace tolvane::testing::mpfr
