#include "run/recovery_run.h"

#include <array>
#include <cctype>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <utility>

#include "adif/adif_writer.h"
#include "convert/decimal_symbol_vote.h"
#include "convert/field_chain.h"
#include "isd/piece_blocks.h"
#include "platform/platform.h"
#include "run/log_map_svg.h"
#include "run/run_summary.h"

namespace tolvane::run {
namespace {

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

// The scan's bar counts the bytes read so far in units of
// RunFrontEnd::kProgressUnit, so it is full exactly when the whole file has
// been read; the QSO lines written so far go with it.
class BarProgress final : public StopCheck {
public:
    BarProgress(RunFrontEnd& frontEnd, std::function<std::int64_t()> linesWritten)
        : frontEnd_(frontEnd), linesWritten_(std::move(linesWritten)) {}
    void BytesScanned(std::int64_t total) override {
        frontEnd_.SetQsosFound(linesWritten_());
        frontEnd_.SetProgressPosition(total / RunFrontEnd::kProgressUnit);
    }

private:
    RunFrontEnd& frontEnd_;
    std::function<std::int64_t()> linesWritten_;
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
constexpr const char* kMapRefusal = "The map file must not be the source file, the output file or the report file!";

bool ReportIsSourceOrOutput(const RunRequest& request) {
    return platform::SameFile(request.reportName, request.sourceName) ||
           platform::SameFile(request.reportName, request.outputName);
}

bool MapIsAnotherFileOfTheRun(const RunRequest& request) {
    return platform::SameFile(request.mapName, request.sourceName) ||
           platform::SameFile(request.mapName, request.outputName) ||
           (!request.reportName.empty() && platform::SameFile(request.mapName, request.reportName));
}

// The report and the map are none of the run's other files; a refusal is
// told to the front end.
bool OtherNamesAccepted(const RunRequest& request, RunFrontEnd& frontEnd) {
    if (!request.reportName.empty() && ReportIsSourceOrOutput(request)) {
        frontEnd.ShowErrorMessage(kReportRefusal);
        return false;
    }
    if (!request.mapName.empty() && MapIsAnotherFileOfTheRun(request)) {
        frontEnd.ShowErrorMessage(kMapRefusal);
        return false;
    }
    return true;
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

// What an output must hold to be replaced without a question, and how a
// refusal names it.
struct WrittenKind {
    const char* what;  // "an ADIF file"
    bool (*writtenByTolvane)(std::string_view start);
};

// How much of an existing output is looked at to tell what it is.
constexpr std::size_t kLookedAtBytes = 4096;

// Nothing to lose: no byte, or blanks only (a whole file of them: one that
// goes on past what was looked at may hold more).
bool HoldsNothing(std::string_view start) {
    return start.size() < kLookedAtBytes && start.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

// The text's first line, ended by CR LF or LF, is `line` (after a UTF-8
// byte-order mark, which an editor may have put in front).
bool FirstLineIs(std::string_view start, std::string_view line) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (start.substr(0, kByteOrderMark.size()) == kByteOrderMark) start.remove_prefix(kByteOrderMark.size());
    if (start.substr(0, line.size()) != line) return false;
    const std::string_view end = start.substr(line.size());
    return end.substr(0, 2) == "\r\n" || end.substr(0, 1) == "\n";
}

// An earlier salvage: every form Tolvane writes begins with the header's line.
bool IsSalvage(std::string_view start) {
    return HoldsNothing(start) || FirstLineIs(start, adif::kSalvageHeaderFirstLine);
}

// The header rows of the report, this version's and every earlier one's.
constexpr std::string_view kReportHeaders[] = {kReportHeader};

bool IsSalvageReport(std::string_view start) {
    if (HoldsNothing(start)) return true;
    for (const std::string_view header : kReportHeaders)
        if (FirstLineIs(start, header)) return true;
    return false;
}

bool IsLogMap(std::string_view start) {
    return HoldsNothing(start) ||
           (start.substr(0, kLogMapStart.size()) == kLogMapStart && start.find(kLogMapTitle) != std::string_view::npos);
}

constexpr WrittenKind kAdifFile{"an ADIF file", IsSalvage};
constexpr WrittenKind kReportFile{"a salvage report", IsSalvageReport};
constexpr WrittenKind kMapFile{"a map of a log", IsLogMap};

bool NamedAsLog(const std::string& name) {
    constexpr std::string_view kLogExtension = ".isd";
    if (name.size() < kLogExtension.size()) return false;
    const std::string_view end = std::string_view(name).substr(name.size() - kLogExtension.size());
    for (std::size_t i = 0; i < end.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(end[i])) != kLogExtension[i]) return false;
    return true;
}

// A name the run writes is not where the program's own messages go, and
// an existing file under it is one Tolvane wrote: a log named in the
// output's place (the two names swapped), another program's export, a
// document, anything else is left as it is unless the user says to replace
// it (a window asks; a batch run does not).
void CheckWrittenName(const std::string& name, const WrittenKind& kind, RunFrontEnd& frontEnd) {
    RefuseWhatIsNoFile(name);
    if (platform::DenotesStandardStream(name))
        throw RunError("Is where this program's own messages go: its standard input, output or error", name);
    const bool exists = platform::KindOf(name) == platform::EntryKind::RegularFile;
    if (NamedAsLog(name))
        throw RunError(name + " is the name of an ISD log, not of " + kind.what +
                       (exists ? "; it was left as it is" : "; nothing was written"));
    if (!exists || kind.writtenByTolvane(platform::ReadFileStart(name, kLookedAtBytes))) return;
    if (frontEnd.AskToReplace(name + " exists and was not written by Tolvane. Replace it?")) return;
    throw RunError(name + " exists and was not written by Tolvane; it was left as it is");
}

// The claims of a run's files, held from its start to its end.
struct RunClaims {
    platform::OutputClaim output;
    platform::OutputClaim report;
    platform::OutputClaim map;
};

// The output's claim, then the report's and the map's, each beginning with
// its mark. A name that turns out to denote another file of the run only
// once the output exists (two spellings of one new file) is refused. A
// claim let go before its file was put in place removes what it made, so a
// refused run leaves nothing behind.
bool TakeClaims(const RunRequest& request, RunClaims& claims, RunFrontEnd& frontEnd) {
    // The mark is the header's first line, the same in both forms and every
    // version, so that a hidden file an earlier version left is known too.
    const std::string header =
        request.form == AdifForm::Strict ? adif::StrictHeaderText(platform::CreationSeconds()) : adif::HeaderText();
    const std::size_t firstLine = header.find('\n') + 1;
    claims.output.Take(request.outputName, std::string_view(header).substr(0, firstLine));
    claims.output.Write(header.data() + firstLine, header.size() - firstLine);
    if (!request.reportName.empty()) {
        if (ReportIsSourceOrOutput(request)) {
            frontEnd.ShowErrorMessage(kReportRefusal);
            return false;
        }
        claims.report.Take(request.reportName, ReportHeaderRow());
    }
    if (request.mapName.empty()) return true;
    if (MapIsAnotherFileOfTheRun(request)) {
        frontEnd.ShowErrorMessage(kMapRefusal);
        return false;
    }
    claims.map.Take(request.mapName, kLogMapStart);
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
                RunClaims& claims) {
    if (!NamesAccepted(request, frontEnd) || !OtherNamesAccepted(request, frontEnd)) return false;
    RefuseWhatIsNoFile(request.sourceName, request.carve);
    CheckWrittenName(request.outputName, kAdifFile, frontEnd);
    if (!request.reportName.empty()) CheckWrittenName(request.reportName, kReportFile, frontEnd);
    if (!request.mapName.empty()) CheckWrittenName(request.mapName, kMapFile, frontEnd);

    platform::SourceFile sourceFile;
    OpenSource(request, sourceFile);
    outcome.sourceSizeAtStart = sourceFile.Size();
    if (!TakeClaims(request, claims, frontEnd)) return false;
    frontEnd.SetProgressMaximum(outcome.sourceSizeAtStart / RunFrontEnd::kProgressUnit);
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
        if (claim_.Placed()) {
            claim_.AppendByName(outputName_, bytes, size);
            return;
        }
        claim_.Write(bytes, size);
        Place();
    }

    void Place() {
        claim_.Place();
        if (report_ != nullptr) report_->Place();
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
    // In the strict form, each line is made strict on its way to the file.
    std::optional<convert::StrictLineSink> strict;
    if (request.form == AdifForm::Strict) strict.emplace(sink, outcome.codePage);
    adif::LineSink& written = strict ? static_cast<adif::LineSink&>(*strict) : sink;
    std::optional<CarveLines> carve;      // between the chain and the output in a carve
    std::optional<SuspectLines> suspect;  // there in a normal run, on the lines as the chain made them
    if (request.carve) carve.emplace(written);
    else suspect.emplace(written);
    if (carve && strict) carve->FollowStrict(*strict);
    adif::AdifOutput output(carve ? static_cast<adif::LineSink&>(*carve) : *suspect);
    SourceBlocks blocks(sourceFile, request.carve);
    BarProgress progress(frontEnd, [&] { return carve ? carve->Counts().written : output.qsoCount; });
    convert::FieldChain chain(outcome.decimalSymbol.symbol, output);
    // A stopped scan did not reach the log's end: no stretch is closed there,
    // and nothing takes the place of an existing output. The request is read
    // once, where it decides: one that comes later finds the run complete,
    // and it is told as complete.
    const auto stopAsked = [&outcome] {
        outcome.stopRequest = platform::StopRequested();
        return outcome.stopRequest != platform::StopRequest::None;
    };
    const auto scan = [&](isd::RecordDecoder& decoder) {
        if (!carve) return isd::ScanSource(blocks, state, decoder, &progress);
        CarveRecordEnds ends(decoder, *carve);
        isd::ScanSource(blocks, state, ends, &progress);
    };
    if (!request.reportName.empty()) {
        SalvageReport report(chain, output, reportClaim, &outcome.lost);
        if (carve) report.FollowCarve(*carve);
        if (strict) report.FollowStrict(*strict);
        if (suspect) report.FollowSuspects(*suspect);
        sink.PlaceAlongside(&report);
        try {
            scan(report);
            sourceFile.Close();
            if (!stopAsked()) {
                report.LogEnd(state.totalBytesRead);
                sink.Place();
            }
        } catch (const RunError& error) {
            if (report.Failed()) ThrowWithReportStop(error, request, report.Stop());
            throw;
        }
        sink.PlaceAlongside(nullptr);
        outcome.report = report.Finish();
    } else {
        StretchNoting noting(chain, output, outcome.lost, request.nameAdifLines);
        if (carve) noting.FollowCarve(*carve);
        scan(noting);
        sourceFile.Close();
        if (!stopAsked()) {
            noting.LogEnd(state.totalBytesRead);
            sink.Place();
        }
    }
    outcome.qsoCount = output.qsoCount;
    outcome.readWithOtherSymbol = chain.ReadWithOtherSymbol();
    if (strict) outcome.strict = strict->Counts();
    if (carve) {
        outcome.carve = carve->Counts();
        outcome.qsoCount = outcome.carve.written;
    } else {
        outcome.suspect = suspect->Counts();
    }
}

// The scan: the header (written with the claim), then every record of the
// source, with a report row for each when a report was asked for.
void ScanIntoOutputs(const RunRequest& request, RunFrontEnd& frontEnd, isd::ScanState& state, RunOutcome& outcome,
                     RunClaims& claims) {
    PlacingLineSink sink(request.outputName, claims.output);
    ScanWithSink(request, frontEnd, state, outcome, sink, claims.report);

    outcome.outputWritten = claims.output.Placed();
    outcome.counts = state.counts;
    outcome.sourceBytes = state.totalBytesRead;
    outcome.sourceShrank =
        outcome.stopRequest == platform::StopRequest::None && outcome.sourceBytes < outcome.sourceSizeAtStart;
}

// The map, drawn once the log has been read, takes its name as the ADIF
// file and the report did. A failure is told with what the run did write.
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

// What the new file under `name` could not be given of the one it replaced.
void NoteNotKept(const platform::OutputClaim& claim, const std::string& name, RunOutcome& outcome) {
    if (!claim.Placed() || claim.NotKept().empty()) return;
    std::string what;
    for (const std::string& phrase : claim.NotKept()) what += (what.empty() ? "" : ", ") + phrase;
    outcome.notKept.push_back(name + ": " + what + " could not be kept from the file it replaced");
}

RunOutcome RunRecovery(const RunRequest& request, RunFrontEnd& frontEnd) {
    RunOutcome outcome;
    outcome.carved = request.carve;
    outcome.form = request.form;
    outcome.codePage = request.codePage
                           ? *request.codePage
                           : convert::CodePageOfNumber(platform::AnsiCodePage()).value_or(convert::kDefaultCodePage);
    auto state = std::make_unique<isd::ScanState>();
    RunClaims claims;
    if (!PrepareRun(request, frontEnd, *state, outcome, claims)) return outcome;
    // A stop while the symbol was learnt: the claims let go remove what they
    // made, and an existing output and report stay as they were.
    outcome.stopRequest = platform::StopRequested();
    if (outcome.stopRequest != platform::StopRequest::None) {
        outcome.finished = true;
        return outcome;
    }

    frontEnd.ShowProgress();
    *state = isd::ScanState{};
    ScanIntoOutputs(request, frontEnd, *state, outcome, claims);
    // Each line reached the system as it was written; before the run says it
    // is done, the whole file reaches the device, once.
    if (claims.output.Placed()) claims.output.SyncToDevice();
    if (!request.mapName.empty() && outcome.stopRequest == platform::StopRequest::None)
        WriteMap(request, outcome, claims.map);
    NoteNotKept(claims.output, request.outputName, outcome);
    NoteNotKept(claims.report, request.reportName, outcome);
    NoteNotKept(claims.map, request.mapName, outcome);
    claims.output.Release();
    claims.report.Release();
    claims.map.Release();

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

std::string ErrorBoxText(const std::exception& error) {
    std::string text = ShownErrorText(error.what());
    if (const auto* runError = dynamic_cast<const RunError*>(&error)) {
        if (runError->FileInUse()) text += " The file is in use by another program.";
        if (!runError->Path().empty()) text += "\n" + runError->Path();
    }
    return text;
}

std::string DeriveOutputName(const std::string& sourceName) {
    const std::size_t nameStart = sourceName.size() - platform::FileNameOf(sourceName).size();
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
