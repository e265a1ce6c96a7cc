// tolvane-cli: the recovery run from the command line, for batch use.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/recovery_run.h"
#include "platform/platform.h"
#include "tolvane_version.h"

namespace {

using tolvane::app::RunFrontEnd;

constexpr const char* kUsage =
    "Usage: tolvane-cli [options] SOURCE [OUTPUT]\n"
    "Salvages the QSOs of a damaged Logger32 log (.isd) into an ADIF file (.adi).\n"
    "OUTPUT defaults to SOURCE with its extension replaced by .adi.\n"
    "\n"
    "Options:\n"
    "  --decimal-symbol C  decimal symbol of the log's date texts (default:\n"
    "                      learned from the log; the locale's decimal point\n"
    "                      when the log does not tell)\n"
    "  --report FILE       also write a salvage report (CSV): a row for every\n"
    "                      record found, complete, cut short or dropped\n"
    "  -q, --quiet         no progress bar and no notes\n"
    "  -v, --verbose       also print how the record starts ended and which\n"
    "                      decimal symbol was used\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n";

constexpr const char* kTryHelp = "Try 'tolvane-cli --help' for more information.\n";

constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::string source;
    std::string output;
    std::string report;
    std::optional<char> decimalSymbol;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// A usage error: what is wrong, in one line.
struct UsageError {
    std::string text;
};

enum class OptionId { DecimalSymbol, Report, Quiet, Verbose, Help, Version };

struct OptionSpec {
    OptionId id;
    std::string_view longName;
    char shortName;  // 0: none
    bool takesValue;
};

constexpr OptionSpec kOptions[] = {
    {OptionId::DecimalSymbol, "decimal-symbol", 0, true},
    {OptionId::Report, "report", 0, true},
    {OptionId::Quiet, "quiet", 'q', false},
    {OptionId::Verbose, "verbose", 'v', false},
    {OptionId::Help, "help", 'h', false},
    {OptionId::Version, "version", 0, false},
};

const OptionSpec* FindLong(std::string_view name) {
    for (const auto& option : kOptions)
        if (option.longName == name) return &option;
    return nullptr;
}

const OptionSpec* FindShort(char name) {
    for (const auto& option : kOptions)
        if (option.shortName != 0 && option.shortName == name) return &option;
    return nullptr;
}

void Apply(const OptionSpec& option, const std::string& value, Options& options) {
    switch (option.id) {
    case OptionId::DecimalSymbol:
        if (value.size() != 1) throw UsageError{"invalid decimal symbol '" + value + "': it must be one character"};
        options.decimalSymbol = value[0];
        return;
    case OptionId::Report: options.report = value; return;
    case OptionId::Quiet: options.quiet = true; return;
    case OptionId::Verbose: options.verbose = true; return;
    case OptionId::Help: options.help = true; return;
    case OptionId::Version: options.version = true; return;
    }
}

// GNU conventions: --name, --name=value or --name value; -qv for -q -v;
// "--" ends the options; a lone "-" is an operand.
Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    std::vector<std::string> operands;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!optionsEnded && tolvane::platform::IsSystemHelpSwitch(arg)) options.help = true;
            else operands.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg.compare(0, 2, "--") == 0) {
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
            const OptionSpec* option = FindLong(name);
            if (option == nullptr) throw UsageError{"unrecognized option '" + arg + "'"};
            std::string value;
            if (equals != std::string::npos) {
                if (!option->takesValue) throw UsageError{"option '--" + name + "' doesn't allow an argument"};
                value = arg.substr(equals + 1);
            } else if (option->takesValue) {
                if (++i == args.size()) throw UsageError{"option '--" + name + "' requires an argument"};
                value = args[i];
            }
            Apply(*option, value, options);
        } else {
            for (std::size_t k = 1; k < arg.size(); ++k) {
                const OptionSpec* option = FindShort(arg[k]);
                if (option == nullptr) throw UsageError{std::string("invalid option -- '") + arg[k] + "'"};
                Apply(*option, "", options);
            }
        }
    }
    if (options.help || options.version) return options;
    if (operands.empty()) throw UsageError{"missing SOURCE operand"};
    if (operands.size() > 2) throw UsageError{"extra operand '" + operands[2] + "'"};
    options.source = operands[0];
    options.output = operands.size() == 2 ? operands[1] : tolvane::app::DeriveOutputName(operands[0]);
    return options;
}

// Progress on stderr, redrawn in place, when stderr is a terminal.
class ConsoleFrontEnd final : public RunFrontEnd {
public:
    explicit ConsoleFrontEnd(bool showBar) : showBar_(showBar) {}

    void ShowErrorMessage(const std::string& text) override { std::fprintf(stderr, "tolvane-cli: %s\n", text.c_str()); }
    void ShowCompletion(const std::string& text) override { std::printf("%s\n", text.c_str()); }
    void SetProgressMaximum(std::int64_t maximum) override { maximum_ = maximum; }
    void ShowProgress() override { visible_ = showBar_; }
    void SetProgressPosition(std::int64_t position) override {
        if (!visible_) return;
        const int percent =
            maximum_ > 0 ? static_cast<int>(std::min<std::int64_t>(100, position * 100 / maximum_)) : 100;
        if (percent == shownPercent_) return;
        shownPercent_ = percent;
        const int filled = percent * kBarWidth / 100;
        std::fprintf(stderr, "\r[%.*s%*s] %3d%%", filled, kFull, kBarWidth - filled, "", percent);
        std::fflush(stderr);
    }
    void HideProgress() override {
        if (visible_ && shownPercent_ >= 0) std::fprintf(stderr, "\r%*s\r", kBarWidth + 8, "");
        visible_ = false;
    }
    // After a failed run the bar line is ended so the message starts afresh.
    void EndBarLine() {
        if (visible_ && shownPercent_ >= 0) std::fprintf(stderr, "\n");
        visible_ = false;
    }

private:
    static constexpr int kBarWidth = 40;
    static constexpr const char* kFull = "########################################";
    bool showBar_;
    bool visible_ = false;
    std::int64_t maximum_ = 0;
    int shownPercent_ = -1;
};

std::string Quoted(char symbol) { return std::string("\"") + symbol + "\""; }

// Which decimal symbol the run read the date texts with, and why.
std::string SymbolLine(const tolvane::app::DecimalSymbolChoice& choice) {
    const std::string symbol = "decimal symbol: " + Quoted(choice.symbol);
    switch (choice.source) {
    case tolvane::app::SymbolSource::Named: return symbol + " (named with --decimal-symbol)";
    case tolvane::app::SymbolSource::FromLog: {
        const auto [used, other] = choice.symbol == ',' ? std::pair{choice.commaVotes, choice.pointVotes}
                                                        : std::pair{choice.pointVotes, choice.commaVotes};
        return symbol + " (learned from the log: " + std::to_string(used) + " date texts read only with it, " +
               std::to_string(other) + " only with " + Quoted(choice.symbol == ',' ? '.' : ',') + ")";
    }
    case tolvane::app::SymbolSource::Regional: break;
    }
    return symbol + " (the regional setting: the log's date texts did not tell)";
}

void PrintSummary(const tolvane::app::RunOutcome& outcome, const Options& options) {
    if (!options.verbose) return;
    std::printf("complete: %lld, cut short: %lld, dropped for their date: %lld\n",
                static_cast<long long>(outcome.counts.complete), static_cast<long long>(outcome.counts.cutShort),
                static_cast<long long>(outcome.counts.dropped));
    std::printf("%s\n", SymbolLine(outcome.decimalSymbol).c_str());
}

// What the run could not save, said on stderr.
void PrintNotes(const tolvane::app::RunOutcome& outcome, const Options& options) {
    if (options.quiet) return;
    if (outcome.counts.cutShort > 0) {
        const std::string where = options.report.empty() ? "--report FILE lists them with where they stand in the log"
                                                         : "the report " + options.report + " lists them";
        std::fprintf(stderr,
                     "tolvane-cli: %lld of the %d QSO lines were cut short by damage and hold only the fields read "
                     "before it; %s.\n",
                     static_cast<long long>(outcome.counts.cutShort), outcome.qsoCount, where.c_str());
    }
    if (outcome.qsoCount == 0 && outcome.sourceBytes > 0) {
        std::fprintf(stderr, "tolvane-cli: no QSO records were found in %s. Is it a Logger32 log (.isd)?\n",
                     options.source.c_str());
    }
}

// "tolvane-cli: FILE: Reason." with what else is known of the cause.
void PrintRunError(const std::exception& error) {
    std::string text = tolvane::app::ShownErrorText(error.what());
    if (const auto* runError = dynamic_cast<const tolvane::RunError*>(&error)) {
        if (!runError->Path().empty()) text = runError->Path() + ": " + text;
        if (runError->FileInUse()) text += " The file is in use by another program.";
    }
    std::fprintf(stderr, "tolvane-cli: %s\n", text.c_str());
}

int Run(const Options& options) {
    tolvane::app::RunRequest request;
    request.sourceName = options.source;
    request.outputName = options.output;
    request.reportName = options.report;
    request.namedDecimalSymbol = options.decimalSymbol;
    request.regionalDecimalSymbol = tolvane::platform::RegionalDecimalSymbol();

    ConsoleFrontEnd frontEnd(!options.quiet && tolvane::platform::StderrIsTerminal());
    try {
        const auto outcome = tolvane::app::RecoveryRun(request, frontEnd);
        if (!outcome.finished) return kExitRunError;
        PrintSummary(outcome, options);
        // The summary is the run's report: one that cannot be written is no success.
        if (std::fflush(stdout) != 0) {
            std::fputs("tolvane-cli: the summary could not be written to standard output.\n", stderr);
            return kExitRunError;
        }
        PrintNotes(outcome, options);
        return 0;
    } catch (const std::exception& error) {
        frontEnd.EndBarLine();
        PrintRunError(error);
        return kExitRunError;
    }
}

}  // namespace

int main(int argc, char** argv) {
    tolvane::platform::RestrictLibrarySearch();
    Options options;
    try {
        options = ParseOptions(tolvane::platform::CommandLineArguments(argc, argv));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "tolvane-cli: %s\n%s", error.text.c_str(), kTryHelp);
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
