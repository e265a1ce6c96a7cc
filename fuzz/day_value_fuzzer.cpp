// Arbitrary bytes as day-value texts, and as a double: the integer
// arithmetic must give what GNU MPFR gives at 64 bits rounding to nearest
// (the reference of x87 extended arithmetic), status and value of the
// reading, the millisecond count, the date and the time alike; long double,
// which is the x87 format where the fuzzer is built (x86-64), is a second
// reference. And a common-form text taken straight to its milliseconds
// must give what reading its double, and formatting that, give, with the
// last day's date digits kept or not. Nothing is kept from one input to the
// next: each input is its own case.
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
void CompareWithReferences(std::string_view text, char decimalSymbol) {
    const std::string exact = tolvane::testing::OutcomeLine(tolvane::testing::OutcomeOfText(text, decimalSymbol));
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

// A text's date and time taken straight to milliseconds where that is
// proved equal, against reading its double and formatting that, under a
// decimal symbol taken from the input, so that odd symbols (a digit, a
// blank, 0x00) meet it too.
void CompareTextWay(std::string_view input) {
    if (input.empty()) return;
    const char symbol = input[0];
    const std::string_view text = input.substr(1);
    tolvane::convert::DateDigits date, dateByDouble;
    tolvane::convert::TimeDigits time, timeByDouble, timeAlone, timeAloneByDouble;
    const auto byText = tolvane::convert::FormatQsoDateAndTimeOfText(text, symbol, date, time);
    const auto timeByText = tolvane::convert::FormatQsoTimeOfText(text, symbol, timeAlone);
    const auto day = tolvane::convert::ParseDayValue(text, symbol);
    auto byDouble = day.status;
    auto timeByDoubleStatus = day.status;
    if (day.status == DayValueStatus::Ok) {
        byDouble = tolvane::convert::FormatQsoDateAndTime(day.value, dateByDouble, timeByDouble);
        timeByDoubleStatus = tolvane::convert::FormatQsoTime(day.value, timeAloneByDouble);
    }
    if (byText != byDouble) Differ("the date step's status by text (against by double)", input);
    if (timeByText != timeByDoubleStatus) Differ("the time's status by text (against by double)", input);
    if (byText == DayValueStatus::Ok && (date.View() != dateByDouble.View() || time.View() != timeByDouble.View()))
        Differ("the date step's digits by text (against by double)", input);
    if (timeByText == DayValueStatus::Ok && timeAlone.View() != timeAloneByDouble.View())
        Differ("the time's digits by text (against by double)", input);
    // With the digits of the last day formatted kept: after a text of
    // another day (the text without its last byte, most often the same day
    // or none), then after the text itself, the digits of its own day.
    tolvane::convert::LastDate last;
    for (const std::string_view before : {text.substr(0, text.empty() ? 0 : text.size() - 1), text}) {
        tolvane::convert::DateDigits keptDate, beforeDate;
        tolvane::convert::TimeDigits keptTime, beforeTime;
        tolvane::convert::FormatQsoDateAndTimeOfText(before, symbol, beforeDate, beforeTime, last);
        const auto kept = tolvane::convert::FormatQsoDateAndTimeOfText(text, symbol, keptDate, keptTime, last);
        if (kept != byText) Differ("the date step's status with the last day kept", input);
        if (kept == DayValueStatus::Ok && (keptDate.View() != date.View() || keptTime.View() != time.View()))
            Differ("the date step's digits with the last day kept", input);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const char decimalSymbol = size % 2 == 0 ? '.' : ',';
    CompareWithReferences(input, decimalSymbol);
    CompareTextWay(input);
    // The first eight bytes as a double of any bit pattern.
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        CompareDouble(raw, input);
    }
    return 0;
}
