// The carve's scan over bytes without records (the zeros and the text of a
// disk's free space), in memory: read in pieces, served as blocks, searched
// for markers, against memchr alone over the same bytes in the same run. A
// carve is bound by the disk when the first is near the second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "bench/memory_io.h"
#include "convert/field_chain.h"
#include "isd/block_scanner.h"
#include "isd/piece_blocks.h"
#include "run/carve_lines.h"

namespace {

using tolvane::bench::CountingSink;
using tolvane::bench::ViewSource;

constexpr std::size_t kBytes = std::size_t{256} << 20;

enum class Filling { Zeros, Text };

const std::vector<std::uint8_t>& Bytes(Filling filling) {
    static std::vector<std::uint8_t> bytes[2];
    auto& held = bytes[static_cast<int>(filling)];
    if (held.empty()) {
        held.assign(kBytes, 0);
        if (filling == Filling::Text) {
            const std::string text = "Line of a text file, 73 de DL1ABC, QSL via bureau, 14.074 MHz FT8.\n";
            for (std::size_t i = 0; i < kBytes; ++i) held[i] = static_cast<std::uint8_t>(text[i % text.size()]);
        }
    }
    return held;
}

void CarveScan(benchmark::State& state, Filling filling) {
    const auto& bytes = Bytes(filling);
    auto scan = std::make_unique<tolvane::isd::ScanState>();
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        ViewSource pieces(bytes);
        tolvane::isd::BlocksFromPieces source(pieces);
        CountingSink file;
        tolvane::run::CarveLines carve(file);
        tolvane::adif::AdifOutput output(carve);
        tolvane::convert::FieldChain chain('.', output);
        *scan = tolvane::isd::ScanState{};
        tolvane::isd::ScanSource(source, *scan, chain, nullptr);
        benchmark::DoNotOptimize(file.bytes);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void MemchrAlone(benchmark::State& state, Filling filling) {
    const auto& bytes = Bytes(filling);
    // The loop variable only counts the runs for the library.
    for (auto _ : state) {  // NOLINT(clang-analyzer-deadcode.DeadStores)
        std::size_t markers = 0;
        const std::uint8_t* at = bytes.data();
        const std::uint8_t* const end = bytes.data() + bytes.size();
        while (at < end) {
            const void* found = std::memchr(at, tolvane::isd::kMarker, static_cast<std::size_t>(end - at));
            if (found == nullptr) break;
            ++markers;
            at = static_cast<const std::uint8_t*>(found) + 1;
        }
        benchmark::DoNotOptimize(markers);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

BENCHMARK_CAPTURE(CarveScan, zeros, Filling::Zeros)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemchrAlone, zeros, Filling::Zeros)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CarveScan, text, Filling::Text)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MemchrAlone, text, Filling::Text)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
