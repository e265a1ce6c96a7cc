// The day-value conversions on date texts as logs hold them, as the field
// chain makes them for every record: the record's date text into its date
// and time digits (FormatQsoDateAndTimeOfText), and a TIME_OFF text into a
// time (FormatQsoTimeOfText).
#include <benchmark/benchmark.h>

#include <string_view>

#include "convert/day_value.h"

namespace {

using tolvane::convert::DateDigits;
using tolvane::convert::DayValueStatus;
using tolvane::convert::TimeDigits;

// Date texts of the shapes the logs hold: whole days, 5, 7 and 10 fraction
// digits, the time of day alone (TIME_OFF), and a rare long or scaled one.
constexpr std::string_view kTexts[] = {
    "45123.5423611", "39000.5",          "45123",
    "41234.0006944", "44001.99999",      "0.5423611",
    "43210.12345",   "45678.9876543210", "38000.4166667",
    "45123.5423611", "40506.7083333",    "42000.2500000",
    "3.9E4",         "1.25E-1",          "45123.54236111111111111",
};

// Only the common form (digits, the symbol, digits), which nearly every
// record holds: the short way alone.
constexpr std::string_view kCommonTexts[] = {
    "45123.5423611", "45123",         "41234.0006944", "44001.99999",   "45678.9876543210",
    "38000.4166667", "40506.7083333", "42000.2500000", "46021.1534722", "45999.9999884",
};

template <std::size_t N>
void DateTexts(benchmark::State& state, const std::string_view (&texts)[N]) {
    DateDigits date;
    TimeDigits time;
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        for (const std::string_view text : texts) {
            const auto status = tolvane::convert::FormatQsoDateAndTimeOfText(text, '.', date, time);
            if (status != DayValueStatus::Ok) state.SkipWithError("a text did not convert");
            benchmark::DoNotOptimize(date.text);
            benchmark::DoNotOptimize(time.text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(N));
}

void DateStepConversions(benchmark::State& state) { DateTexts(state, kTexts); }
BENCHMARK(DateStepConversions);

void DateStepConversionsOfTheCommonForm(benchmark::State& state) { DateTexts(state, kCommonTexts); }
BENCHMARK(DateStepConversionsOfTheCommonForm);

// TIME_OFF texts: the whole day value or the time of day alone.
void TimeOffConversions(benchmark::State& state) {
    constexpr std::string_view kTimesOff[] = {"45123.5451389", "0.5423611", "45123.9993056", "39000.0416667"};
    TimeDigits time;
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        for (const std::string_view text : kTimesOff) {
            const auto status = tolvane::convert::FormatQsoTimeOfText(text, '.', time);
            if (status != DayValueStatus::Ok) state.SkipWithError("a text did not convert");
            benchmark::DoNotOptimize(time.text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTimesOff)));
}
BENCHMARK(TimeOffConversions);

}  // namespace

BENCHMARK_MAIN();
