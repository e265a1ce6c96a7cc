// The scan of a run: every record of the source through the field chain
// into the ADIF file, with the stretches noted and, on request, a report
// row for each record.
#pragma once

#include "run/run_outcome.h"
#include "run/run_outputs.h"
#include "run/run_request.h"

namespace tolvane::run {

// Scans the source into the claimed output (after its header, written with
// the claim) and the report, and places them unless the run was stopped
// before its first line. The outcome gains the counts, what became of the
// source, and a stop the user asked for.
void ScanIntoOutputs(const RunRequest& request, RunFrontEnd& frontEnd, RunClaims& claims, RunOutcome& outcome);

}  // namespace tolvane::run
