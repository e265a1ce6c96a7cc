// The arithmetic of the day values in whole numbers. Each step rounds where
// x87 extended arithmetic rounds, to nearest with ties to even, and nowhere
// else: reading a decimal number to 64 significant bits, that to a double,
// and a double times 86,400,000 to 64 bits and then to a whole number.
// No floating-point operation takes part that could round, so the results
// are the same bits on every compiler and CPU.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "convert/day_value_internal.h"

namespace tolvane::convert::internal {
namespace {

using Wide128 = unsigned __int128;

constexpr int kExtendedBits = 64;                // significand of the extended format
constexpr int kDoubleBits = 53;                  // significand of a double
constexpr int kLargestExtendedExponent = 16383;  // 2^16384 is past the extended range
constexpr int kLargestDoubleExponent = 1023;     // 2^1024 is past the double range
constexpr int kLastSubnormalBit = -1074;         // the smallest double, 2^-1074

// The layout of a double's bits: 52 stored significand bits under an 11-bit
// exponent biased by 1023; a biased exponent of 0 marks a subnormal.
constexpr int kStoredSignificandBits = kDoubleBits - 1;
constexpr std::uint64_t kStoredSignificandMask = (std::uint64_t{1} << kStoredSignificandBits) - 1;
constexpr int kExponentBias = 1023;

// The bits of a double as an integer, and back. (std::bit_cast would do; the
// standard library of Debian's emscripten does not have it yet.)
std::uint64_t BitsOf(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
double DoubleOfBits(std::uint64_t bits) {
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
constexpr int kSmallestNormalExponent = -1022;

// A decimal number lies in [10^m, 10^(m+1)) with m its count of digits less
// one plus its power of ten. From 10^4933 on it is past the extended range
// (about 1.19 x 10^4932). Below 10^-330 it is below 2^-1076: rounded to 64
// bits it stays under half the smallest double (2^-1075), so the double is 0
// and its extended bits need not be worked out.
constexpr int kLargestDecimalMagnitude = 4932;
constexpr int kSmallestDecimalMagnitude = -330;

// Enough words for every whole number the conversions meet: the digits times
// a power of ten stay below 10^4933 < 2^16388 (257 words); a division works
// on numbers of at most 2155 bits (65 bits more than 10^629).
constexpr int kWideWords = 260;

constexpr int kLargestWordPower = 19;  // 10^19 < 2^64

// The number of bits up to the highest 1, as a signed int (std::bit_width
// gives the unsigned type of its argument, which would wrap below zero in
// the exponent sums it takes part in).
int BitWidth(std::uint64_t value) { return static_cast<int>(std::bit_width(value)); }

int BitWidth(Wide128 value) {
    const auto high = static_cast<std::uint64_t>(value >> 64);
    return high != 0 ? 64 + BitWidth(high) : BitWidth(static_cast<std::uint64_t>(value));
}

// A finite positive double as significand x 2^exponent, both exact.
void SplitDouble(double value, std::uint64_t& significand, int& exponent) {
    const auto bits = BitsOf(value);
    const auto biased = static_cast<int>(bits >> kStoredSignificandBits);
    significand = bits & kStoredSignificandMask;
    if (biased == 0) {  // subnormal: no implicit leading 1, the smallest exponent
        exponent = kLastSubnormalBit;
        return;
    }
    significand |= std::uint64_t{1} << kStoredSignificandBits;
    exponent = biased - kExponentBias - kStoredSignificandBits;
}

// value x 2^-shift to the nearest whole number, a tie to the even one.
// `nonzeroBelow` says that value stood for a little more than itself (bits
// already dropped below its last one were not all 0), which breaks a tie.
Wide128 ShiftRightRounded(Wide128 value, int shift, bool nonzeroBelow) {
    if (shift <= 0) return value;
    if (shift > 128) return 0;  // value < 2^128 <= 2^(shift - 1): less than a half
    const Wide128 kept = shift == 128 ? 0 : value >> shift;
    const Wide128 rest = shift == 128 ? value : value & ((Wide128{1} << shift) - 1);
    const Wide128 half = Wide128{1} << (shift - 1);
    const bool roundUp = rest > half || (rest == half && (nonzeroBelow || (kept & 1) != 0));
    return kept + (roundUp ? 1 : 0);
}

// value x 2^exponent rounded to 64 significant bits, as the extended format
// holds it. `nonzeroBelow` as above; it is only ever set with a value wider
// than 64 bits, so it always meets a rounding.
Extended RoundToExtended(Wide128 value, int exponent, bool nonzeroBelow) {
    const int width = BitWidth(value);
    if (width <= kExtendedBits) return {static_cast<std::uint64_t>(value), exponent};
    const int shift = width - kExtendedBits;
    Wide128 rounded = ShiftRightRounded(value, shift, nonzeroBelow);
    exponent += shift;
    if (rounded >> kExtendedBits != 0) {  // rounded up to 2^64: the same as 2^63 x 2
        rounded >>= 1;
        ++exponent;
    }
    return {static_cast<std::uint64_t>(rounded), exponent};
}

// A whole number of up to kWideWords 64-bit words on the stack, the least
// significant word first. Only the `used` words are in play; the top one of
// them is never 0, so 0 has no words.
struct WideNumber {
    std::uint64_t word[kWideWords];
    int used = 0;
};

void Trim(WideNumber& n) {
    while (n.used > 0 && n.word[n.used - 1] == 0) --n.used;
}

int BitWidth(const WideNumber& n) { return n.used == 0 ? 0 : (n.used - 1) * 64 + BitWidth(n.word[n.used - 1]); }

// n = n x factor + addend.
void MultiplyAdd(WideNumber& n, std::uint64_t factor, std::uint64_t addend) {
    Wide128 carry = addend;
    for (int i = 0; i < n.used; ++i) {
        const Wide128 product = static_cast<Wide128>(n.word[i]) * factor + carry;
        n.word[i] = static_cast<std::uint64_t>(product);
        carry = product >> 64;
    }
    if (carry != 0) n.word[n.used++] = static_cast<std::uint64_t>(carry);
}

void MultiplyByPowerOfTen(WideNumber& n, int power) {
    while (power > 0) {
        const int step = std::min(power, kLargestWordPower);
        MultiplyAdd(n, kPowersOfTen[step], 0);
        power -= step;
    }
}

// The decimal digits as one whole number, read 19 digits at a time.
void SetDigits(WideNumber& n, const char* digits, int count) {
    n.used = 0;
    for (int i = 0; i < count;) {
        const int chunk = std::min(count - i, kLargestWordPower);
        std::uint64_t value = 0;
        for (int j = 0; j < chunk; ++j) value = value * 10 + static_cast<std::uint64_t>(digits[i + j] - '0');
        MultiplyAdd(n, kPowersOfTen[chunk], value);
        i += chunk;
    }
}

void SetPowerOfTen(WideNumber& n, int power) {
    n.word[0] = 1;
    n.used = 1;
    MultiplyByPowerOfTen(n, power);
}

void ShiftLeft(WideNumber& n, int bits) {
    if (n.used == 0 || bits == 0) return;
    const int wordShift = bits / 64;
    const int bitShift = bits % 64;
    const int used = n.used + wordShift + 1;
    // From the top down, so every word is read before it is overwritten.
    for (int i = used - 1; i >= wordShift; --i) {
        const int source = i - wordShift;
        const std::uint64_t high = source < n.used ? n.word[source] : 0;
        const std::uint64_t low = source >= 1 ? n.word[source - 1] : 0;
        n.word[i] = bitShift == 0 ? high : (high << bitShift) | (low >> (64 - bitShift));
    }
    std::fill(n.word, n.word + wordShift, 0);
    n.used = used;
    Trim(n);
}

void ShiftRightOne(WideNumber& n) {
    for (int i = 0; i < n.used; ++i) {
        const std::uint64_t carried = i + 1 < n.used ? n.word[i + 1] << 63 : 0;
        n.word[i] = (n.word[i] >> 1) | carried;
    }
    Trim(n);
}

bool AtLeast(const WideNumber& a, const WideNumber& b) {
    if (a.used != b.used) return a.used > b.used;
    for (int i = a.used - 1; i >= 0; --i) {
        if (a.word[i] != b.word[i]) return a.word[i] > b.word[i];
    }
    return true;
}

// a = a - b, for a >= b.
void Subtract(WideNumber& a, const WideNumber& b) {
    std::uint64_t borrow = 0;
    for (int i = 0; i < a.used; ++i) {
        const std::uint64_t subtrahend = i < b.used ? b.word[i] : 0;
        const std::uint64_t difference = a.word[i] - subtrahend - borrow;
        borrow = (a.word[i] < subtrahend || (a.word[i] == subtrahend && borrow != 0)) ? 1 : 0;
        a.word[i] = difference;
    }
    Trim(a);
}

// The 128 bits of n from bit `low` upward.
Wide128 BitsFrom(const WideNumber& n, int low) {
    const int first = low / 64;
    const int shift = low % 64;
    auto wordAt = [&](int i) -> Wide128 { return i < n.used ? n.word[i] : 0; };
    const Wide128 lowTwo = (wordAt(first + 1) << 64) | wordAt(first);
    const Wide128 third = shift == 0 ? 0 : wordAt(first + 2) << (128 - shift);
    return (lowTwo >> shift) | third;
}

bool AnyBitBelow(const WideNumber& n, int bit) {
    const int whole = std::min(bit / 64, n.used);
    for (int i = 0; i < whole; ++i) {
        if (n.word[i] != 0) return true;
    }
    const int partial = bit % 64;
    return whole < n.used && partial != 0 && (n.word[whole] & ((std::uint64_t{1} << partial) - 1)) != 0;
}

// A whole number rounded to 64 significant bits: its top 128 bits, the
// bits under them taken into account for a tie.
Extended RoundWhole(const WideNumber& n) {
    const int width = BitWidth(n);
    if (width <= 128) return RoundToExtended(BitsFrom(n, 0), 0, false);
    const int low = width - 128;
    return RoundToExtended(BitsFrom(n, low), low, AnyBitBelow(n, low));
}

// numerator / divisor for a quotient below 2^66, one bit at a time; the
// numerator is left holding the remainder.
Wide128 DivideBitByBit(WideNumber& numerator, WideNumber& divisor, bool& nonzeroRemainder) {
    constexpr int kTopBit = 65;
    ShiftLeft(divisor, kTopBit);
    Wide128 quotient = 0;
    for (int bit = kTopBit; bit >= 0; --bit) {
        if (AtLeast(numerator, divisor)) {
            Subtract(numerator, divisor);
            quotient |= Wide128{1} << bit;
        }
        ShiftRightOne(divisor);
    }
    nonzeroRemainder = numerator.used != 0;
    return quotient;
}

// numerator / 10^power rounded to 64 significant bits. One of the two is
// first scaled by a power of two so that the quotient has 65 or 66 bits:
// the 64 to keep, at least one to round by, and the remainder to break a tie.
Extended RoundQuotient(WideNumber& numerator, int power) {
    constexpr int kQuotientBits = kExtendedBits + 1;
    WideNumber divisor;
    SetPowerOfTen(divisor, power);
    const int scale = kQuotientBits + BitWidth(divisor) - BitWidth(numerator);
    if (scale >= 0) {
        ShiftLeft(numerator, scale);
    } else {
        ShiftLeft(divisor, -scale);
    }
    // The numerator is now 65 bits wider than the divisor: the quotient lies
    // in [2^64, 2^66).
    bool nonzeroRemainder = false;
    const Wide128 quotient = DivideBitByBit(numerator, divisor, nonzeroRemainder);
    return RoundToExtended(quotient, -scale, nonzeroRemainder);
}

}  // namespace

DayValueStatus MillisecondCount(double dayValue, std::int64_t& count) {
    count = 0;
    if (!std::isfinite(dayValue)) return DayValueStatus::Overflow;
    if (dayValue == 0.0) return DayValueStatus::Ok;
    // The double as a whole number of at most 53 bits times a power of two
    // (both exact), read from its bits.
    std::uint64_t significand = 0;
    int exponent = 0;
    SplitDouble(std::fabs(dayValue), significand, exponent);
    // The product is exact in 128 bits (below 2^80); the extended
    // multiplication then rounds it to 64 bits.
    const Wide128 exact = static_cast<Wide128>(significand) * static_cast<std::uint64_t>(kMsPerDay);
    const Extended product = RoundToExtended(exact, exponent, false);
    // The extended product to the nearest whole number, which must stay below 2^63.
    Wide128 whole = 0;
    if (product.exponent >= 0) {
        if (BitWidth(product.significand) + product.exponent > 63) return DayValueStatus::Overflow;
        whole = static_cast<Wide128>(product.significand) << product.exponent;
    } else {
        whole = ShiftRightRounded(product.significand, -product.exponent, false);
    }
    if (whole >= Wide128{1} << 63) return DayValueStatus::Overflow;
    const auto magnitude = static_cast<std::int64_t>(whole);
    count = dayValue < 0 ? -magnitude : magnitude;
    return DayValueStatus::Ok;
}

bool DecimalToExtended(const DecimalNumber& number, Extended& result) {
    result = {};
    if (number.count == 0) return true;
    const int magnitude = number.count - 1 + number.power;
    if (magnitude > kLargestDecimalMagnitude) return false;
    if (magnitude < kSmallestDecimalMagnitude) return true;
    WideNumber whole;
    SetDigits(whole, number.digits, number.count);
    if (number.power >= 0) {
        MultiplyByPowerOfTen(whole, number.power);
        result = RoundWhole(whole);
    } else {
        result = RoundQuotient(whole, -number.power);
    }
    return BitWidth(result.significand) - 1 + result.exponent <= kLargestExtendedExponent;
}

DayValueStatus ExtendedToDouble(Extended value, double& result) {
    result = 0.0;
    if (value.significand == 0) return DayValueStatus::Ok;
    // Keep 53 significant bits, or fewer where the double is subnormal and
    // its last bit stands for 2^-1074.
    const int width = BitWidth(value.significand);
    const int shift = std::max(width - kDoubleBits, kLastSubnormalBit - value.exponent);
    Wide128 kept = value.significand;
    int exponent = value.exponent;
    if (shift > 0) {
        kept = ShiftRightRounded(kept, shift, false);
        exponent += shift;
    }
    if (kept == 0) return DayValueStatus::Ok;
    const int keptHighestBit = BitWidth(kept) - 1 + exponent;
    if (keptHighestBit > kLargestDoubleExponent) return DayValueStatus::Overflow;
    if (keptHighestBit < kSmallestNormalExponent) {
        // Subnormal: at most 2^53 times a power of two the double holds, so ldexp is exact.
        result = std::ldexp(static_cast<double>(static_cast<std::uint64_t>(kept)), exponent);
        return DayValueStatus::Ok;
    }
    // A normal double, its bits laid down directly (the library's ldexp costs
    // more than the whole rounding before it): the significand with its
    // leading 1 at bit 52, which the format leaves implicit. A rounding up
    // may have carried into bit 53; kept is then a power of two.
    const auto whole = static_cast<std::uint64_t>(kept);
    const int keptWidth = BitWidth(whole);
    const std::uint64_t significand =
        keptWidth <= kDoubleBits ? whole << (kDoubleBits - keptWidth) : whole >> (keptWidth - kDoubleBits);
    const int biasedExponent = keptHighestBit + kExponentBias;  // 1 to 2046 here
    const auto biased = static_cast<std::uint64_t>(biasedExponent);
    result = DoubleOfBits((biased << kStoredSignificandBits) | (significand & kStoredSignificandMask));
    return DayValueStatus::Ok;
}

}  // namespace tolvane::convert::internal
