#include "run/recovery_run.h"

#include <array>
#include <cctype>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "adif/adif_writer.h"
#include "convert/decimal_symbol_vote.h"
#include "convert/field_chain.h"
#include "isd/piece_blocks.h"
#include "platform/platform.h"
#include "run/run_summary.h"

namespace tolvane::run {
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
    case platform::EntryKind::DanglingLink: return "Is a symbolic link that leads to no file";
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

// What an output must hold to be replaced, and how a refusal names it.
struct WrittenKind {
    const char* what;  // "an ADIF file"
    bool (*mayReplace)(std::string_view start);
};

// Nothing to lose: no byte, or blanks only.
bool HoldsNothing(std::string_view start) { return start.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos; }

bool StartsWithAngleOrHoldsEndOfHeader(std::string_view start) {
    const std::size_t first = start.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string_view::npos || start[first] == '<') return true;
    constexpr std::string_view kEndOfHeader = "<eoh>";
    for (std::size_t at = start.find('<'); at != std::string_view::npos; at = start.find('<', at + 1)) {
        if (start.size() - at < kEndOfHeader.size()) break;
        bool same = true;
        for (std::size_t i = 1; i < kEndOfHeader.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(start[at + i])) == kEndOfHeader[i];
        if (same) return true;
    }
    return false;
}

bool StartsWithReportHeader(std::string_view start) {
    return HoldsNothing(start) || start.substr(0, kReportHeader.size()) == kReportHeader;
}

constexpr WrittenKind kAdifFile{"an ADIF file", StartsWithAngleOrHoldsEndOfHeader};
constexpr WrittenKind kReportFile{"a salvage report", StartsWithReportHeader};

// How much of an existing output is looked at to tell an ADIF file.
constexpr std::size_t kLookedAtBytes = std::size_t{64} * 1024;

bool NamedAsLog(const std::string& name) {
    constexpr std::string_view kLogExtension = ".isd";
    if (name.size() < kLogExtension.size()) return false;
    const std::string_view end = std::string_view(name).substr(name.size() - kLogExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kLogExtension[i]) return false;
    return true;
}

// A name the run writes is not where the program's own messages go, and
// what it replaces is of its own kind: a log named in the output's place
// (the two names swapped), a document, anything else is left as it is.
void CheckWrittenName(const std::string& name, const WrittenKind& kind) {
    RefuseWhatIsNoFile(name);
    if (platform::DenotesStandardStream(name))
        throw RunError("Is where this program's own messages go: its standard input, output or error", name);
    const bool exists = platform::KindOf(name) == platform::EntryKind::RegularFile;
    if (NamedAsLog(name) && !exists)
        throw RunError(name + " is the name of an ISD log, not of " + kind.what + "; nothing was written");
    if (exists && (NamedAsLog(name) || !kind.mayReplace(platform::ReadFileStart(name, kLookedAtBytes))))
        throw RunError(name + " exists and is not " + kind.what + "; it was left as it is");
}

// The output's claim, then the report's. A name that turns out to denote the
// source or the output only once the output exists (two spellings of one
// new file) is refused. A claim let go before its file was put in place
// removes what it made, so a refused run leaves nothing behind.
bool TakeClaims(const RunRequest& request, platform::OutputClaim& outputClaim, platform::OutputClaim& reportClaim,
                RunFrontEnd& frontEnd) {
    outputClaim.Take(request.outputName);
    if (request.reportName.empty()) return true;
    if (ReportIsSourceOrOutput(request)) {
        frontEnd.ShowErrorMessage(kReportRefusal);
        return false;
    }
    reportClaim.Take(request.reportName);
    return true;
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
    if (!request.reportName.empty() && ReportIsSourceOrOutput(request)) {
        frontEnd.ShowErrorMessage(kReportRefusal);
        return false;
    }
    RefuseWhatIsNoFile(request.sourceName, request.carve);
    CheckWrittenName(request.outputName, kAdifFile);
    if (!request.reportName.empty()) CheckWrittenName(request.reportName, kReportFile);

    platform::SourceFile sourceFile;
    OpenSource(request, sourceFile);
    outcome.sourceSizeAtStart = sourceFile.Size();
    if (!TakeClaims(request, outputClaim, reportClaim, frontEnd)) return false;
    frontEnd.SetProgressMaximum(outcome.sourceSizeAtStart / kProgressUnit);
    outcome.decimalSymbol = ChooseDecimalSymbol(request, sourceFile, state);
    sourceFile.Close();
    return true;
}

// The ADIF file's lines: the header and the first line go to the new file
// beside the output, which then takes the output's name (and the report
// its own), so an existing output is replaced only by one that holds a QSO,
// or at the end of a run without error. Every later line is appended by
// name: open, write, close (the name in the system's form made once).
class PlacingLineSink final : public adif::LineSink {
public:
    PlacingLineSink(const std::string& outputName, platform::OutputClaim& claim)
        : outputName_(outputName), claim_(claim) {}

    void PlaceAlongside(SalvageReport* report) { report_ = report; }

    void WriteLine(const char* bytes, std::size_t size) override {
        if (claim_.InPlace()) {
            platform::AppendAndClose(outputName_, bytes, size);
            return;
        }
        claim_.Write(bytes, size);
        PutInPlace();
    }

    void PutInPlace() {
        claim_.PutInPlace();
        if (report_ != nullptr) report_->PutInPlace();
    }

private:
    platform::SystemName outputName_;
    platform::OutputClaim& claim_;
    SalvageReport* report_ = nullptr;
};

// The failure of a run whose report had stopped before: both are told.
[[noreturn]] void ThrowWithReportStop(const RunError& error, const RunRequest& request, const ReportStop& stop) {
    throw RunError(std::string(error.what()) + ". " +
                       ReportStopText(request.reportName, stop),  // the front end adds the full stop
                   error.Path(), error.FileInUse());
}

// Scans the source into the output (and the report), and puts them in place
// unless the run was stopped before its first line.
void ScanWithSink(const RunRequest& request, RunFrontEnd& frontEnd, isd::ScanState& state, RunOutcome& outcome,
                  PlacingLineSink& sink, platform::OutputClaim& reportClaim) {
    platform::SourceFile sourceFile;
    OpenSource(request, sourceFile);
    std::optional<CarveLines> carve;  // between the chain and the output in a carve
    if (request.carve) carve.emplace(sink);
    adif::AdifOutput output(carve ? static_cast<adif::LineSink&>(*carve) : sink);
    SourceBlocks blocks(sourceFile, request.carve);
    BarProgress progress(frontEnd);
    convert::FieldChain chain(outcome.decimalSymbol.symbol, output);
    // A stopped scan did not reach the log's end: no stretch is closed there,
    // and nothing takes the place of an existing output.
    const auto stopped = [] { return platform::StopRequested() != platform::StopRequest::None; };
    const auto scan = [&](isd::RecordDecoder& decoder) {
        if (!carve) return isd::ScanSource(blocks, state, decoder, &progress);
        CarveRecordEnds ends(decoder, *carve);
        isd::ScanSource(blocks, state, ends, &progress);
    };
    if (!request.reportName.empty()) {
        SalvageReport report(chain, output, reportClaim, &outcome.lost);
        if (carve) report.FollowCarve(*carve);
        sink.PlaceAlongside(&report);
        try {
            scan(report);
            sourceFile.Close();
            if (!stopped()) {
                report.LogEnd(state.totalBytesRead);
                sink.PutInPlace();
            }
        } catch (const RunError& error) {
            if (report.Stopped()) ThrowWithReportStop(error, request, report.Stop());
            throw;
        }
        sink.PlaceAlongside(nullptr);
        outcome.report = report.Finish();
    } else {
        StretchNoting noting(chain, output, outcome.lost, request.nameAdifLines);
        scan(noting);
        sourceFile.Close();
        if (!stopped()) {
            noting.LogEnd(state.totalBytesRead);
            sink.PutInPlace();
        }
    }
    outcome.qsoCount = output.qsoCount;
    outcome.readWithOtherSymbol = chain.ReadWithOtherSymbol();
    if (carve) {
        outcome.carve = carve->Counts();
        outcome.qsoCount = outcome.carve.written;
    }
}

// The scan: the header, then every record of the source, with a report row
// for each when a report was asked for.
void ScanIntoOutputs(const RunRequest& request, RunFrontEnd& frontEnd, isd::ScanState& state, RunOutcome& outcome,
                     platform::OutputClaim& outputClaim, platform::OutputClaim& reportClaim) {
    const std::string header = adif::HeaderText();
    outputClaim.Write(header.data(), header.size());
    PlacingLineSink sink(request.outputName, outputClaim);
    ScanWithSink(request, frontEnd, state, outcome, sink, reportClaim);

    outcome.outputWritten = outputClaim.InPlace();
    outcome.counts = state.counts;
    outcome.sourceBytes = state.totalBytesRead;
    outcome.stopRequest = platform::StopRequested();
    outcome.sourceShrank =
        outcome.stopRequest == platform::StopRequest::None && outcome.sourceBytes < outcome.sourceSizeAtStart;
}

RunOutcome RunRecovery(const RunRequest& request, RunFrontEnd& frontEnd) {
    RunOutcome outcome;
    outcome.carved = request.carve;
    auto state = std::make_unique<isd::ScanState>();
    platform::OutputClaim outputClaim;
    platform::OutputClaim reportClaim;
    if (!PrepareRun(request, frontEnd, *state, outcome, outputClaim, reportClaim)) return outcome;
    // A stop while the symbol was learnt: the claims let go remove what they
    // made, and an existing output and report stay as they were.
    outcome.stopRequest = platform::StopRequested();
    if (outcome.stopRequest != platform::StopRequest::None) {
        outcome.finished = true;
        return outcome;
    }

    frontEnd.ShowProgress();
    *state = isd::ScanState{};
    ScanIntoOutputs(request, frontEnd, *state, outcome, outputClaim, reportClaim);
    // Each line reached the system as it was written; before the run says it
    // is done, the whole file reaches the device, once.
    if (outputClaim.InPlace()) outputClaim.SyncToDevice();
    outputClaim.Release();
    reportClaim.Release();

    frontEnd.HideProgress();
    outcome.finished = true;
    if (outcome.stopRequest == platform::StopRequest::None) frontEnd.ShowCompletion(CompletionText(outcome));
    return outcome;
}

}  // namespace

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
    try {
        return RunRecovery(request, frontEnd);
    } catch (const std::bad_alloc&) {
        // Every file of the run is closed, and what was not put in place
        // removed, by now: the reason in words, not the library's type name.
        throw RunError("Out of memory");
    }
}

}  // namespace tolvane::run
