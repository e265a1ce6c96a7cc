// The chain's lines with the verdicts of the suspect check and of the carve's
// rule, which judge each line by what the chain noted of it while building
// it; the tests and the fuzzer hold them to the verdicts of the lines read
// whole (SuspectReason, CarveRejection).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "isd/block_scanner.h"
#include "run/carve_lines.h"
#include "support/memory_io.h"

namespace tolvane::testing {

// A line as the chain handed it over, and both verdicts given while it was;
// copied, as the verdicts' views point into the chain's line.
struct JudgedLine {
    std::string line;
    std::string suspectWords;
    std::string suspectBytes;
    std::string carveWords;
    std::string carveBytes;
};

// Stands behind the suspect check: hands each line on to the carve, then
// keeps it with both verdicts.
class VerdictRecorder final : public adif::LineSink {
public:
    VerdictRecorder(run::CarveLines& carve, std::vector<JudgedLine>& judged) : carve_(carve), judged_(judged) {}
    void Follow(const run::SuspectLines& suspect) { suspect_ = &suspect; }
    void WriteLine(const char* bytes, std::size_t size) override {
        carve_.WriteLine(bytes, size);
        const run::Rejection& carved = carve_.Last().rejection;
        judged_.push_back({std::string(bytes, size), std::string(suspect_->Last().words),
                           std::string(suspect_->Last().bytes), std::string(carved.words), std::string(carved.bytes)});
    }

private:
    run::CarveLines& carve_;
    std::vector<JudgedLine>& judged_;
    const run::SuspectLines* suspect_ = nullptr;
};

// The log through the chain, then the suspect check, the carve and, when
// asked for, the strict form, which a run of the strict form puts behind
// them.
inline std::vector<JudgedLine> JudgedLines(const std::vector<std::uint8_t>& log, char decimalSymbol, bool strict) {
    std::vector<JudgedLine> judged;
    MemorySink file;
    convert::StrictLineSink strictForm(file, convert::kDefaultCodePage);
    run::CarveLines carve(strict ? static_cast<adif::LineSink&>(strictForm) : file);
    VerdictRecorder recorder(carve, judged);
    run::SuspectLines suspect(recorder);
    recorder.Follow(suspect);
    adif::AdifOutput output(suspect);
    convert::FieldChain chain(decimalSymbol, output);
    suspect.FollowChain(chain);
    carve.FollowChain(chain);
    MemorySource source(log);
    auto state = std::make_unique<isd::ScanState>();
    isd::ScanSource(source, *state, chain, nullptr);
    return judged;
}

}  // namespace tolvane::testing
