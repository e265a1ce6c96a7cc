#include "app/recovery_run.h"

#include <memory>

#include "adif/adif_writer.h"
#include "app/salvage_report.h"
#include "convert/decimal_symbol_vote.h"
#include "convert/field_chain.h"
#include "platform/platform.h"

namespace tolvane::app {
namespace {

constexpr std::int64_t kProgressUnit = 128;

// The source file as the scanner reads it.
class FileBlockSource final : public isd::BlockSource {
public:
    explicit FileBlockSource(platform::SourceFile& file) : file_(file) {}
    int ReadBlock(std::uint8_t* buffer, int max) override { return file_.Read(buffer, max); }

private:
    platform::SourceFile& file_;
};

// The bar counts the bytes read so far in units of 128 bytes, so it is full
// exactly when the whole file has been read.
class BarProgress final : public isd::ScanProgress {
public:
    explicit BarProgress(RunFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    void BytesScanned(std::int64_t total) override { frontEnd_.SetProgressPosition(total / kProgressUnit); }

private:
    RunFrontEnd& frontEnd_;
};

// Steps 1 and 2, and the names that must not denote one file: writing the
// output or the report would empty the source, or one would empty the other.
bool NamesAccepted(const RunRequest& request, RunFrontEnd& frontEnd) {
    if (request.sourceName.empty()) {
        frontEnd.ShowErrorMessage("No source file set!");
        return false;
    }
    if (request.outputName.empty()) {
        frontEnd.ShowErrorMessage("No output file set!");
        return false;
    }
    if (platform::SameFile(request.sourceName, request.outputName)) {
        frontEnd.ShowErrorMessage("The output file must not be the source file!");
        return false;
    }
    return true;
}

bool ReportIsSourceOrOutput(const RunRequest& request) {
    return platform::SameFile(request.reportName, request.sourceName) ||
           platform::SameFile(request.reportName, request.outputName);
}

// Creates the report file before anything else is touched. A name that
// turns out to denote the source or the output only once it exists (two
// spellings of one new file) is removed again and refused.
bool CreateReport(const RunRequest& request, platform::WrittenFile& report, RunFrontEnd& frontEnd) {
    constexpr const char* kRefusal = "The report file must not be the source file or the output file!";
    if (ReportIsSourceOrOutput(request)) {
        frontEnd.ShowErrorMessage(kRefusal);
        return false;
    }
    report.Create(request.reportName);
    if (ReportIsSourceOrOutput(request)) {
        report.Close();
        platform::RemoveCreatedFile(request.reportName);
        frontEnd.ShowErrorMessage(kRefusal);
        return false;
    }
    return true;
}

// The named symbol; else the one most of the log's leading date texts read
// with; else, when they do not tell, the regional one. Reads the source from
// its start with the run's scanner state, which the caller clears after.
DecimalSymbolChoice ChooseDecimalSymbol(const RunRequest& request, platform::SourceFile& source,
                                        isd::ScanState& state) {
    if (request.namedDecimalSymbol) return {*request.namedDecimalSymbol, SymbolSource::Named};
    convert::DecimalSymbolVote vote;
    FileBlockSource blocks(source);
    convert::VoteOverLogStart(blocks, state, vote);
    const bool told = vote.PointVotes() != vote.CommaVotes();
    return {vote.Winner(request.regionalDecimalSymbol), told ? SymbolSource::FromLog : SymbolSource::Regional,
            vote.PointVotes(), vote.CommaVotes()};
}

}  // namespace

std::string CompletionText(std::int32_t qsoCount) {
    return std::to_string(qsoCount) + " QSOs were recovered and saved in the ADIF file.";
}

std::string ShownErrorText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
    return text;
}

std::string DeriveOutputName(const std::string& sourceName) {
    std::size_t nameStart = sourceName.size();
    while (nameStart > 0 && !platform::IsPathSeparator(sourceName[nameStart - 1])) --nameStart;
    const std::size_t dot = sourceName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? sourceName.substr(0, dot) : sourceName) + ".adi";
}

RunOutcome RecoveryRun(const RunRequest& request, RunFrontEnd& frontEnd) {
    RunOutcome outcome;
    if (!NamesAccepted(request, frontEnd)) return outcome;
    // Only a file is a log. A folder, a pipe or a device is refused before
    // anything is touched: a pipe would block, a device never end.
    if (platform::KindOf(request.sourceName) == platform::EntryKind::Other)
        platform::ThrowAccessDenied(request.sourceName);
    platform::WrittenFile reportFile;
    if (!request.reportName.empty() && !CreateReport(request, reportFile, frontEnd)) return outcome;

    // 3-4. The source is only ever read; it is made writable as the log's
    // owner program expects, without checking the outcome.
    platform::ClearReadOnly(request.sourceName);

    // 5. Size the source for the progress bar, and learn its decimal symbol.
    auto state = std::make_unique<isd::ScanState>();
    platform::SourceFile sourceFile;
    sourceFile.Open(request.sourceName);
    frontEnd.SetProgressMaximum(sourceFile.Size() / kProgressUnit);
    outcome.decimalSymbol = ChooseDecimalSymbol(request, sourceFile, *state);
    sourceFile.Close();

    // 6-7. Show the bar; write the header.
    frontEnd.ShowProgress();
    adif::WriteAdifHeader(request.outputName);

    // 8-9. Open the source for the scan; the counters start at zero.
    sourceFile.Open(request.sourceName);
    adif::AdifFileSink outputFile(request.outputName);
    adif::AdifOutput output(outputFile);
    *state = isd::ScanState{};

    // 10. Scan the whole source, writing a report row for every record start
    // when a report was asked for.
    FileBlockSource blocks(sourceFile);
    BarProgress progress(frontEnd);
    convert::FieldChain chain(outcome.decimalSymbol.symbol, output);
    if (reportFile.IsOpen()) {
        SalvageReport report(chain, output, reportFile);
        isd::ScanSource(blocks, *state, report, &progress);
        report.Finish();
    } else {
        isd::ScanSource(blocks, *state, chain, &progress);
    }

    // 11-13. Close the source, hide the bar, report the count.
    sourceFile.Close();
    frontEnd.HideProgress();
    outcome.finished = true;
    outcome.qsoCount = output.qsoCount;
    outcome.counts = state->counts;
    outcome.sourceBytes = state->totalBytesRead;
    frontEnd.ShowCompletion(CompletionText(output.qsoCount));
    return outcome;
}

}  // namespace tolvane::app
