#include "run/run_scan.h"

#include <memory>
#include <optional>
#include <string>

#include "adif/adif_writer.h"
#include "convert/field_chain.h"
#include "convert/strict_line.h"
#include "platform/platform.h"
#include "run/carve_lines.h"
#include "run/lost_stretches.h"
#include "run/run_source.h"
#include "run/run_summary.h"
#include "run/salvage_report.h"

namespace tolvane::run {
namespace {

// The sinks a line passes between the chain and the file: a carve's filter
// or the suspect check, on the lines as the chain made them, then the strict
// form's, which makes each line strict on its way. Suspect lines set apart
// (`apartFile`) pass a strict form of their own, counted with the other's.
class LinePath {
public:
    LinePath(const RunRequest& request, adif::LineSink& file, adif::LineSink* apartFile, convert::CodePage codePage) {
        if (request.form == AdifForm::Strict) strict_.emplace(file, codePage);
        if (request.form == AdifForm::Strict && apartFile != nullptr) apartStrict_.emplace(*apartFile, codePage);
        adif::LineSink& written = strict_ ? static_cast<adif::LineSink&>(*strict_) : file;
        if (request.carve) carve_.emplace(written);
        else suspect_.emplace(written);
        if (carve_ && strict_) carve_->FollowStrict(*strict_);
        if (suspect_ && apartFile != nullptr) {
            suspect_->SetApart(apartStrict_ ? static_cast<adif::LineSink&>(*apartStrict_) : *apartFile);
            apartName_ = platform::FileNameOf(request.suspectName);
        }
    }
    LinePath(const LinePath&) = delete;
    LinePath& operator=(const LinePath&) = delete;

    adif::LineSink& Entry() { return carve_ ? static_cast<adif::LineSink&>(*carve_) : *suspect_; }

    // QSO lines written so far, to the output and to the file of suspect
    // lines set apart: a carve's own count leaves out its copies and its
    // rejected lines.
    std::int64_t LinesWritten(const adif::AdifOutput& output) const {
        return carve_ ? carve_->Counts().written : output.qsoCount;
    }

    void Follow(SalvageReport& report) const {
        if (carve_) report.FollowCarve(*carve_);
        if (strict_) report.FollowStrict(*strict_, apartStrict_ ? &*apartStrict_ : nullptr);
        if (suspect_) report.FollowSuspects(*suspect_, apartName_);
    }
    void Follow(StretchNoting& noting) const {
        if (carve_) noting.FollowCarve(*carve_);
        if (suspect_) noting.FollowSuspects(*suspect_);
    }
    // The lines are the chain's: the carve and the suspect check take what
    // it noted of each.
    void Follow(const convert::FieldChain& chain) {
        if (carve_) carve_->FollowChain(chain);
        if (suspect_) suspect_->FollowChain(chain);
    }

    // Every record of the source to `decoder`; in a carve, each record's end
    // is told to the carve first.
    void Scan(isd::BlockSource& blocks, isd::ScanState& state, isd::RecordDecoder& decoder,
              isd::ScanProgress& progress) {
        if (!carve_) return isd::ScanSource(blocks, state, decoder, &progress);
        CarveRecordEnds ends(decoder, *carve_);
        isd::ScanSource(blocks, state, ends, &progress);
    }

    void CountInto(RunOutcome& outcome, const adif::AdifOutput& output) const {
        // The output's own: suspect lines set apart are in their file.
        outcome.qsoCount = LinesWritten(output) - (suspect_ && suspect_->SetsApart() ? suspect_->Counts().Lines() : 0);
        if (strict_) outcome.strict = strict_->Counts();
        if (apartStrict_) outcome.strict.Add(apartStrict_->Counts());
        if (carve_) outcome.carve = carve_->Counts();
        else outcome.suspect = suspect_->Counts();
        outcome.suspectSetApart = suspect_ && suspect_->SetsApart();
    }

private:
    std::optional<convert::StrictLineSink> strict_;
    std::optional<convert::StrictLineSink> apartStrict_;
    std::string apartName_;  // the file the suspect lines are set apart in, without its folder
    std::optional<CarveLines> carve_;
    std::optional<SuspectLines> suspect_;
};

// The scan's bar counts the bytes read so far in units of
// RunFrontEnd::kProgressUnit, so it is full exactly when the whole file has
// been read; the QSO lines written so far go with it.
class BarProgress final : public StopCheck {
public:
    BarProgress(RunFrontEnd& frontEnd, const LinePath& path, const adif::AdifOutput& output)
        : frontEnd_(frontEnd), path_(path), output_(output) {}
    void BytesScanned(std::int64_t total) override {
        frontEnd_.SetQsosFound(path_.LinesWritten(output_));
        frontEnd_.SetProgressPosition(total / RunFrontEnd::kProgressUnit);
    }

private:
    RunFrontEnd& frontEnd_;
    const LinePath& path_;
    const adif::AdifOutput& output_;
};

// What a scan works with, each part made from the ones before it.
struct Scan {
    const RunRequest& request;
    RunOutcome& outcome;
    PlacingLineSink& sink;
    LinePath& path;
    const adif::AdifOutput& output;
    convert::FieldChain& chain;
    platform::SourceFile& source;
    isd::BlockSource& blocks;
    isd::ScanState& state;
    BarProgress& progress;
};

// A stopped scan did not reach the log's end: no stretch is closed there,
// and nothing takes the place of an existing output. The request is read
// once, where it decides: one that comes later finds the run complete, and
// it is told as complete.
bool StopAsked(RunOutcome& outcome) {
    outcome.stopRequest = platform::StopRequested();
    return outcome.stopRequest != platform::StopRequest::None;
}

// Every record through `decoder` (the report or the stretch noting); then,
// unless the user stopped the scan, the log's end is noted and the outputs
// take their names.
template <class Decoder>
void ScanThrough(Scan& scan, Decoder& decoder) {
    scan.path.Scan(scan.blocks, scan.state, decoder, scan.progress);
    scan.source.Close();
    if (StopAsked(scan.outcome)) return;
    decoder.LogEnd(scan.state.totalBytesRead);
    scan.sink.Place();
}

// The failure of a run whose report had stopped before: both are told.
[[noreturn]] void ThrowWithReportStop(const RunError& error, const RunRequest& request, const ReportStop& stop) {
    throw RunError(std::string(error.what()) + ". " +
                       ReportStopText(request.reportName, stop),  // the front end adds the full stop
                   error.Path(), error.FileInUse());
}

void ScanWithReport(Scan& scan, platform::OutputClaim& reportClaim) {
    SalvageReport report(scan.chain, scan.output, reportClaim, scan.outcome.lost);
    scan.path.Follow(report);
    scan.sink.PlaceAlongside(&report);
    try {
        ScanThrough(scan, report);
    } catch (const RunError& error) {
        if (report.Failed()) ThrowWithReportStop(error, scan.request, report.Stop());
        throw;
    }
    scan.sink.PlaceAlongside(nullptr);
    scan.outcome.report = report.Finish();
}

void ScanWithNoting(Scan& scan) {
    StretchNoting noting(scan.chain, scan.output, scan.outcome.lost, scan.request.nameAdifLines);
    scan.path.Follow(noting);
    ScanThrough(scan, noting);
}

}  // namespace

void ScanIntoOutputs(const RunRequest& request, RunFrontEnd& frontEnd, RunClaims& claims, RunOutcome& outcome) {
    const auto state = std::make_unique<isd::ScanState>();
    PlacingLineSink sink(request.outputName, claims.output);
    std::optional<PlacingLineSink> apartSink;
    if (!request.suspectName.empty()) apartSink.emplace(request.suspectName, claims.suspect).PlaceWith(sink);
    platform::SourceFile source;
    OpenSource(request, source);
    LinePath path(request, sink, apartSink ? &*apartSink : nullptr, outcome.codePage);
    adif::AdifOutput output(path.Entry());
    SourceBlocks blocks(source, request.carve);
    BarProgress progress(frontEnd, path, output);
    convert::FieldChain chain(outcome.decimalSymbol.symbol, output);
    path.Follow(chain);
    Scan scan{request, outcome, sink, path, output, chain, source, blocks, *state, progress};
    if (request.reportName.empty()) ScanWithNoting(scan);
    else ScanWithReport(scan, claims.report);

    path.CountInto(outcome, output);
    outcome.readWithOtherSymbol = chain.ReadWithOtherSymbol();
    outcome.outputWritten = claims.output.Placed();
    outcome.counts = state->counts;
    outcome.sourceBytes = state->totalBytesRead;
    outcome.sourceShrank =
        outcome.stopRequest == platform::StopRequest::None && outcome.sourceBytes < outcome.sourceSizeAtStart;
}

}  // namespace tolvane::run
