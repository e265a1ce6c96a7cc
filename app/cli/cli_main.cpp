// tolvane-cli: the recovery run from the command line, for batch use.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "convert/code_page.h"
#include "platform/command_line.h"
#include "platform/platform.h"
#include "run/plain_numbers.h"
#include "run/recovery_run.h"
#include "run/run_summary.h"
#include "tolvane_version.h"

namespace {

using tolvane::run::RunFrontEnd;

constexpr const char* kUsage =
    "Usage: tolvane-cli [options] SOURCE [OUTPUT]\n"
    "       tolvane-cli --carve [options] IMAGE [OUTPUT]\n"
    "Salvages the QSOs of a damaged Logger32 log (.isd) into an ADIF file (.adi).\n"
    "OUTPUT defaults to SOURCE with its extension replaced by .adi.\n"
    "\n"
    "Options:\n"
    "  --decimal-symbol C  decimal symbol the log's date texts are read with\n"
    "                      first; a text that does not read with it is read\n"
    "                      with the other (default: learned from the log; the\n"
    "                      locale's decimal point when the log does not tell)\n"
    "  --report FILE       also write a salvage report (CSV): a row for every\n"
    "                      record found, complete, cut short or dropped\n"
    "  --map FILE          also draw a map of the log (SVG): what each part of\n"
    "                      it gave, and where no QSO could be read\n"
    "  --suspect-apart     write the suspect lines (no call sign shaped like\n"
    "                      one, a date outside 1930-2099, a control byte in a\n"
    "                      value) to NAME-suspect.adi beside OUTPUT instead, so\n"
    "                      that OUTPUT imports clean (NAME: OUTPUT without its\n"
    "                      extension); not with --carve\n"
    "  --carve             SOURCE is a disk image (or, on Linux, a disk): find\n"
    "                      every QSO on it, write each once, reject records\n"
    "                      dated outside 1930-2099 or without a call sign\n"
    "  --strict-adif       write the strict ADIF 3 form, for another logger or\n"
    "                      LoTW: ADIF's modes and submodes, ASCII text, no empty\n"
    "                      fields, a header with ADIF_VER and PROGRAMID\n"
    "                      (default: the form Logger32 reads, as it always was)\n"
    "  --code-page NAME    the log's code page, for --strict-adif: windows-1250,\n"
    "                      -1251, -1252, -1253, -1254 or -1257 (default:\n"
    "                      windows-1252; on Windows the system's)\n"
    "  -q, --quiet         no progress bar and no notes\n"
    "  -v, --verbose       also print how the record starts ended, which\n"
    "                      decimal symbol was used and how many texts were\n"
    "                      read with the other\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n";

constexpr const char* kTryHelp = "Try 'tolvane-cli --help' for more information.\n";

constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitAfterSignal = 128;  // plus the signal's number, as a shell reports a program a signal ended

struct Options {
    std::string source;
    std::string output;
    std::string report;
    std::string map;
    std::string suspect;  // where --suspect-apart writes the suspect lines
    std::optional<char> decimalSymbol;
    std::optional<tolvane::convert::CodePage> codePage;
    bool strictAdif = false;
    bool quiet = false;
    bool verbose = false;
    bool carve = false;
    bool suspectApart = false;
    bool help = false;
    bool version = false;
};

using tolvane::platform::EntryKind;
using tolvane::platform::UsageError;

enum class OptionId {
    DecimalSymbol,
    Report,
    Map,
    Quiet,
    Verbose,
    Help,
    Version,
    Carve,
    StrictAdif,
    CodePage,
    SuspectApart
};

constexpr int Id(OptionId id) { return static_cast<int>(id); }

// clang-format off
const std::vector<tolvane::platform::OptionDefinition> kOptions = {
    {"decimal-symbol", 0,   true,  Id(OptionId::DecimalSymbol)},
    {"report",         0,   true,  Id(OptionId::Report)},
    {"map",            0,   true,  Id(OptionId::Map)},
    {"suspect-apart",  0,   false, Id(OptionId::SuspectApart)},
    {"carve",          0,   false, Id(OptionId::Carve)},
    {"strict-adif",    0,   false, Id(OptionId::StrictAdif)},
    {"code-page",      0,   true,  Id(OptionId::CodePage)},
    {"quiet",          'q', false, Id(OptionId::Quiet)},
    {"verbose",        'v', false, Id(OptionId::Verbose)},
    {"help",           'h', false, Id(OptionId::Help)},
    {"version",        0,   false, Id(OptionId::Version)},
};
// clang-format on

// A name given for a file: not empty, and not "-", which other tools take
// for standard input or output: the ADIF file and the report are written
// line by line and cut back on failure, which a stream cannot be.
void CheckFileOperand(const std::string& name, const std::string& what) {
    if (name.empty()) throw UsageError("the " + what + " file name is empty");
    if (name == "-")
        throw UsageError("'-' as the " + what +
                         " file: standard input and output are not supported; name a file (e.g. ./-)");
}

void Apply(const tolvane::platform::GivenOption& option, Options& options) {
    switch (static_cast<OptionId>(option.id)) {
    case OptionId::DecimalSymbol:
        // A date text is written with one of the two; any other symbol
        // would drop nearly every record.
        if (option.value != "." && option.value != ",")
            throw UsageError("invalid decimal symbol '" + option.value + "': it must be \".\" or \",\"");
        options.decimalSymbol = option.value[0];
        return;
    case OptionId::Report:
        CheckFileOperand(option.value, "--report");
        options.report = option.value;
        return;
    case OptionId::Map:
        CheckFileOperand(option.value, "--map");
        options.map = option.value;
        return;
    case OptionId::CodePage:
        options.codePage = tolvane::convert::CodePageNamed(option.value);
        if (!options.codePage)
            throw UsageError("unknown code page '" + option.value +
                             "': it must be one of windows-1250, -1251, -1252, -1253, -1254, -1257");
        return;
    case OptionId::StrictAdif: options.strictAdif = true; return;
    case OptionId::Quiet: options.quiet = true; return;
    case OptionId::Verbose: options.verbose = true; return;
    case OptionId::Carve: options.carve = true; return;
    case OptionId::SuspectApart: options.suspectApart = true; return;
    case OptionId::Help: options.help = true; return;
    case OptionId::Version: options.version = true; return;
    }
}

Options ParseOptions(const std::vector<std::string>& args) {
    const tolvane::platform::CommandLine commandLine = tolvane::platform::ReadCommandLine(args, kOptions);
    Options options;
    options.help = commandLine.systemHelp;
    for (const auto& option : commandLine.options) Apply(option, options);
    if (options.help || options.version) return options;
    if (options.codePage && !options.strictAdif)
        throw UsageError("--code-page is for --strict-adif: the default form writes the log's bytes as they are");
    if (options.suspectApart && options.carve)
        throw UsageError("--suspect-apart is not for --carve: a carve leaves the lines that are no QSOs out");
    const std::vector<std::string>& operands = commandLine.operands;
    if (operands.empty()) throw UsageError("missing SOURCE operand");
    if (operands.size() > 2) throw UsageError("extra operand '" + operands[2] + "'");
    CheckFileOperand(operands[0], "SOURCE");
    if (operands.size() == 2) CheckFileOperand(operands[1], "OUTPUT");
    // The name derived from a disk's would lie among the devices.
    if (options.carve && operands.size() == 1 && tolvane::platform::KindOf(operands[0]) == EntryKind::Device)
        throw UsageError("name the OUTPUT file when carving a disk");
    options.source = operands[0];
    options.output = operands.size() == 2 ? operands[1] : tolvane::run::DeriveOutputName(operands[0]);
    if (options.suspectApart) options.suspect = tolvane::run::DeriveSuspectName(options.output);
    return options;
}

// A line of stderr: the program's name, then what the run composed.
void PrintToStderr(const std::string& line) { std::fprintf(stderr, "tolvane-cli: %s\n", line.c_str()); }

// Progress on stderr, redrawn in place, when stderr is a terminal.
class ConsoleFrontEnd final : public RunFrontEnd {
public:
    ConsoleFrontEnd(bool showBar, bool carve) : showBar_(showBar), carve_(carve) {}

    void ShowErrorMessage(const std::string& text) override { PrintToStderr(text); }
    // The count goes to stdout, what else the completion says to stderr,
    // both once the run has returned (see Run).
    void ShowCompletion(const std::string& /*text*/) override {}
    void SetProgressMaximum(std::int64_t maximum) override { maximum_ = maximum; }
    void ShowProgress() override {
        visible_ = showBar_;
        startedAt_ = Clock::now();
    }
    void SetProgressPosition(std::int64_t position) override {
        if (!visible_) return;
        if (carve_) {
            ShowBytesDone(position);
            return;
        }
        const int percent = tolvane::run::ProgressPercent(position, maximum_);
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        const int filled = percent * kBarWidth / 100;
        const std::string figures =
            tolvane::run::ProgressText(position, maximum_, qsosFound_, SecondsSince(startedAt_, Clock::now()));
        std::fprintf(stderr, "\r[%.*s%*s] %-*s", filled, kFull, kBarWidth - filled, "", kLineWidth - kBarWidth - 3,
                     figures.c_str());
        std::fflush(stderr);
    }
    void SetQsosFound(std::int64_t count) override { qsosFound_ = count; }
    void HideProgress() override {
        if (visible_ && shownPercent_ >= 0) std::fprintf(stderr, "\r%*s\r", kLineWidth, "");
        visible_ = false;
    }
    // After a failed run the bar line is ended so the message starts afresh.
    void EndBarLine() {
        if (visible_ && shownPercent_ >= 0) std::fprintf(stderr, "\n");
        visible_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kBarWidth = 20;
    static constexpr int kLineWidth = 78;  // the widest progress line, the bar's or a carve's, within 80 columns
    static constexpr const char* kFull = "####################";
    static constexpr std::int64_t kProgressUnit = tolvane::run::RunFrontEnd::kProgressUnit;  // bytes per position
    static constexpr std::int64_t kMegabyte = std::int64_t{1000} * 1000;

    // A carve's progress, which may take hours: the bytes done, the speed
    // and the time left, redrawn at most four times a second (the clock is
    // asked once per megabyte).
    void ShowBytesDone(std::int64_t position) {
        const std::int64_t done = position * kProgressUnit;
        if (done - lookedAt_ < kMegabyte && position < maximum_) return;
        lookedAt_ = done;
        const Clock::time_point now = Clock::now();
        if (shownPercent_ >= 0 && now - shownAt_ < std::chrono::milliseconds(250)) return;
        shownAt_ = now;
        shownPercent_ = 0;  // a line is shown
        const double seconds = SecondsSince(startedAt_, now);
        const double bytesPerSecond = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        const std::int64_t size = maximum_ * kProgressUnit;
        std::string left = "--:--";
        // The first second's speed says little of the hours to come.
        if (seconds >= 1 && bytesPerSecond > 0 && size >= done) {
            const auto secondsLeft = static_cast<long long>(static_cast<double>(size - done) / bytesPerSecond);
            char text[32];
            std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", secondsLeft / 3600, secondsLeft / 60 % 60,
                          secondsLeft % 60);
            left = text;
        }
        char line[kLineWidth + 1];
        std::snprintf(line, sizeof line, "%d%% - %s - %lld of %lld MB, %.0f MB/s, %s left",
                      tolvane::run::ProgressPercent(position, maximum_),
                      tolvane::run::CountOf(qsosFound_, "QSO", "QSOs").c_str(),
                      static_cast<long long>(done / kMegabyte), static_cast<long long>(size / kMegabyte),
                      bytesPerSecond / static_cast<double>(kMegabyte), left.c_str());
        std::fprintf(stderr, "\r%-*s", kLineWidth, line);
        std::fflush(stderr);
    }

    static double SecondsSince(Clock::time_point start, Clock::time_point now) {
        return std::chrono::duration<double>(now - start).count();
    }

    bool showBar_;
    bool carve_;
    std::int64_t qsosFound_ = 0;
    Clock::time_point startedAt_;
    Clock::time_point shownAt_;
    std::int64_t lookedAt_ = 0;
    bool visible_ = false;
    std::int64_t maximum_ = 0;
    int shownPercent_ = -1;
};

void PrintSummary(const tolvane::run::RunOutcome& outcome, const Options& options, bool regionalFellBack) {
    if (!options.verbose) return;
    for (const auto& line : tolvane::run::SummaryLines(outcome, "named with --decimal-symbol", regionalFellBack))
        std::printf("%s\n", line.c_str());
}

// QSOs the run may have lost, said on stderr even with --quiet: a log that
// shrank while it was read, and parts of it that gave no QSO.
void PrintWarnings(const tolvane::run::RunOutcome& outcome, const Options& options) {
    for (const auto& line : tolvane::run::LossWarnings(outcome, options.source)) PrintToStderr(line);
    for (const auto& line : outcome.notKept) PrintToStderr(line + ".");
}

// What the run could not save, said on stderr.
void PrintNotes(const tolvane::run::RunOutcome& outcome, const Options& options) {
    if (options.quiet) return;
    tolvane::run::NoteWords words;
    words.sourceName = options.source;
    words.reportName = options.report;
    words.askForReport = "--report FILE";
    words.suspectName = options.suspect;
    words.afterProgramName = true;
    words.tellEmptyLog = false;  // an empty source is no surprise in a batch
    for (const auto& line : tolvane::run::RunNotes(outcome, words)) PrintToStderr(line);
}

// The exit status of a run the user stopped, as a shell gives it for the
// signal: 130 for Ctrl+C (SIGINT), 143 for SIGTERM, 129 for SIGHUP.
int StoppedRunStatus(tolvane::platform::StopRequest request) {
    switch (request) {
    case tolvane::platform::StopRequest::Terminate: return kExitAfterSignal + 15;
    case tolvane::platform::StopRequest::HangUp: return kExitAfterSignal + 1;
    case tolvane::platform::StopRequest::Interrupt:
    case tolvane::platform::StopRequest::None: break;
    }
    return kExitAfterSignal + 2;
}

int ReportStoppedRun(const tolvane::run::RunOutcome& outcome, const Options& options) {
    PrintToStderr(tolvane::run::InterruptedRunNote(outcome, options.report));
    return StoppedRunStatus(outcome.stopRequest);
}

int Run(const Options& options) {
    tolvane::run::RunRequest request;
    request.sourceName = options.source;
    request.outputName = options.output;
    request.reportName = options.report;
    request.mapName = options.map;
    request.suspectName = options.suspect;
    request.namedDecimalSymbol = options.decimalSymbol;
    const tolvane::platform::RegionalSymbol regional = tolvane::platform::ReadRegionalDecimalSymbol();
    request.regionalDecimalSymbol = regional.symbol;
    request.nameAdifLines = options.verbose || !options.map.empty();
    request.carve = options.carve;
    request.form = options.strictAdif ? tolvane::run::AdifForm::Strict : tolvane::run::AdifForm::AsItWas;
    request.codePage = options.codePage;

    ConsoleFrontEnd frontEnd(!options.quiet && tolvane::platform::StderrIsTerminal(), options.carve);
    const tolvane::platform::StopRequestWatch stopRequests;
    try {
        const auto outcome = tolvane::run::RecoveryRun(request, frontEnd);
        if (!outcome.finished) return kExitRunError;
        if (outcome.stopRequest != tolvane::platform::StopRequest::None) return ReportStoppedRun(outcome, options);
        std::printf("%s\n", tolvane::run::CompletionText(outcome.qsoCount).c_str());
        if (outcome.carved) std::printf("%s\n", tolvane::run::CarveCountsLine(outcome).c_str());
        if (options.strictAdif) std::printf("%s\n", tolvane::run::StrictFormSentence(outcome).c_str());
        if (outcome.suspectSetApart)
            std::printf("%s\n", tolvane::run::SuspectApartLine(outcome, options.suspect).c_str());
        PrintSummary(outcome, options, regional.fellBack);
        // The summary is the run's report: one that cannot be written (a
        // full disk, a pipe whose reader is gone) is no success. The files
        // and the map are whole and on the device all the same.
        const bool summaryWritten = std::fflush(stdout) == 0;
        PrintWarnings(outcome, options);
        PrintNotes(outcome, options);
        int status = 0;
        if (!outcome.report.error.empty()) {
            PrintToStderr(tolvane::run::ReportStopWarning(options.report, outcome.report));
            status = kExitRunError;
        }
        if (!summaryWritten) {
            PrintToStderr("the summary could not be written to standard output.");
            status = kExitRunError;
        }
        return status;
    } catch (const std::exception& error) {
        frontEnd.EndBarLine();
        PrintToStderr(tolvane::run::ErrorLineWithFile(error));
        return kExitRunError;
    }
}

}  // namespace

int main(int argc, char** argv) {
    tolvane::platform::RestrictLibrarySearch();
    tolvane::platform::ReportFileSizeLimitAsError();
    tolvane::platform::ReportClosedPipesAsErrors();
    Options options;
    try {
        options = ParseOptions(tolvane::platform::CommandLineArguments(argc, argv));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tolvane-cli: %s\n%s", error.what(), kTryHelp);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::puts("tolvane-cli " TOLVANE_VERSION_TEXT);
        return 0;
    }
    return Run(options);
}
