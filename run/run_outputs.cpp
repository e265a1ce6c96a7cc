#include "run/run_outputs.h"

#include <string_view>

#include "run/log_map_svg.h"
#include "run/run_names.h"
#include "run/run_summary.h"
#include "run/shown_errors.h"

namespace tolvane::run {
namespace {

// What the new file under `name` could not be given of the one it replaced.
void NoteNotKept(const platform::OutputClaim& claim, const std::string& name, RunOutcome& outcome) {
    if (!claim.Placed() || claim.NotKept().empty()) return;
    std::string what;
    for (const std::string& phrase : claim.NotKept()) what += (what.empty() ? "" : ", ") + phrase;
    outcome.notKept.push_back(name + ": " + what + " could not be kept from the file it replaced");
}

}  // namespace

bool TakeClaims(const RunRequest& request, RunClaims& claims, RunFrontEnd& frontEnd) {
    // The mark is the header's first line, the same in both forms and every
    // version, so that a hidden file an earlier version left is known too.
    const std::string header =
        request.form == AdifForm::Strict ? adif::StrictHeaderText(platform::CreationSeconds()) : adif::HeaderText();
    const std::size_t firstLine = header.find('\n') + 1;
    claims.output.Take(request.outputName, std::string_view(header).substr(0, firstLine));
    claims.output.Write(header.data() + firstLine, header.size() - firstLine);
    if (const char* refusal = ReportNameRefusal(request)) {
        frontEnd.ShowErrorMessage(refusal);
        return false;
    }
    if (!request.reportName.empty()) claims.report.Take(request.reportName, ReportHeaderRow());
    if (const char* refusal = MapNameRefusal(request)) {
        frontEnd.ShowErrorMessage(refusal);
        return false;
    }
    if (!request.mapName.empty()) claims.map.Take(request.mapName, kLogMapStart);
    if (const char* refusal = SuspectNameRefusal(request)) {
        frontEnd.ShowErrorMessage(refusal);
        return false;
    }
    if (!request.suspectName.empty()) {
        claims.suspect.Take(request.suspectName, std::string_view(header).substr(0, firstLine));
        claims.suspect.Write(header.data() + firstLine, header.size() - firstLine);
    }
    return true;
}

void WriteMap(const RunRequest& request, const RunOutcome& outcome, platform::OutputClaim& claim) {
    const std::string svg = LogMapSvg(outcome.lost, request.sourceName);
    try {
        claim.Write(svg.data() + kLogMapStart.size(), svg.size() - kLogMapStart.size());
        claim.Place();
        claim.SyncToDevice();
    } catch (const RunError& error) {
        const char* what = claim.Placed() ? " The map may not have reached the disk whole"
                                          : " The map was not written, and what was under its name was left as it was";
        throw RunError(
            ShownErrorText(error.what()) + what + "; the ADIF file is complete: " + CompletionText(outcome.qsoCount),
            error.Path());
    }
}

void EndClaims(const RunRequest& request, RunClaims& claims, RunOutcome& outcome) {
    NoteNotKept(claims.output, request.outputName, outcome);
    NoteNotKept(claims.report, request.reportName, outcome);
    NoteNotKept(claims.map, request.mapName, outcome);
    NoteNotKept(claims.suspect, request.suspectName, outcome);
    claims.output.Release();
    claims.report.Release();
    claims.map.Release();
    claims.suspect.Release();
}

}  // namespace tolvane::run
