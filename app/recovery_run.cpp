#include "app/recovery_run.h"

#include <memory>
#include <optional>

#include "adif/adif_writer.h"
#include "convert/decimal_symbol_vote.h"
#include "convert/field_chain.h"
#include "isd/piece_blocks.h"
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

// The source as the scanner reads it: a log a block at a time; a disk image
// in large pieces, served in the same blocks.
class SourceBlocks final : public isd::BlockSource {
public:
    SourceBlocks(platform::SourceFile& file, bool inPieces) : file_(file) {
        if (inPieces) pieces_.emplace(file_);
    }
    int ReadBlock(std::uint8_t* buffer, int max) override {
        return pieces_ ? pieces_->ReadBlock(buffer, max) : file_.ReadBlock(buffer, max);
    }

private:
    FileBlockSource file_;
    std::optional<isd::BlocksFromPieces> pieces_;
};

// A reading of the source stops when the user asked the program to stop.
// The reading that learns the decimal symbol shows no progress.
class StopCheck : public isd::ScanProgress {
public:
    void BytesScanned(std::int64_t /*total*/) override {}
    bool StopRequested() override { return platform::StopRequested() != platform::StopRequest::None; }
};

// The scan's bar counts the bytes read so far in units of 128 bytes, so it
// is full exactly when the whole file has been read.
class BarProgress final : public StopCheck {
public:
    explicit BarProgress(RunFrontEnd& frontEnd) : frontEnd_(frontEnd) {}
    void BytesScanned(std::int64_t total) override { frontEnd_.SetProgressPosition(total / kProgressUnit); }

private:
    RunFrontEnd& frontEnd_;
};

// The names that must be set, and those that must not denote one file:
// writing the output or the report would empty the source, or one would
// empty the other.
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

constexpr const char* kReportRefusal = "The report file must not be the source file or the output file!";

bool ReportIsSourceOrOutput(const RunRequest& request) {
    return platform::SameFile(request.reportName, request.sourceName) ||
           platform::SameFile(request.reportName, request.outputName);
}

// What a name that exists but is no file is, in words.
std::string NotAFileText(platform::EntryKind kind) {
    switch (kind) {
    case platform::EntryKind::Folder: return "Is a folder, not a file";
    case platform::EntryKind::Pipe: return "Is a named pipe (FIFO), not a file";
    case platform::EntryKind::Device: return "Is a device, not a file";
    case platform::EntryKind::Missing:
    case platform::EntryKind::RegularFile:
    case platform::EntryKind::Other: break;
    }
    return "Is not a regular file";
}

// A name the run reads or writes is a file or nothing yet: a folder, a pipe
// or a device is refused before anything is touched (a pipe would block, a
// device never end). A missing source is reported by its open.
void RefuseWhatIsNoFile(const std::string& name, bool deviceAllowed = false) {
    const platform::EntryKind kind = platform::KindOf(name);
    if (deviceAllowed && kind == platform::EntryKind::Device) return;  // the open takes a disk, refuses the rest
    if (kind != platform::EntryKind::Missing && kind != platform::EntryKind::RegularFile)
        throw RunError(NotAFileText(kind), name);
}

// A name the run writes is not where the program's own messages go either.
void CheckWrittenName(const std::string& name) {
    RefuseWhatIsNoFile(name);
    if (platform::DenotesStandardStream(name))
        throw RunError("Is where this program's own messages go: its standard input, output or error", name);
}

// The output's claim, then the report's. A name that turns out to denote the
// source or the output only once the output exists (two spellings of one
// new file) is refused. A file created here is removed again when the run
// cannot start, so a refused run leaves nothing behind.
bool TakeClaims(const RunRequest& request, platform::OutputClaim& outputClaim, platform::OutputClaim& reportClaim,
                RunFrontEnd& frontEnd) {
    outputClaim.Take(request.outputName);
    try {
        if (request.reportName.empty()) return true;
        if (ReportIsSourceOrOutput(request)) {
            frontEnd.ShowErrorMessage(kReportRefusal);
        } else {
            reportClaim.Take(request.reportName);
            return true;
        }
    } catch (...) {
        if (outputClaim.CreatedTheFile()) platform::RemoveCreatedFile(request.outputName);
        throw;
    }
    if (outputClaim.CreatedTheFile()) platform::RemoveCreatedFile(request.outputName);
    return false;
}

// The named symbol; else the one most of the log's date texts read with;
// else, when they do not tell, the regional one. Reads the source from its
// start with the run's scanner state, which the caller clears after.
DecimalSymbolChoice ChooseDecimalSymbol(const RunRequest& request, platform::SourceFile& source,
                                        isd::ScanState& state) {
    if (request.namedDecimalSymbol) return {*request.namedDecimalSymbol, SymbolSource::Named};
    convert::DecimalSymbolVote vote;
    SourceBlocks blocks(source, request.carve);
    StopCheck stopCheck;
    convert::VoteOverLogStart(blocks, state, vote, &stopCheck);
    const bool told = vote.PointVotes() != vote.CommaVotes();
    return {vote.Winner(request.regionalDecimalSymbol), told ? SymbolSource::FromLog : SymbolSource::Regional,
            vote.PointVotes(), vote.CommaVotes()};
}

// A carve opens a disk too, where the system allows it.
void OpenSource(const RunRequest& request, platform::SourceFile& file) {
    if (request.carve) file.OpenImage(request.sourceName);
    else file.Open(request.sourceName);
}

// Everything a run settles before its scan: the names checked, the source
// sized and its decimal symbol learnt, the outputs claimed. False when the
// run was refused with a message.
bool PrepareRun(const RunRequest& request, RunFrontEnd& frontEnd, isd::ScanState& state, RunOutcome& outcome,
                platform::OutputClaim& outputClaim, platform::OutputClaim& reportClaim) {
    if (!NamesAccepted(request, frontEnd)) return false;
    RefuseWhatIsNoFile(request.sourceName, request.carve);
    CheckWrittenName(request.outputName);
    if (!request.reportName.empty()) CheckWrittenName(request.reportName);

    platform::SourceFile sourceFile;
    OpenSource(request, sourceFile);
    outcome.sourceSizeAtStart = sourceFile.Size();
    if (!TakeClaims(request, outputClaim, reportClaim, frontEnd)) return false;
    frontEnd.SetProgressMaximum(outcome.sourceSizeAtStart / kProgressUnit);
    outcome.decimalSymbol = ChooseDecimalSymbol(request, sourceFile, state);
    sourceFile.Close();
    return true;
}

// The scan: the header, then every record of the source, with a report row
// for each when a report was asked for.
void ScanIntoOutputs(const RunRequest& request, RunFrontEnd& frontEnd, isd::ScanState& state, RunOutcome& outcome) {
    adif::WriteAdifHeader(request.outputName);
    platform::WrittenFile reportFile;
    if (!request.reportName.empty()) reportFile.Create(request.reportName);

    platform::SourceFile sourceFile;
    OpenSource(request, sourceFile);
    adif::AdifFileSink outputFile(request.outputName);
    std::optional<CarveLines> carve;  // between the chain and the file in a carve
    if (request.carve) carve.emplace(outputFile);
    adif::AdifOutput output(carve ? static_cast<adif::LineSink&>(*carve) : outputFile);
    SourceBlocks blocks(sourceFile, request.carve);
    BarProgress progress(frontEnd);
    convert::FieldChain chain(outcome.decimalSymbol.symbol, output);
    if (reportFile.IsOpen()) {
        SalvageReport report(chain, output, reportFile);
        if (carve) report.FollowCarve(*carve);
        isd::ScanSource(blocks, state, report, &progress);
        outcome.report = report.Finish();
    } else {
        isd::ScanSource(blocks, state, chain, &progress);
    }
    sourceFile.Close();

    outcome.qsoCount = output.qsoCount;
    if (carve) {
        outcome.carve = carve->Counts();
        outcome.qsoCount = outcome.carve.written;
    }
    outcome.counts = state.counts;
    outcome.sourceBytes = state.totalBytesRead;
    outcome.droppedReadableWithOtherSymbol = chain.DroppedReadableWithOtherSymbol();
    outcome.stopRequest = platform::StopRequested();
    outcome.sourceShrank =
        outcome.stopRequest == platform::StopRequest::None && outcome.sourceBytes < outcome.sourceSizeAtStart;
}

}  // namespace

std::string CompletionText(std::int64_t qsoCount) {
    return std::to_string(qsoCount) + " QSOs were recovered and saved in the ADIF file.";
}

std::string CompletionText(const RunOutcome& outcome) {
    std::string text = CompletionText(outcome.qsoCount);
    if (outcome.sourceShrank) text += std::string(" ") + kSourceShrankText;
    return text;
}

std::optional<char> SymbolThatWouldSaveMore(const RunOutcome& outcome) {
    const std::int64_t saved = outcome.droppedReadableWithOtherSymbol;
    if (saved < 10 || saved * 20 < outcome.qsoCount) return std::nullopt;
    return outcome.decimalSymbol.symbol == ',' ? '.' : ',';
}

std::string ShownErrorText(const std::string& text) {
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
    return text;
}

std::string ErrorLineWithFile(const std::exception& error) {
    std::string text = ShownErrorText(error.what());
    if (const auto* runError = dynamic_cast<const RunError*>(&error)) {
        if (!runError->Path().empty()) text = runError->Path() + ": " + text;
        if (runError->FileInUse()) text += " The file is in use by another program.";
    }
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
    auto state = std::make_unique<isd::ScanState>();
    platform::OutputClaim outputClaim;
    platform::OutputClaim reportClaim;
    if (!PrepareRun(request, frontEnd, *state, outcome, outputClaim, reportClaim)) return outcome;

    frontEnd.ShowProgress();
    *state = isd::ScanState{};
    ScanIntoOutputs(request, frontEnd, *state, outcome);
    // Each line reached the system as it was written; before the run says it
    // is done, the whole file reaches the device, once.
    outputClaim.SyncToDevice();
    outputClaim.Release();
    reportClaim.Release();

    frontEnd.HideProgress();
    outcome.finished = true;
    if (outcome.stopRequest == platform::StopRequest::None) frontEnd.ShowCompletion(CompletionText(outcome));
    return outcome;
}

}  // namespace tolvane::app
