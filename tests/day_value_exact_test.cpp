// The day-value arithmetic in whole numbers gives the bits of x87 extended
// arithmetic. On every CPU: a table of the hardest cases (ties, the second
// rounding to a double, subnormals, the range limits), with the results
// x86-64 has always given, and many generated cases against what GNU MPFR
// gives, case by case where the library is built and through a golden file
// of digests elsewhere. Where long double is the x87 format, it is a second
// reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"
#include "support/day_value_cases.h"
#include "support/x87_day_value.h"
#ifdef TOLVANE_HAS_MPFR
#include "support/mpfr_day_value.h"
#endif

namespace tolvane {
namespace {

using convert::DayValueStatus;

std::string Bits(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%a", value);
    return text;
}

TEST(DayValueExact, HardTextsGiveTheExtendedResult) {
    struct Case {
        const char* text;
        DayValueStatus status;
        double value;
        const char* why;
    } const cases[] = {
        {"45123.5423611", DayValueStatus::Ok, 0x1.608715b05aa64p+15, "a usual date text"},
        {"9007199254740993", DayValueStatus::Ok, 0x1p+53, "2^53 + 1: exact in extended, then a tie to even"},
        {"9007199254740995", DayValueStatus::Ok, 0x1.0000000000002p+53, "2^53 + 3: a tie up to even"},
        {"18446744073709551617", DayValueStatus::Ok, 0x1p+64, "2^64 + 1: the extended rounding drops the 1"},
        {"9007199254740993.0000000000000000001", DayValueStatus::Ok, 0x1p+53,
         "a hair above the tie, but extended rounding takes it to the tie first"},
        {"9007199254740993.0001", DayValueStatus::Ok, 0x1p+53, "still within half an extended last bit of the tie"},
        {"9007199254740993.001", DayValueStatus::Ok, 0x1.0000000000001p+53, "far enough above the tie to survive"},
        {"1.7976931348623157e308", DayValueStatus::Ok, 0x1.fffffffffffffp+1023, "the largest double"},
        {"1.797693134862315807e308", DayValueStatus::Ok, 0x1.fffffffffffffp+1023, "just below the midpoint to 2^1024"},
        {"1.7976931348623158079e308", DayValueStatus::Overflow, 0.0, "the midpoint rounds to 2^1024: overflow"},
        {"4.9406564584124654e-324", DayValueStatus::Ok, 0x0.0000000000001p-1022, "the smallest subnormal"},
        {"2.4703282292062327e-324", DayValueStatus::Ok, 0.0, "just under half of it: 0"},
        {"2.4703282292062328e-324", DayValueStatus::Ok, 0x0.0000000000001p-1022, "just over half of it"},
        {"2.2250738585072011e-308", DayValueStatus::Ok, 0x0.fffffffffffffp-1022, "the largest subnormal"},
        {"-1e-320", DayValueStatus::Ok, -0x0.00000000007e8p-1022, "a negative subnormal"},
        {"1.18973149535723176502e4932", DayValueStatus::Overflow, 0.0, "the largest extended: a double overflow"},
        {"1.18973149535723176509e4932", DayValueStatus::OutOfRange, 0.0, "rounds to 2^16384: beyond extended"},
        {"1e-4950", DayValueStatus::Ok, 0.0, "an extended subnormal: the double 0"},
        {"0.000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000001e99",
         DayValueStatus::Ok, 1.0, "a long fraction scaled back to one"},
        {"39000.99999999421296296296296296296296296", DayValueStatus::Ok, 0x1.30b1ffffffce5p+15,
         "many digits, near half a millisecond before midnight"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        const auto result = convert::ParseDayValue(c.text, '.');
        EXPECT_EQ(result.status, c.status);
        if (c.status == DayValueStatus::Ok) {
            EXPECT_EQ(Bits(result.value), Bits(c.value));
        }
    }
}

// Date texts of the common form are taken straight from their digits to
// milliseconds where that is proved equal; the date and time must be what
// reading the double and formatting it give, and every other form must be
// left to that reading.
TEST(DayValueExact, CommonFormGivesWhatTheDoubleGives) {
    const std::string nulInside("39000.5\0\x37", 9);  // "7" behind the 0x00
    struct Case {
        std::string_view text;
        bool shortWay;
        const char* why;
    } const cases[] = {
        {"45123.5423611", true, "a usual date text"},
        {"39000", true, "a whole day"},
        {"39000.", true, "the symbol with no fraction digits"},
        {"0.0", true, "zero"},
        {"00039000.50", true, "leading and trailing zeros"},
        {"9007199254740993", true, "2^53 + 1: a tie to even in the second rounding"},
        {"9007199254740995", true, "2^53 + 3: a tie up to even"},
        {"9007199254740993.001", true, "just above the tie"},
        {"9999999999999999999", true, "19 digits, the most the short way takes"},
        {"1.999999999999999999", true, "18 fraction digits, the most it takes"},
        {"39000.99999999421296", true, "near half a millisecond before midnight"},
        {"0.000000000000000001", true, "the smallest fraction it takes"},
        {"1234567.", true, "8 bytes: seven whole digits and the symbol"},
        {"12345678", true, "8 whole digits, no symbol"},
        {"12345678.5", true, "8 whole digits and a fraction"},
        {"0.5423611", true, "a TIME_OFF text: one whole digit, 7 fraction digits"},
        {"45123.5423611134", true, "16 bytes: the fraction in two words"},
        {"4.5423611123", true, "9 fraction digits"},
        {"4.54236111234567891", true, "17 fraction digits"},
        {".54236111", false, "no whole digit in front of the symbol"},
        {"45123:5423611", false, "the byte after '9' in place of the symbol"},
        {"45123/5423611", false, "the byte before '0'"},
        {"45123.54236:1", false, "a non-digit near the end"},
        {"45123.54:36111134", false, "a non-digit further in"},
        {"45123.5423611\xb9", false, "a byte with its top bit set, '9' in the low seven bits"},
        {"45123.\xfa\xfa"
         "3611",
         false, "bytes with their top bit set"},
        {"45123.5.423611", false, "a second symbol"},
        {"18446744073709551617", false, "20 digits: over 2^64"},
        {"1.9999999999999999999", false, "19 fraction digits"},
        {".5", false, "no whole digit"},
        {" 39000.5", false, "a leading blank"},
        {"39000.5 ", false, "a trailing blank"},
        {"-39000.5", false, "a sign"},
        {"39000.5e0", false, "an exponent"},
        {"39000,5", false, "the other symbol: not a number at all"},
        {nulInside, false, "a 0x00 ends the text"},
        {"", false, "empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + ": " + c.why);
        std::uint64_t digits = 0;
        int fractionDigits = 0;
        const std::string_view text = c.text;
        EXPECT_EQ(convert::internal::ReadCommonForm(text, '.', digits, fractionDigits), c.shortWay);
        const auto day = convert::ParseDayValue(text, '.');
        convert::DateDigits date, dateByDouble;
        convert::TimeDigits time, timeByDouble;
        const auto byText = convert::FormatQsoDateAndTimeOfText(text, '.', date, time);
        const auto byDouble = day.status == DayValueStatus::Ok
                                  ? convert::FormatQsoDateAndTime(day.value, dateByDouble, timeByDouble)
                                  : day.status;
        ASSERT_EQ(byText, byDouble);
        if (byText != DayValueStatus::Ok) continue;
        EXPECT_EQ(date.View(), dateByDouble.View());
        EXPECT_EQ(time.View(), timeByDouble.View());
    }
}

// The chain the short way to milliseconds stands for: the common form's
// double, then its millisecond count.
std::int64_t ChainMilliseconds(std::uint64_t digits, int fractionDigits) {
    std::string text = std::to_string(digits);
    if (fractionDigits > 0) {
        if (static_cast<int>(text.size()) <= fractionDigits)
            text.insert(0, static_cast<std::size_t>(fractionDigits + 1) - text.size(), '0');
        text.insert(text.size() - static_cast<std::size_t>(fractionDigits), ".");
    }
    const auto day = convert::ParseDayValue(text, '.');
    EXPECT_EQ(day.status, DayValueStatus::Ok) << text;
    std::int64_t ms = 0;
    EXPECT_EQ(convert::internal::MillisecondCount(day.value, ms), DayValueStatus::Ok) << text;
    return ms;
}

// The short way from a common-form text's digits to its milliseconds must
// give the chain's count wherever it answers, and must not answer where the
// value times 86,400,000 lies on one half or too near it to tell. The digits
// are laid around each half of a millisecond, with every count of fraction
// digits the short way takes, at modern dates and far ones.
TEST(DayValueExact, MillisecondsStraightFromTheDigitsNearEveryHalf) {
    using Wide = unsigned __int128;
    const std::int64_t counts[] = {0, 1, 999, 3898713600000, 3898713600499, 3898799999999, 86399999, 200000000000000};
    int answered = 0;
    int refused = 0;
    for (int fractionDigits = 0; fractionDigits <= convert::internal::kCommonFormFractionDigits; ++fractionDigits) {
        Wide tenToTheK = 1;
        for (int i = 0; i < fractionDigits; ++i) tenToTheK *= 10;
        for (const std::int64_t count : counts) {
            // The digits whose value times 86,400,000 is nearest count + 1/2.
            const Wide nearHalf = (Wide(2 * count + 1) * tenToTheK) / (2 * Wide(86400000));
            for (int step = -3; step <= 3; ++step) {
                const Wide wide = nearHalf + static_cast<Wide>(step);
                if (wide >= Wide(10000000000000000000ULL)) continue;  // over 19 digits: not the common form
                const auto digits = static_cast<std::uint64_t>(wide);
                std::int64_t ms = -1;
                if (!convert::internal::CommonFormMilliseconds(digits, fractionDigits, ms)) {
                    ++refused;
                    continue;
                }
                ++answered;
                ASSERT_EQ(ms, ChainMilliseconds(digits, fractionDigits)) << digits << " x 10^-" << fractionDigits;
            }
            // An exact half is never answered: the chain's roundings decide it.
            const Wide twiceExact = Wide(2 * count + 1) * tenToTheK;
            if (twiceExact % (2 * Wide(86400000)) == 0 &&
                twiceExact / (2 * Wide(86400000)) < Wide(10000000000000000000ULL)) {
                std::int64_t ms = -1;
                EXPECT_FALSE(convert::internal::CommonFormMilliseconds(
                    static_cast<std::uint64_t>(twiceExact / (2 * Wide(86400000))), fractionDigits, ms));
            }
        }
    }
    EXPECT_GT(answered, 100);
    EXPECT_GT(refused, 10);

    // Texts whose count the chain rounds away from the nearest whole number
    // of their exact value: the short way must leave every one to the chain,
    // and the text's conversion must give the chain's count.
    const struct {
        const char* text;
        const char* time;  // the chain's time of day
    } awayFromTheNearest[] = {
        {"45028.3732736169", "085730"},   // chain 3890451450840 ms, nearest ...841
        {"50522.6657742419", "155842"},   // chain 4365158322894, nearest ...895
        {"41066.3644961169", "084452"},   // chain 3548133892464, nearest ...465
        {"105556.8101192419", "192634"},  // chain 9120108394302, nearest ...303
        {"38325.3612885706", "084015"},   // chain 3311311215333, nearest ...332
    };
    for (const auto& c : awayFromTheNearest) {
        SCOPED_TRACE(c.text);
        std::uint64_t digits = 0;
        int fractionDigits = 0;
        ASSERT_TRUE(convert::internal::ReadCommonForm(c.text, '.', digits, fractionDigits));
        std::int64_t ms = -1;
        EXPECT_FALSE(convert::internal::CommonFormMilliseconds(digits, fractionDigits, ms));
        convert::TimeDigits time;
        ASSERT_EQ(convert::FormatQsoTimeOfText(c.text, '.', time), DayValueStatus::Ok);
        EXPECT_EQ(time.View(), c.time);
    }
}

// And on many generated digits of every length and fraction the common form
// has, together with the text-level conversions it serves, which must give
// what reading the double and formatting it give.
TEST(DayValueExact, MillisecondsStraightFromTheDigitsOnGeneratedTexts) {
    std::mt19937_64 random(13);
    for (int i = 0; i < 200000; ++i) {
        const int whole = 1 + static_cast<int>(random() % 19);
        const int fraction = static_cast<int>(random() % static_cast<std::uint64_t>(20 - whole));
        const int fractionDigits = std::min(fraction, convert::internal::kCommonFormFractionDigits);
        std::string text;
        for (int d = 0; d < whole; ++d) text.push_back(static_cast<char>('0' + random() % 10));
        text.push_back('.');
        for (int d = 0; d < fractionDigits; ++d) text.push_back(static_cast<char>('0' + random() % 10));
        std::uint64_t digits = 0;
        int readFraction = 0;
        ASSERT_TRUE(convert::internal::ReadCommonForm(text, '.', digits, readFraction)) << text;
        std::int64_t ms = 0;
        if (convert::internal::CommonFormMilliseconds(digits, readFraction, ms)) {
            ASSERT_EQ(ms, ChainMilliseconds(digits, readFraction)) << text;
        }

        convert::DateDigits date, dateByDouble;
        convert::TimeDigits time, timeByDouble, timeAlone, timeAloneByDouble;
        const auto byText = convert::FormatQsoDateAndTimeOfText(text, '.', date, time);
        const auto day = convert::ParseDayValue(text, '.');
        ASSERT_EQ(day.status, DayValueStatus::Ok) << text;
        ASSERT_EQ(byText, convert::FormatQsoDateAndTime(day.value, dateByDouble, timeByDouble)) << text;
        ASSERT_EQ(convert::FormatQsoTimeOfText(text, '.', timeAlone),
                  convert::FormatQsoTime(day.value, timeAloneByDouble))
            << text;
        if (byText != DayValueStatus::Ok) continue;
        ASSERT_EQ(date.View(), dateByDouble.View()) << text;
        ASSERT_EQ(time.View(), timeByDouble.View()) << text;
        ASSERT_EQ(timeAlone.View(), timeAloneByDouble.View()) << text;
    }
}

TEST(DayValueExact, HardDoublesGiveTheExtendedMillisecondCount) {
    struct Case {
        double dayValue;
        DayValueStatus status;
        std::int64_t count;
        const char* why;
    } const cases[] = {
        {0.5, DayValueStatus::Ok, 43200000, ""},
        {-0.0, DayValueStatus::Ok, 0, "a negative zero counts as zero"},
        {0x1.30b1ffffffce4p+15, DayValueStatus::Ok, 3369686399999, "more than half a ms before midnight"},
        {0x1.30b1ffffffce5p+15, DayValueStatus::Ok, 3369686400000, "less: the count is the next day's"},
        {0x1.f1b84a6d473b2p+13, DayValueStatus::Ok, 1376095939884,
         "the product rounded to 64 bits is a tie that goes up; the exact product would round down"},
        {0x1.657eba495c627p+13, DayValueStatus::Ok, 988402258964, "and one that goes down"},
        {0x1.8daea1d7f4cf7p-28, DayValueStatus::Ok, 0, "the double below half a ms"},
        {0x1.8daea1d7f4cf8p-28, DayValueStatus::Ok, 1, "the double above it"},
        {0x1.8daea1d7f4cf7p+36, DayValueStatus::Ok, 9223372036854775635, "the largest count below 2^63"},
        {0x1.8daea1d7f4cf8p+36, DayValueStatus::Overflow, 0, "the next double: past 2^63"},
        {-0x1.8daea1d7f4cf8p+36, DayValueStatus::Overflow, 0, "negative alike"},
        {0x0.0000000000001p-1022, DayValueStatus::Ok, 0, "the smallest subnormal"},
        {std::numeric_limits<double>::infinity(), DayValueStatus::Overflow, 0, ""},
        {std::numeric_limits<double>::quiet_NaN(), DayValueStatus::Overflow, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Bits(c.dayValue) + ": " + c.why);
        std::int64_t count = -1;
        EXPECT_EQ(convert::internal::MillisecondCount(c.dayValue, count), c.status);
        if (c.status == DayValueStatus::Ok) {
            EXPECT_EQ(count, c.count);
        }
    }
}

// The golden file: for each block of generated cases, the digest of the
// lines MPFR gives for it (tests/day_value_golden.cpp writes it).
struct GoldenDigests {
    std::vector<std::uint64_t> texts;
    std::vector<std::uint64_t> doubles;
};

GoldenDigests ReadGolden() {
    GoldenDigests golden;
    std::ifstream in(TOLVANE_DAY_VALUE_GOLDEN);
    std::string line;
    while (std::getline(in, line)) {
        char kind[16] = {};
        int block = 0;
        unsigned long long digest = 0;
        if (line.empty() || line[0] == '#') continue;
        if (std::sscanf(line.c_str(), "%15s %d %llx", kind, &block, &digest) != 3) continue;
        auto& digests = std::string_view(kind) == "text" ? golden.texts : golden.doubles;
        if (static_cast<int>(digests.size()) == block) digests.push_back(digest);
    }
    return golden;
}

// Every day-value step, on generated texts (both decimal symbols) and
// doubles, against GNU MPFR: case by case where the library is built, and
// on every CPU block by block against the digests of what MPFR gave.
TEST(DayValueExact, GeneratedCasesGiveWhatMpfrGives) {
    const GoldenDigests golden = ReadGolden();
    ASSERT_EQ(golden.texts.size(), std::size_t{testing::kGoldenTextBlocks}) << TOLVANE_DAY_VALUE_GOLDEN;
    ASSERT_EQ(golden.doubles.size(), std::size_t{testing::kGoldenDoubleBlocks}) << TOLVANE_DAY_VALUE_GOLDEN;
    int againstMpfr = 0;
    int againstDigests = 0;
    testing::DayValueTextMaker texts(testing::kGoldenTextSeed);
    for (int block = 0; block < testing::kGoldenTextBlocks; ++block) {
        testing::LineDigest digest;
        for (int i = 0; i < testing::kGoldenBlock; ++i) {
            const char symbol = testing::SymbolOfCase(i);
            const std::string text = testing::WithSymbol(texts.Next(), symbol);
            const std::string line = testing::OutcomeLine(testing::OutcomeOfText(text, symbol));
#ifdef TOLVANE_HAS_MPFR
            ASSERT_EQ(line, testing::OutcomeLine(testing::mpfr::OutcomeOfText(text, symbol))) << "[" << text << "]";
            ++againstMpfr;
#endif
            digest.Add(line);
            ++againstDigests;
        }
        ASSERT_EQ(digest.Value(), golden.texts[static_cast<std::size_t>(block)]) << "text block " << block;
    }
    testing::DayValueDoubleMaker doubles(testing::kGoldenDoubleSeed);
    for (int block = 0; block < testing::kGoldenDoubleBlocks; ++block) {
        testing::LineDigest digest;
        for (int i = 0; i < testing::kGoldenBlock; ++i) {
            const double value = doubles.Next();
            const std::string line = testing::OutcomeLine(testing::OutcomeOfDouble(value));
#ifdef TOLVANE_HAS_MPFR
            ASSERT_EQ(line, testing::OutcomeLine(testing::mpfr::OutcomeOfDouble(value))) << Bits(value);
            ++againstMpfr;
#endif
            digest.Add(line);
            ++againstDigests;
        }
        ASSERT_EQ(digest.Value(), golden.doubles[static_cast<std::size_t>(block)]) << "double block " << block;
    }
    std::printf("day value: %d cases against the digests of MPFR's results, %d against MPFR itself\n", againstDigests,
                againstMpfr);
}

#ifdef TOLVANE_HAS_MPFR

// The reading's 64-bit rounding itself, before the double: every way the
// digits are divided or multiplied (by one word, bit by bit, the short way).
TEST(DayValueExact, GeneratedTextsRoundToTheExtendedMpfrGives) {
    testing::DayValueTextMaker texts(7);
    int compared = 0;
    for (int i = 0; i < 100000; ++i) {
        const std::string text = texts.Next();
        convert::internal::DecimalNumber number;
        if (!convert::internal::ReadNumber(text, '.', number)) continue;
        convert::internal::Extended exact;
        convert::internal::Extended reference;
        const bool inRange = convert::internal::DecimalToExtended(number, exact);
        ASSERT_EQ(inRange, testing::mpfr::DecimalToExtended(number, reference)) << "[" << text << "]";
        if (!inRange) continue;
        // Below 2^-1076 the reading gives 0 without rounding: the double is 0 whatever the bits.
        if (exact.significand == 0 && reference.significand != 0 && reference.exponent + 63 < -1076) continue;
        if (exact.significand != 0 && reference.significand != 0) {
            // The same value, whatever the width of the significand.
            const int shift = std::countl_zero(exact.significand);
            exact.significand <<= shift;
            exact.exponent -= shift;
        }
        ASSERT_EQ(exact.significand, reference.significand) << "[" << text << "]";
        if (exact.significand != 0) {
            ASSERT_EQ(exact.exponent, reference.exponent) << "[" << text << "]";
        }
        ++compared;
    }
    std::printf("day value: %d extended roundings against MPFR\n", compared);
}

#endif

#ifdef TOLVANE_HAS_X87_REFERENCE

// long double as a second reference where it is the x87 format (x86-64).
using TextMaker = testing::DayValueTextMaker;

TEST(DayValueExact, GeneratedTextsGiveWhatLongDoubleGave) {
    TextMaker maker(20261216);
    for (int i = 0; i < 300000; ++i) {
        const std::string text = maker.Next();
        const auto exact = convert::ParseDayValue(text, '.');
        const auto reference = testing::x87::ParseDayValue(text, '.');
        ASSERT_EQ(exact.status, reference.status) << "[" << text << "]";
        ASSERT_EQ(Bits(exact.value), Bits(reference.value)) << "[" << text << "]";
        std::int64_t exactCount = 0;
        std::int64_t referenceCount = 0;
        ASSERT_EQ(convert::internal::MillisecondCount(exact.value, exactCount),
                  testing::x87::MillisecondCount(reference.value, referenceCount))
            << "[" << text << "]";
        ASSERT_EQ(exactCount, referenceCount) << "[" << text << "]";
    }
}

// Doubles of every bit pattern, and the doubles around the half
// milliseconds and around the largest count.
TEST(DayValueExact, GeneratedDoublesGiveTheMillisecondCountLongDoubleGave) {
    std::mt19937_64 random(86400000);
    auto check = [](double dayValue) {
        std::int64_t exact = 0;
        std::int64_t reference = 0;
        ASSERT_EQ(convert::internal::MillisecondCount(dayValue, exact),
                  testing::x87::MillisecondCount(dayValue, reference))
            << Bits(dayValue);
        ASSERT_EQ(exact, reference) << Bits(dayValue);
    };
    for (int i = 0; i < 100000; ++i) {
        check(std::bit_cast<double>(random()));
        const long double half =
            static_cast<long double>(static_cast<std::int64_t>(random() % (1ull << 44)) - (1ll << 43)) + 0.5L;
        double near = static_cast<double>(half / 86400000.0L);
        for (int step = 0; step < 4; ++step) near = std::nextafter(near, step % 2 == 0 ? -INFINITY : INFINITY);
        for (int step = 0; step < 5; ++step, near = std::nextafter(near, INFINITY)) check(near);
        check(std::nextafter(0x1.8daea1d7f4cf7p+36, (random() & 1) != 0 ? 0.0 : INFINITY) * ((random() & 1) ? 1 : -1));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

#endif

}  // namespace
}  // namespace tolvane
