// Writes the golden file tests/day_value_mpfr.golden: for each block of the
// generated day-value cases (tests/support/day_value_cases.h), the digest of
// the lines GNU MPFR gives for it. The CPUs where MPFR is not built compare
// Tolvane's lines with these digests. Run after a change to the cases:
//   build/default/tests/day_value_golden > tests/day_value_mpfr.golden
#include <cstdio>
#include <string>

#include "support/day_value_cases.h"
#include "support/mpfr_day_value.h"

int main() {
    using namespace tolvane::testing;
    std::printf(
        "# Digests (FNV-1a, 64 bits) of what GNU MPFR gives for the generated day-value\n"
        "# cases, %d to a block: written by tests/day_value_golden.cpp, read by\n"
        "# tests/day_value_exact_test.cpp.\n",
        kGoldenBlock);
    DayValueTextMaker texts(kGoldenTextSeed);
    for (int block = 0; block < kGoldenTextBlocks; ++block) {
        LineDigest digest;
        for (int i = 0; i < kGoldenBlock; ++i) {
            const char symbol = SymbolOfCase(i);
            const std::string text = WithSymbol(texts.Next(), symbol);
            digest.Add(OutcomeLine(mpfr::OutcomeOfText(text, symbol)));
        }
        std::printf("text %d %016llx\n", block, static_cast<unsigned long long>(digest.Value()));
    }
    DayValueDoubleMaker doubles(kGoldenDoubleSeed);
    for (int block = 0; block < kGoldenDoubleBlocks; ++block) {
        LineDigest digest;
        for (int i = 0; i < kGoldenBlock; ++i) digest.Add(OutcomeLine(mpfr::OutcomeOfDouble(doubles.Next())));
        std::printf("double %d %016llx\n", block, static_cast<unsigned long long>(digest.Value()));
    }
    return 0;
}
