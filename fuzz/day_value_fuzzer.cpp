// Arbitrary bytes as a day-value text, and as a double: the integer
// arithmetic must give the bits that x87 extended arithmetic gives, status
// and value of the reading and the millisecond count alike. Built only where
// long double is the x87 format (x86-64), which the fuzzer always is. And
// the short ways of the common form must give what the general reading, and
// formatting its double, give.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "convert/day_value.h"
#include "convert/day_value_internal.h"
#include "support/x87_day_value.h"

#ifndef TOLVANE_HAS_X87_REFERENCE
#error "the day-value fuzzer compares with x87 extended arithmetic: build it on x86-64"
#endif

namespace {

using tolvane::convert::DayValueStatus;

[[noreturn]] void Differ(const char* what, std::string_view text) {
    std::fprintf(stderr, "day value: %s differs from x87 extended arithmetic for [%.*s]\n", what,
                 static_cast<int>(text.size()), text.data());
    std::abort();
}

void CompareCounts(double dayValue, std::string_view text) {
    std::int64_t exact = 0;
    std::int64_t reference = 0;
    const DayValueStatus exactStatus = tolvane::convert::internal::MillisecondCount(dayValue, exact);
    if (exactStatus != tolvane::testing::x87::MillisecondCount(dayValue, reference)) Differ("count status", text);
    if (exactStatus == DayValueStatus::Ok && exact != reference) Differ("millisecond count", text);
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

// A text's date and time taken straight to milliseconds where that is proved
// equal, against reading its double and formatting that.
void CompareTextWay(std::string_view text) {
    if (text.empty()) return;
    const char symbol = text[0];
    const std::string_view rest = text.substr(1);
    tolvane::convert::DateDigits date, dateByDouble;
    tolvane::convert::TimeDigits time, timeByDouble, timeAlone, timeAloneByDouble;
    // The last date kept from the input before, as the date step keeps it
    // from the record before.
    static tolvane::convert::LastDate last;
    const auto byText = tolvane::convert::FormatQsoDateAndTimeOfText(rest, symbol, date, time, last);
    const auto timeByText = tolvane::convert::FormatQsoTimeOfText(rest, symbol, timeAlone);
    const auto day = tolvane::convert::ParseDayValue(rest, symbol);
    auto byDouble = day.status;
    auto timeByDoubleStatus = day.status;
    if (day.status == DayValueStatus::Ok) {
        byDouble = tolvane::convert::FormatQsoDateAndTime(day.value, dateByDouble, timeByDouble);
        timeByDoubleStatus = tolvane::convert::FormatQsoTime(day.value, timeAloneByDouble);
    }
    if (byText != byDouble) Differ("the date step's status by text (against by double)", text);
    if (timeByText != timeByDoubleStatus) Differ("the time's status by text (against by double)", text);
    if (byText == DayValueStatus::Ok && (date.View() != dateByDouble.View() || time.View() != timeByDouble.View()))
        Differ("the date step's digits by text (against by double)", text);
    if (timeByText == DayValueStatus::Ok && timeAlone.View() != timeAloneByDouble.View())
        Differ("the time's digits by text (against by double)", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const char decimalSymbol = size % 2 == 0 ? '.' : ',';
    const auto exact = tolvane::convert::ParseDayValue(text, decimalSymbol);
    const auto reference = tolvane::testing::x87::ParseDayValue(text, decimalSymbol);
    if (exact.status != reference.status) Differ("status", text);
    if (std::memcmp(&exact.value, &reference.value, sizeof exact.value) != 0) Differ("value", text);
    CompareCounts(exact.value, text);
    CompareShortWay(text);
    CompareTextWay(text);
    // The first eight bytes as a double of any bit pattern.
    if (size >= sizeof(double)) {
        double raw = 0.0;
        std::memcpy(&raw, data, sizeof raw);
        CompareCounts(raw, text);
    }
    return 0;
}
