// The fast ways inside the day-value conversions must give the very bits of
// the general routines wherever they are taken: a text's number by one exact
// multiplication or division by a power of ten (against a correctly rounding
// reader), and the rounding of a millisecond count (against nearbyintl).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "convert/day_value_internal.h"

namespace tolvane {
namespace {

using convert::internal::DecimalNumber;

DecimalNumber Number(const std::string& digits, int power) {
    DecimalNumber number;
    std::memcpy(number.digits, digits.data(), digits.size());
    number.count = static_cast<int>(digits.size());
    number.power = power;
    return number;
}

// Both routines on one number; the failure names the number.
void ExpectAgreement(const std::string& digits, int power) {
    const DecimalNumber number = Number(digits, power);
    long double fast = -1.0L;
    long double general = -2.0L;
    const bool fastOk = convert::internal::ToExtended(number, fast);
    const bool generalOk = convert::internal::ToExtendedGeneral(number, general);
    ASSERT_EQ(fastOk, generalOk) << digits << "e" << power;
    if (fastOk) {
        ASSERT_EQ(fast, general) << digits << "e" << power;
    }
}

TEST(DayValuePaths, EdgesOfTheFastPathAgreeWithTheGeneralRoutine) {
    struct Case {
        const char* digits;
        int power;
        const char* why;
    } const cases[] = {
        {"1", 0, "the smallest whole number"},
        {"18446744073709551615", 0, "2^64 - 1: the largest whole number on the fast path"},
        {"18446744073709551615", -27, "largest whole number, largest divisor"},
        {"18446744073709551615", 27, "largest whole number, largest multiplier"},
        {"18446744073709551616", 0, "2^64: just off the fast path"},
        {"99999999999999999999", -5, "twenty digits above 2^64"},
        {"9007199254740993", 0, "2^53 + 1: exact in extended, a tie for double later"},
        {"1", -27, "smallest power on the fast path"},
        {"1", -28, "just below it"},
        {"1", 27, "largest power on the fast path"},
        {"1", 28, "just above it"},
        {"395005", -1, "a usual date text, 39500.5"},
        {"3950051234567891", -11, "a date with a long fraction"},
        {"1", -4950, "far below the extended range: zero"},
        {"1", 4940, "far above the extended range: no number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        ExpectAgreement(c.digits, c.power);
    }
}

TEST(DayValuePaths, RandomNumbersOnTheFastPathAgreeWithTheGeneralRoutine) {
    std::mt19937_64 random(20240531);
    std::uniform_int_distribution<int> digitCount(1, 20);
    std::uniform_int_distribution<int> power(-27, 27);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 200000; ++i) {
        std::string digits(static_cast<std::size_t>(digitCount(random)), '0');
        digits[0] = static_cast<char>('1' + digit(random) % 9);  // significant digits lead with no zero
        for (std::size_t d = 1; d < digits.size(); ++d) digits[d] = static_cast<char>('0' + digit(random));
        if (digits.size() == 20 && digits >= "18446744073709551616") digits[0] = '1', digits[1] = '0';
        ExpectAgreement(digits, power(random));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

TEST(DayValuePaths, RoundingToWholeMatchesNearbyint) {
    const long double cases[] = {
        0.0L, 0.5L, 1.5L, 2.5L, -0.5L, -1.5L, -2.5L,  // ties go to the even neighbour
        0.49999999999999999997L, 3369600000000.4999L, 3369600000000.5L, 3369600043200000.5L,
        9223372036854775807.0L, -9223372036854775807.0L,  // 2^63 - 1, the largest below the shift
        9223372036854775808.0L, 1e30L, -1e30L,             // whole already
        4294967296.0L * 86400000.0L + 0.5L,
    };
    for (const long double x : cases) EXPECT_EQ(convert::internal::RoundToWhole(x), std::nearbyintl(x)) << double(x);

    // Day values as the date step makes them: a double times 86400000.
    std::mt19937_64 random(86400000);
    std::uniform_real_distribution<double> days(-3e9, 3e9);
    std::uniform_int_distribution<int> halfMilliseconds(-2000000, 2000000);
    for (int i = 0; i < 200000; ++i) {
        const long double product = static_cast<long double>(days(random)) * 86400000.0L;
        const long double tie = halfMilliseconds(random) + 0.5L;  // exact halves
        ASSERT_EQ(convert::internal::RoundToWhole(product), std::nearbyintl(product)) << double(product);
        ASSERT_EQ(convert::internal::RoundToWhole(tie), std::nearbyintl(tie)) << double(tie);
    }
}

}  // namespace
}  // namespace tolvane
