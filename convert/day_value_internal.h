// The two ways a day-value text becomes an extended-precision number, shared
// by day_value.cpp and the test that holds the fast one to the general one.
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

}  // namespace tolvane::convert::internal
