// Arbitrary bytes as a source log, through the whole salvage: the scanner,
// both forms of the field chain, the conversions and the line writing. What
// comes out must hold whatever went in: every line a well-formed record line
// (the date field in column 1, each count equal to the bytes that follow its
// tag, " <EOR>" and CR LF at its end), and as many lines as were counted.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "support/adif_check.h"
#include "support/memory_io.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The decimal symbol follows the input's length, so both symbols are
    // exercised without a byte of the input being spent on the choice.
    const char decimalSymbol = size % 2 == 0 ? '.' : ',';
    tolvane::testing::MemorySalvage salvage;
    salvage.Run(std::vector<std::uint8_t>(data, data + size), decimalSymbol);
    const std::string fault = tolvane::testing::CheckSalvageOutcome(salvage.sink.lines, salvage.output.qsoCount,
                                                                     salvage.state.counts);
    if (!fault.empty()) {
        std::fprintf(stderr, "salvage invariant broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
