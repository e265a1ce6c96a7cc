// Inputs that once broke the salvage or sit on its hardest edges, kept as
// files in fuzz/regressions/ (the fuzzer's findings go there too). Each must
// pass through the whole salvage with well-formed lines, as many as counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/adif_check.h"
#include "support/memory_io.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Fixtures() {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(TOLVANE_FIXTURES_DIR))
        if (entry.is_regular_file()) files.push_back(entry.path());
    return files;
}

TEST(SalvageFixtures, EveryFixtureGivesWellFormedLinesAsManyAsCounted) {
    const auto files = Fixtures();
    ASSERT_FALSE(files.empty()) << "no fixtures in " << TOLVANE_FIXTURES_DIR;
    for (const auto& file : files) {
        for (const char decimalSymbol : {'.', ','}) {
            SCOPED_TRACE(file.filename().string() + " with decimal symbol " + decimalSymbol);
            testing::MemorySalvage salvage;
            salvage.Run(ReadBytes(file), decimalSymbol);
            EXPECT_EQ(testing::CheckSalvageOutcome(salvage.sink.lines, salvage.output.qsoCount, salvage.state.counts),
                      "");
            testing::MemorySalvage straightforward;  // the fast paths as a set, against their twins
            straightforward.Run(ReadBytes(file), decimalSymbol, testing::RecordReads::Straightforward);
            EXPECT_EQ(salvage.sink.lines, straightforward.sink.lines);
        }
    }
}

// The checker itself must catch what it is there to catch.
TEST(SalvageFixtures, LineCheckFindsBrokenLines) {
    const std::string good = "<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:3>a<b <EOR>\r\n";
    struct Case {
        std::string line;
        bool wellFormed;
        const char* why;
    } const cases[] = {
        {good, true, "a plain line"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000 <NOTES:8> <EOR>\r\n <EOR>\r\n", true,
         "data that look like a line end, told apart by their count"},
        {"<QSO_DATE:5>00000 <TIME_ON:6>000000 <EOR>\r\n", true, "the date of year 0"},
        {" " + good, false, "date field not in column 1"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:4>a<b <EOR>\r\n", false, "count one too large"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:2>a<b <EOR>\r\n", false, "count one too small"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:03>a<b <EOR>\r\n", false, "a leading zero in a count"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000 <EOR>\n", false, "LF alone"},
        {"<QSO_DATE:8>20061010 <TIME_ON:6>120000", false, "no record end"},
        {good + good, false, "two lines in one write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(testing::CheckRecordLine(c.line).empty(), c.wellFormed) << testing::CheckRecordLine(c.line);
    }
}

}  // namespace
}  // namespace tolvane
