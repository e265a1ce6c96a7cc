#include "run/recovery_run.h"

#include <new>

#include "platform/platform.h"
#include "run/run_outputs.h"
#include "run/run_scan.h"
#include "run/run_source.h"
#include "run/run_summary.h"

namespace tolvane::run {
namespace {

// Everything a run settles before its scan: the names checked, the source
// sized and its decimal symbol learnt, the outputs claimed. False when the
// run was refused with a message.
bool PrepareRun(const RunRequest& request, RunFrontEnd& frontEnd, RunClaims& claims, RunOutcome& outcome) {
    if (!NamesPassTheirChecks(request, frontEnd)) return false;
    platform::SourceFile source;
    OpenSource(request, source);
    outcome.sourceSizeAtStart = source.Size();
    if (!TakeClaims(request, claims, frontEnd)) return false;
    frontEnd.SetProgressMaximum(outcome.sourceSizeAtStart / RunFrontEnd::kProgressUnit);
    outcome.decimalSymbol = ChooseDecimalSymbol(request, source);
    source.Close();
    return true;
}

RunOutcome RunRecovery(const RunRequest& request, RunFrontEnd& frontEnd) {
    RunOutcome outcome;
    outcome.carved = request.carve;
    outcome.form = request.form;
    outcome.codePage = CodePageOf(request);
    RunClaims claims;
    if (!PrepareRun(request, frontEnd, claims, outcome)) return outcome;
    // A stop while the symbol was learnt: the claims let go remove what they
    // made, and an existing output and report stay as they were.
    outcome.stopRequest = platform::StopRequested();
    outcome.finished = true;
    if (outcome.stopRequest != platform::StopRequest::None) return outcome;

    frontEnd.ShowProgress();
    ScanIntoOutputs(request, frontEnd, claims, outcome);
    // Each line reached the system as it was written; before the run says it
    // is done, the whole file reaches the device, once.
    if (claims.output.Placed()) claims.output.SyncToDevice();
    if (claims.suspect.Placed()) claims.suspect.SyncToDevice();
    const bool stopped = outcome.stopRequest != platform::StopRequest::None;
    if (!request.mapName.empty() && !stopped) WriteMap(request, outcome, claims.map);
    EndClaims(request, claims, outcome);
    frontEnd.HideProgress();
    if (!stopped) frontEnd.ShowCompletion(CompletionText(outcome));
    return outcome;
}

}  // namespace

RunOutcome RecoveryRun(const RunRequest& request, RunFrontEnd& frontEnd) {
    try {
        return RunRecovery(request, frontEnd);
    } catch (const std::bad_alloc&) {
        // Every file of the run is closed, and what was not placed removed,
        // by now: the reason in words, not the library's type name.
        throw RunError("Out of memory");
    }
}

}  // namespace tolvane::run
