// The day-value conversions on date texts as logs hold them: reading the
// number (ParseDayValue) and writing its date and time digits (FormatQsoDate,
// FormatQsoTime), as the date step does for every record.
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
    "45123.5423611", "39000.5",        "45123",           "41234.0006944", "44001.99999",
    "0.5423611",     "43210.12345",    "45678.9876543210", "38000.4166667", "45123.5423611",
    "40506.7083333", "42000.2500000",  "3.9E4",           "1.25E-1",       "45123.54236111111111111",
};

void BM_DateStepConversions(benchmark::State& state) {
    DateDigits date;
    TimeDigits time;
    for (auto _ : state) {
        for (const std::string_view text : kTexts) {
            const auto value = tolvane::convert::ParseDayValue(text, '.');
            if (value.status != DayValueStatus::Ok) state.SkipWithError("a text did not convert");
            benchmark::DoNotOptimize(tolvane::convert::FormatQsoDate(value.value, date));
            benchmark::DoNotOptimize(tolvane::convert::FormatQsoTime(value.value, time));
            benchmark::DoNotOptimize(date.text);
            benchmark::DoNotOptimize(time.text);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(std::size(kTexts)));
}
BENCHMARK(BM_DateStepConversions);

}  // namespace

BENCHMARK_MAIN();
