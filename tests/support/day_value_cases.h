// Generated day-value cases and what each gives, written out as one line, so
// that results can be compared case by case with the reference, or block by
// block through a digest of those lines (the golden file for the CPUs where
// no reference library is built). The cases are the same bits on every CPU
// and compiler: std::mt19937_64 is defined bit for bit, and no step here
// rounds a floating-point value in a way a CPU may choose. Each draw of a
// random number is a statement of its own: the order in which the operands
// of one expression are worked out is the compiler's choice.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <string_view>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"

namespace tolvane::testing {

// Texts of many shapes: realistic date texts, long digit strings, exponents
// of every size, values near half a millisecond and near the range limits.
class DayValueTextMaker {
public:
    explicit DayValueTextMaker(std::uint64_t seed) : random_(seed) {}

    std::string Next() {
        std::string text;
        if (Below(10) == 0) text += std::string(static_cast<std::size_t>(Below(3)), ' ');
        if (Below(3) == 0) text += Below(2) == 0 ? '-' : '+';
        switch (Below(6)) {
        case 0: text += Realistic(); break;
        case 1: text += LongDigits(); break;
        case 2: text += WithExponent(); break;
        case 3: text += NearHalfMillisecond(); break;
        case 4: text += NearRangeLimit(); break;
        default:
            text += Digits(Below(6));
            text += ".";
            text += Digits(Below(25));
            text += Exponent(20);
            break;
        }
        if (Below(10) == 0) text += std::string(static_cast<std::size_t>(Below(3)), ' ');
        return text;
    }

    int Below(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
    std::uint64_t Word() { return random_(); }

private:
    std::string Digits(int count) {
        std::string digits;
        for (int i = 0; i < count; ++i) digits += static_cast<char>('0' + Below(10));
        return digits;
    }

    std::string Exponent(int largest) {
        if (Below(2) == 0) return "";
        const int exponent = Below(2 * largest + 1) - largest;
        return (Below(2) == 0 ? "E" : "e") + std::to_string(exponent);
    }

    std::string Realistic() {
        std::string text = std::to_string(Below(70000));
        if (Below(5) > 0) text += "." + Digits(Below(13));
        return text;
    }

    std::string LongDigits() {
        std::string digits(static_cast<std::size_t>(Below(3)), '0');
        digits += Digits(20 + Below(60));
        const auto point = static_cast<std::size_t>(Below(static_cast<int>(digits.size())));
        return digits.insert(point, ".") + Exponent(30);
    }

    std::string WithExponent() {
        static const int kWidths[] = {30, 330, 400, 4960};
        std::string text = Digits(1 + Below(25));
        if (Below(2) == 0) text += "." + Digits(Below(5));
        return text + Exponent(kWidths[Below(4)]);
    }

    // (n + 1/2) / 86,400,000 for a count n of milliseconds, written to 16 to
    // 24 significant digits by long division (cut off, not rounded), the
    // last one sometimes moved by one.
    std::string NearHalfMillisecond() {
        constexpr std::uint64_t kTwiceMsPerDay = 172800000;
        const std::uint64_t numerator = 2 * (Word() % 6000000000000ull) + 1;
        std::string text = std::to_string(numerator / kTwiceMsPerDay);
        int significant = text == "0" ? 0 : static_cast<int>(text.size());
        const int wanted = 16 + Below(9);
        text += '.';
        std::uint64_t rest = numerator % kTwiceMsPerDay;
        while (significant < wanted) {
            rest *= 10;
            const auto digit = static_cast<char>('0' + rest / kTwiceMsPerDay);
            rest %= kTwiceMsPerDay;
            text += digit;
            if (significant > 0 || digit != '0') ++significant;
        }
        const std::size_t last = text.size() - 1;
        if (Below(2) == 0 && text[last] > '0' && text[last] < '9')
            text[last] = static_cast<char>(text[last] + (Below(2) == 0 ? 1 : -1));
        return text;
    }

    std::string NearRangeLimit() {
        static const char* const kLimits[] = {
            "1.18973149535723176502e4932", "1.7976931348623158079e308",  "4.9406564584124654e-324",
            "2.4703282292062327209e-324",  "2.2250738585072013831e-308", "3.3621031431120935063e-4932",
            "1.0675210918567131e11",  // 2^63 milliseconds in days
        };
        const std::string limit = kLimits[Below(7)];
        const std::size_t e = limit.find('e');
        std::string mantissa = limit.substr(0, e);
        const std::string exponent = e == std::string::npos ? "" : limit.substr(e);
        mantissa.resize(static_cast<std::size_t>(3 + Below(static_cast<int>(mantissa.size()) - 2)));
        return mantissa + Digits(Below(6)) + exponent;
    }

    std::mt19937_64 random_;
};

// Doubles of every bit pattern, the doubles around the half milliseconds
// and around the largest millisecond count. The half milliseconds are one
// IEEE division, which every CPU rounds alike.
class DayValueDoubleMaker {
public:
    explicit DayValueDoubleMaker(std::uint64_t seed) : random_(seed) {}

    double Next() {
        switch (random_() % 3) {
        case 0: return DoubleOfBits(random_());
        case 1: {
            const auto count = static_cast<std::int64_t>(random_() % (1ull << 44)) - (1ll << 43);
            double near = static_cast<double>(2 * count + 1) / 172800000.0;
            const auto steps = static_cast<int>(random_() % 9);
            for (int step = 0; step < steps; ++step) near = NextUp(near);
            for (int step = 0; step < 4; ++step) near = NextDown(near);
            return near;
        }
        default: {
            constexpr std::uint64_t kLargestCountDay = 0x4221b5d43afa99ef;  // 0x1.8daea1d7f4cf7p+36
            const std::uint64_t bits = kLargestCountDay - 2 + random_() % 5;
            return DoubleOfBits(bits | (random_() % 2 == 0 ? 0 : std::uint64_t{1} << 63));
        }
        }
    }

private:
    static double DoubleOfBits(std::uint64_t bits) {
        double value = 0.0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static std::uint64_t BitsOf(double value) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return bits;
    }
    // The next double up and down, for finite nonzero values of either sign.
    static double NextUp(double value) {
        return value < 0 ? DoubleOfBits(BitsOf(value) - 1) : DoubleOfBits(BitsOf(value) + 1);
    }
    static double NextDown(double value) {
        return value < 0 ? DoubleOfBits(BitsOf(value) + 1) : DoubleOfBits(BitsOf(value) - 1);
    }

    std::mt19937_64 random_;
};

// What the day-value steps give for one case, as a line of text.
struct DayValueOutcome {
    convert::DayValue parsed;               // ParseDayValue
    convert::DayValueStatus countStatus{};  // MillisecondCount of that double
    std::int64_t count = 0;
    convert::DayValueStatus dateStatus{};  // the date step's date and time
    std::string date;
    std::string time;
    convert::DayValueStatus timeStatus{};  // the time alone (TIME_OFF)
    std::string timeAlone;
};

inline const char* StatusName(convert::DayValueStatus status) {
    switch (status) {
    case convert::DayValueStatus::Ok: return "ok";
    case convert::DayValueStatus::NotANumber: return "not-a-number";
    case convert::DayValueStatus::OutOfRange: return "out-of-range";
    case convert::DayValueStatus::Overflow: return "overflow";
    case convert::DayValueStatus::BeyondCalendar: return "beyond-calendar";
    }
    return "?";
}

inline std::string OutcomeLine(const DayValueOutcome& outcome) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &outcome.parsed.value, sizeof bits);
    char line[256];
    std::snprintf(line, sizeof line, "%s %016llx | %s %lld | %s %s %s | %s %s", StatusName(outcome.parsed.status),
                  static_cast<unsigned long long>(bits), StatusName(outcome.countStatus),
                  static_cast<long long>(outcome.count), StatusName(outcome.dateStatus), outcome.date.c_str(),
                  outcome.time.c_str(), StatusName(outcome.timeStatus), outcome.timeAlone.c_str());
    return line;
}

// The count, date and time steps after a reading that gave `outcome.parsed`.
inline void CountDateAndTime(DayValueOutcome& outcome) {
    outcome.countStatus = outcome.parsed.status;
    if (outcome.parsed.status == convert::DayValueStatus::Ok)
        outcome.countStatus = convert::internal::MillisecondCount(outcome.parsed.value, outcome.count);
}

// What Tolvane gives for a text: its reading, the count of that double, and
// the text's date and time and time alone as the date step and the TIME_OFF
// conversion take them (the short way included).
inline DayValueOutcome OutcomeOfText(std::string_view text, char decimalSymbol) {
    DayValueOutcome outcome;
    outcome.parsed = convert::ParseDayValue(text, decimalSymbol);
    CountDateAndTime(outcome);
    convert::DateDigits date;
    convert::TimeDigits time;
    outcome.dateStatus = convert::FormatQsoDateAndTimeOfText(text, decimalSymbol, date, time);
    if (outcome.dateStatus == convert::DayValueStatus::Ok) {
        outcome.date = date.View();
        outcome.time = time.View();
    }
    outcome.timeStatus = convert::FormatQsoTimeOfText(text, decimalSymbol, time);
    if (outcome.timeStatus == convert::DayValueStatus::Ok) outcome.timeAlone = time.View();
    return outcome;
}

// What Tolvane gives for a double: its count, its date and time, its time.
inline DayValueOutcome OutcomeOfDouble(double dayValue) {
    DayValueOutcome outcome;
    outcome.parsed = {convert::DayValueStatus::Ok, dayValue};
    CountDateAndTime(outcome);
    convert::DateDigits date;
    convert::TimeDigits time;
    outcome.dateStatus = convert::FormatQsoDateAndTime(dayValue, date, time);
    if (outcome.dateStatus == convert::DayValueStatus::Ok) {
        outcome.date = date.View();
        outcome.time = time.View();
    }
    outcome.timeStatus = convert::FormatQsoTime(dayValue, time);
    if (outcome.timeStatus == convert::DayValueStatus::Ok) outcome.timeAlone = time.View();
    return outcome;
}

// FNV-1a, 64 bits: a digest of a block of lines.
class LineDigest {
public:
    void Add(std::string_view line) {
        for (const char c : line) Mix(static_cast<unsigned char>(c));
        Mix('\n');
    }
    std::uint64_t Value() const { return hash_; }

private:
    void Mix(unsigned char byte) {
        hash_ ^= byte;
        hash_ *= 0x100000001b3ull;
    }
    std::uint64_t hash_ = 0xcbf29ce484222325ull;
};

// The cases of the comparison: texts with each decimal symbol, then doubles,
// in blocks of a fixed size, each block with its digest in the golden file.
constexpr int kGoldenBlock = 1000;
constexpr int kGoldenTextBlocks = 200;
constexpr int kGoldenDoubleBlocks = 100;
constexpr std::uint64_t kGoldenTextSeed = 20261216;
constexpr std::uint64_t kGoldenDoubleSeed = 86400000;

// The decimal symbol of text case i: a point for most, a comma for every
// fifth, so that the comma meets the arithmetic too.
inline char SymbolOfCase(int i) { return i % 5 == 4 ? ',' : '.'; }

// A text made for the point, given the comma where the case calls for it.
inline std::string WithSymbol(std::string text, char symbol) {
    if (symbol != '.')
        for (char& c : text)
            if (c == '.') c = symbol;
    return text;
}

}  // namespace tolvane::testing
