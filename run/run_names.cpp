#include "run/run_names.h"

#include <cctype>
#include <string_view>

#include "adif/adif_writer.h"
#include "platform/platform.h"
#include "run/log_map_svg.h"
#include "run/report_rows.h"

namespace tolvane::run {
namespace {

constexpr const char* kCarveSetsNothingApart =
    "A carve sets no suspect lines apart: it leaves the lines that are no QSOs out.";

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
    if (request.carve && !request.suspectName.empty()) {
        frontEnd.ShowErrorMessage(kCarveSetsNothingApart);
        return false;
    }
    return true;
}

constexpr const char* kReportRefusal = "The report file must not be the source file or the output file!";
constexpr const char* kMapRefusal = "The map file must not be the source file, the output file or the report file!";
constexpr const char* kSuspectRefusal =
    "The file of suspect lines must not be the source file, the output file, the report file or the map file!";

// The report, the map and the file of suspect lines are none of the run's
// other files; a refusal is told to the front end.
bool OtherNamesAccepted(const RunRequest& request, RunFrontEnd& frontEnd) {
    const char* refusal = ReportNameRefusal(request);
    if (refusal == nullptr) refusal = MapNameRefusal(request);
    if (refusal == nullptr) refusal = SuspectNameRefusal(request);
    if (refusal != nullptr) frontEnd.ShowErrorMessage(refusal);
    return refusal == nullptr;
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

}  // namespace

const char* ReportNameRefusal(const RunRequest& request) {
    if (request.reportName.empty()) return nullptr;
    const bool another = platform::SameFile(request.reportName, request.sourceName) ||
                         platform::SameFile(request.reportName, request.outputName);
    return another ? kReportRefusal : nullptr;
}

const char* MapNameRefusal(const RunRequest& request) {
    if (request.mapName.empty()) return nullptr;
    const bool another = platform::SameFile(request.mapName, request.sourceName) ||
                         platform::SameFile(request.mapName, request.outputName) ||
                         (!request.reportName.empty() && platform::SameFile(request.mapName, request.reportName));
    return another ? kMapRefusal : nullptr;
}

const char* SuspectNameRefusal(const RunRequest& request) {
    if (request.suspectName.empty()) return nullptr;
    const auto another = [&request](const std::string& name) {
        return !name.empty() && platform::SameFile(request.suspectName, name);
    };
    const bool refused = another(request.sourceName) || another(request.outputName) || another(request.reportName) ||
                         another(request.mapName);
    return refused ? kSuspectRefusal : nullptr;
}

bool NamesPassTheirChecks(const RunRequest& request, RunFrontEnd& frontEnd) {
    if (!NamesAccepted(request, frontEnd) || !OtherNamesAccepted(request, frontEnd)) return false;
    RefuseWhatIsNoFile(request.sourceName, request.carve);
    CheckWrittenName(request.outputName, kAdifFile, frontEnd);
    if (!request.reportName.empty()) CheckWrittenName(request.reportName, kReportFile, frontEnd);
    if (!request.mapName.empty()) CheckWrittenName(request.mapName, kMapFile, frontEnd);
    if (!request.suspectName.empty()) CheckWrittenName(request.suspectName, kAdifFile, frontEnd);
    return true;
}

std::string DeriveOutputName(const std::string& sourceName) {
    const std::size_t nameStart = sourceName.size() - platform::FileNameOf(sourceName).size();
    const std::size_t dot = sourceName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot >= nameStart;
    return (hasExtension ? sourceName.substr(0, dot) : sourceName) + ".adi";
}

std::string DeriveSuspectName(const std::string& outputName) {
    // As the window makes the report's and the map's names beside it: a dot
    // that begins the file name (".adi") starts no extension.
    const std::size_t nameStart = outputName.size() - platform::FileNameOf(outputName).size();
    const std::size_t dot = outputName.find_last_of('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return (hasExtension ? outputName.substr(0, dot) : outputName) + "-suspect.adi";
}

}  // namespace tolvane::run
