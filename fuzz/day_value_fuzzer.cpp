// Arbitrary bytes as day-value texts, and as a double: the integer
// arithmetic must give what GNU MPFR gives at 64 bits rounding to nearest
// (the reference of x87 extended arithmetic), status and value of the
// reading, the millisecond count, the date and the time alike; long double,
// which is the x87 format where the fuzzer is built (x86-64), is a second
// reference. And the short ways of the common form must give what the
// general reading, and formatting its double, give. Nothing is kept from one
// input to the next: each input is its own case.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"
#include "support/day_value_cases.h"
#include "support/mpfr_day_value.h"
#include "support/x87_day_value.h"

#ifndef TOLVANE_HAS_MPFR
#error "the day-value fuzzer compares with GNU MPFR: install libmpfr-dev"
#endif

namespace {

using tolvane::convert::DayValueStatus;

[[noreturn]] void Differ(const char* what, std::string_view text) {
    std::fprintf(stderr, "day value: %s differs for [%.*s]\n", what, static_cast<int>(text.size()), text.data());
    std::abort();
}

// Every step of a text against MPFR, and the reading and count against
// long double where that is the x87 format.
void CompareWithReferences(std::string_view text, char decimalSymbol, tolvane::convert::LastDate& last) {
    const std::string exact = tolvane::testing::OutcomeLine(tolvane::testing::OutcomeOfText(text, decimalSymbol, last));
    if (exact != tolvane::testing::OutcomeLine(tolvane::testing::mpfr::OutcomeOfText(text, decimalSymbol)))
        Differ("a step (against MPFR)", text);
#ifdef TOLVANE_HAS_X87_REFERENCE
    const auto reading = tolvane::convert::ParseDayValue(text, decimalSymbol);
    const auto x87 = tolvane::testing::x87::ParseDayValue(text, decimalSymbol);
    if (reading.status != x87.status || std::memcmp(&reading.value, &x87.value, sizeof reading.value) != 0)
        Differ("the reading (against long double)", text);
#endif
}

void CompareDouble(double dayValue, std::string_view text) {
    const std::string exact = tolvane::testing::OutcomeLine(tolvane::testing::OutcomeOfDouble(dayValue));
    if (exact != tolvane::testing::OutcomeLine(tolvane::testing::mpfr::OutcomeOfDouble(dayValue)))
        Differ("a step of the first eight bytes as a double (against MPFR)", text);
}

// The short way of the common form against the general reading, under a
// decimal symbol taken from the input, so that odd symbols (a digit, a
// blank, 0x00) meet it too.
void CompareShortWay(std::string_view text) {
    if (text.empty()) return;
    const char symbol = text[0];
    const std::string_view rest = text.substr(1);
    const auto fast = tolvane::convert::ParseDayValue(rest, symbol);
    const auto general = tolvane::convert::internal::ParseDayValueGeneral(rest, symbol);
    if (fast.status != general.status) Differ("the short way's status (against the general reading)", text);
    if (std::memcmp(&fast.value, &general.value, sizeof fast.value) != 0)
        Differ("the short way's value (against the general reading)", text);
}

}  // namespace

// The input is one text, or two texts split at its first line feed: the
// second is converted after the first with the same last date, as the date
// step converts one record's text after another's.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char decimalSymbol = size % 2 == 0 ? '.' : ',';
    tolvane::convert::LastDate last;
    const std::size_t split = input.find('\n');
    if (split == std::string_view::npos) {
        CompareWithReferences(input, decimalSymbol, last);
    } else {
        CompareWithReferences(input.substr(0, split), decimalSymbol, last);
        CompareWithReferences(input.substr(split + 1), decimalSymbol, last);
    }
    CompareShortWay(input);
    // The first eight bytes as a double of any bit pattern.
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        CompareDouble(raw, input);
    }
    return 0;
}
