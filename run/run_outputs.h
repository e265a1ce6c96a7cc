// The outputs of a run: the claims of the ADIF file, the report, the map
// and the file of suspect lines, the way the ADIF files' lines reach them,
// and how each file takes its name when the run has written it.
#pragma once

#include <cstddef>
#include <string>

#include "adif/adif_writer.h"
#include "platform/platform.h"
#include "run/run_outcome.h"
#include "run/run_request.h"
#include "run/salvage_report.h"

namespace tolvane::run {

// The claims of a run's files, held from its start to its end.
struct RunClaims {
    platform::OutputClaim output;
    platform::OutputClaim report;
    platform::OutputClaim map;
    platform::OutputClaim suspect;  // the suspect lines set apart (RunRequest::suspectName)
};

// The output's claim, then the report's, the map's and that of the file of
// suspect lines, each beginning with its mark (the last with the output's
// header, in the same form). A name that turns out to denote another file
// of the run only once the output exists (two spellings of one new file) is
// refused. A claim let go before its file was put in place removes what it
// made, so a refused run leaves nothing behind.
bool TakeClaims(const RunRequest& request, RunClaims& claims, RunFrontEnd& frontEnd);

// The ADIF file's lines: the header and the first line go to the new file
// beside the output, which then takes the output's name (and the report
// its own), so an existing output is replaced only by one that holds a QSO,
// or at the end of a run without error. Every later line is appended once
// the name is seen to lead to the run's file still (the name in the
// system's form made once). The file of suspect lines set apart is written
// the same way, and the run's files take their names together, with the
// first line either file gets: a stop leaves the earlier files, or this
// run's, never a mix.
class PlacingLineSink final : public adif::LineSink {
public:
    PlacingLineSink(const std::string& outputName, platform::OutputClaim& claim)
        : outputName_(outputName), claim_(claim) {}

    void PlaceAlongside(SalvageReport* report) { report_ = report; }
    // This sink writes the suspect lines set apart: it takes its name with
    // the output's, whichever file gets a line first.
    void PlaceWith(PlacingLineSink& output) {
        leader_ = &output;
        output.apart_ = &claim_;
    }

    void WriteLine(const char* bytes, std::size_t size) override {
        if (claim_.Placed()) {
            claim_.AppendUnderName(outputName_, bytes, size);
            return;
        }
        claim_.Write(bytes, size);
        Place();
    }

    void Place() {
        if (leader_ != nullptr) return leader_->Place();
        claim_.Place();
        if (apart_ != nullptr) apart_->Place();
        if (report_ != nullptr) report_->Place();
    }

private:
    platform::SystemName outputName_;
    platform::OutputClaim& claim_;
    SalvageReport* report_ = nullptr;
    PlacingLineSink* leader_ = nullptr;       // the output's, which places this file too
    platform::OutputClaim* apart_ = nullptr;  // the suspect lines' file, placed with this one
};

// The map, drawn once the log has been read, takes its name as the ADIF
// file and the report did. A failure is told with what the run did write.
void WriteMap(const RunRequest& request, const RunOutcome& outcome, platform::OutputClaim& claim);

// What the new files could not be given of those they replaced is noted,
// and the claims are let go: those not placed remove what they made.
void EndClaims(const RunRequest& request, RunClaims& claims, RunOutcome& outcome);

}  // namespace tolvane::run
