// The salvage in memory, without the disk: the scanner, the field chain and
// the line building over generated logs of each kind. Reports MB/s of source.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "adif/adif_writer.h"
#include "bench/memory_io.h"
#include "convert/decimal_symbol_vote.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "run/lost_stretches.h"
#include "tools/log_generator.h"

namespace {

using tolvane::bench::CountingSink;
using tolvane::bench::ViewSource;

using tolvane::tools::LogKind;

const std::vector<std::uint8_t>& Log(LogKind kind) {
    static std::vector<std::uint8_t> logs[3];
    auto& log = logs[static_cast<int>(kind)];
    if (log.empty()) {
        tolvane::tools::LogOptions options;
        options.kind = kind;
        options.seed = 7;
        options.targetBytes = 16 << 20;
        log = tolvane::tools::GenerateLog(options);
    }
    return log;
}

// 16 MB of random bytes with no marker among them: what a run meets in the
// stretches of a damaged log where no record is near, which the scan should
// pass over at the speed of memchr.
const std::vector<std::uint8_t>& MarkerlessLog() {
    static std::vector<std::uint8_t> log;
    if (log.empty()) {
        log.resize(std::size_t{16} << 20);
        std::uint64_t seed = 7;
        for (auto& byte : log) {
            seed = seed * 6364136223846793005U + 1442695040888963407U;
            byte = static_cast<std::uint8_t>(seed >> 56);
            if (byte == tolvane::isd::kMarker) byte = 0;
        }
    }
    return log;
}

const std::vector<std::uint8_t>& LogOrMarkerless(int kind) {
    return kind < 0 ? MarkerlessLog() : Log(static_cast<LogKind>(kind));
}

// memchr for the marker over the log, block by block as the scanner reads
// it: the speed the scan of a log without markers is held to.
// Kept out of line, so that scripts/bench counts its instructions alone.
[[gnu::noinline]] std::size_t BlocksWithMarker(const std::vector<std::uint8_t>& log) {
    std::uint8_t block[tolvane::isd::kBlockSize];
    std::size_t found = 0;
    ViewSource source(log);
    for (int got = source.ReadBlock(block, sizeof block); got > 0; got = source.ReadBlock(block, sizeof block))
        if (std::memchr(block, tolvane::isd::kMarker, static_cast<std::size_t>(got)) != nullptr) ++found;
    return found;
}

void MemchrBlocks(benchmark::State& state) {
    const auto& log = MarkerlessLog();
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        benchmark::DoNotOptimize(BlocksWithMarker(log));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
}

// With the stretches noted, as a run does it: every record's place noted for
// the stretches with no readable QSO and the log's map; with the ADIF lines
// of their neighbours counted, as for a map or a verbose summary.
enum class Stretches { NotNoted, Noted, NotedWithAdifLines };

// `kind`: a LogKind, or -1 for the log without markers.
void SalvageInMemory(benchmark::State& state, int kind, Stretches stretches = Stretches::NotNoted) {
    const auto& log = LogOrMarkerless(kind);
    std::int64_t lines = 0;
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        ViewSource source(log);
        CountingSink sink;
        tolvane::adif::AdifOutput output(sink);
        auto scan = std::make_unique<tolvane::isd::ScanState>();
        tolvane::convert::FieldChain chain('.', output);
        if (stretches != Stretches::NotNoted) {
            tolvane::run::LostStretches lost;
            tolvane::run::StretchNoting noting(chain, output, lost, stretches == Stretches::NotedWithAdifLines);
            tolvane::isd::ScanSource(source, *scan, noting, nullptr);
            noting.LogEnd(scan->totalBytesRead);
            benchmark::DoNotOptimize(lost.Count());
        } else {
            tolvane::isd::ScanSource(source, *scan, chain, nullptr);
        }
        benchmark::DoNotOptimize(sink.bytes);
        lines = output.qsoCount;
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(log.size()));
    state.counters["lines"] = static_cast<double>(lines);
}

// The pass that learns a log's decimal symbol before a run: over a realistic
// log it settles within the first records; over noise, which never tells, it
// reads the most it may.
void SymbolPass(benchmark::State& state, LogKind kind) {
    const auto& log = Log(kind);
    std::int64_t votes = 0;
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        ViewSource source(log);
        auto scan = std::make_unique<tolvane::isd::ScanState>();
        tolvane::convert::DecimalSymbolVote vote;
        tolvane::convert::VoteOverLogStart(source, *scan, vote);
        votes = vote.PointVotes() + vote.CommaVotes();
    }
    state.counters["votes"] = static_cast<double>(votes);
}

BENCHMARK_CAPTURE(SymbolPass, realistic, LogKind::Realistic)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SymbolPass, noise, LogKind::Noise)->Unit(benchmark::kMicrosecond);

BENCHMARK_CAPTURE(SalvageInMemory, realistic, static_cast<int>(LogKind::Realistic))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, damaged, static_cast<int>(LogKind::Damaged))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, noise, static_cast<int>(LogKind::Noise))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, markerless, -1)->Unit(benchmark::kMillisecond);
BENCHMARK(MemchrBlocks)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, realistic_noting_stretches, static_cast<int>(LogKind::Realistic), Stretches::Noted)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, damaged_noting_stretches, static_cast<int>(LogKind::Damaged), Stretches::Noted)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, realistic_noting_stretches_and_adif_lines, static_cast<int>(LogKind::Realistic),
                  Stretches::NotedWithAdifLines)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SalvageInMemory, noise_noting_stretches, static_cast<int>(LogKind::Noise), Stretches::Noted)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
