// The inner steps of the day-value conversions that have a fast way and a
// general one, shared by day_value.cpp and the test that holds them equal.
// Not for use elsewhere: ParseDayValue is the interface.
#pragma once

namespace tolvane::convert::internal {

// The significant digits of a number and the power of ten that scales them.
struct DecimalNumber {
    char digits[300];
    int count = 0;   // significant digits, leading zeros dropped
    int power = 0;   // value = digits x 10^power
    bool negative = false;
};

// digits x 10^power in extended precision, rounded once; false when the
// magnitude is beyond the extended range. Takes the fast path when it can.
bool ToExtended(const DecimalNumber& number, long double& result);

// The same through the general routine, for every number.
bool ToExtendedGeneral(const DecimalNumber& number, long double& result);

// Rounds to the nearest whole number, a tie to the even one, as nearbyintl
// does in the default rounding mode but without its costly saving of the
// floating-point state: adding 2^63 leaves the 64-bit significand no bits
// for a fraction, and taking it away again is exact. (A zero keeps no sign.)
long double RoundToWhole(long double x);

}  // namespace tolvane::convert::internal
