// tolvane-cli: the recovery run from the command line, for batch use.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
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
    "  --decimal-symbol C  decimal symbol of the log's date texts\n"
    "                      (default: the locale's decimal point)\n"
    "  -q, --quiet         no progress bar\n"
    "  -v, --verbose       also print how the record starts ended\n"
    "  -h, --help          show this help and exit\n"
    "      --version       show the version and exit\n";

constexpr int kExitRunError = 1;
constexpr int kExitUsage = 2;

struct Options {
    std::string source;
    std::string output;
    char decimalSymbol = 0;
    bool quiet = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// False on bad usage.
bool ParseOptions(int argc, char** argv, Options& options) {
    std::string positional[2];
    int positionals = 0;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            if (arg == "--") optionsEnded = true;
            else if (arg == "-q" || arg == "--quiet") options.quiet = true;
            else if (arg == "-v" || arg == "--verbose") options.verbose = true;
            else if (arg == "-h" || arg == "--help") options.help = true;
            else if (arg == "--version") options.version = true;
            else if (arg == "--decimal-symbol" || arg.rfind("--decimal-symbol=", 0) == 0) {
                std::string value;
                if (arg == "--decimal-symbol") {
                    if (++i == argc) return false;
                    value = argv[i];
                } else {
                    value = arg.substr(std::strlen("--decimal-symbol="));
                }
                if (value.size() != 1) return false;
                options.decimalSymbol = value[0];
            } else {
                return false;
            }
            continue;
        }
        if (positionals == 2) return false;
        positional[positionals++] = arg;
    }
    if (options.help || options.version) return true;
    if (positionals == 0) return false;
    options.source = positional[0];
    options.output = positionals == 2 ? positional[1] : tolvane::app::DeriveOutputName(positional[0]);
    return true;
}

// Progress on stderr, redrawn in place, when stderr is a terminal.
class ConsoleFrontEnd final : public RunFrontEnd {
public:
    explicit ConsoleFrontEnd(bool showBar) : showBar_(showBar) {}

    void ShowErrorMessage(const std::string& text) override {
        std::fprintf(stderr, "tolvane-cli: %s\n", text.c_str());
        refused_ = true;
    }
    void ShowCompletion(const std::string& text) override { std::printf("%s\n", text.c_str()); }
    void SetProgressMaximum(std::int64_t maximum) override { maximum_ = maximum; }
    void ShowProgress() override { visible_ = showBar_; }
    void SetProgressPosition(std::int64_t position) override {
        if (!visible_) return;
        const int percent = maximum_ > 0 ? static_cast<int>(std::min<std::int64_t>(100, position * 100 / maximum_)) : 100;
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
    bool refused() const { return refused_; }

private:
    static constexpr int kBarWidth = 40;
    static constexpr const char* kFull = "########################################";
    bool showBar_;
    bool visible_ = false;
    bool refused_ = false;
    std::int64_t maximum_ = 0;
    int shownPercent_ = -1;
};

}  // namespace

int main(int argc, char** argv) {
    tolvane::platform::RestrictLibrarySearch();
    std::vector<std::string> arguments = tolvane::platform::CommandLineArguments(argc, argv);
    std::vector<char*> argumentTexts;
    for (auto& argument : arguments) argumentTexts.push_back(argument.data());
    Options options;
    if (!ParseOptions(static_cast<int>(argumentTexts.size()), argumentTexts.data(), options)) {
        std::fputs(kUsage, stderr);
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

    tolvane::app::RunRequest request;
    request.sourceName = options.source;
    request.outputName = options.output;
    request.DecimalSymbol =
        options.decimalSymbol != 0 ? options.decimalSymbol : tolvane::platform::RegionalDecimalSymbol();

    ConsoleFrontEnd frontEnd(!options.quiet && tolvane::platform::StderrIsTerminal());
    try {
        const auto outcome = tolvane::app::RecoveryRun(request, frontEnd);
        if (!outcome.finished) return kExitRunError;
        if (options.verbose) {
            std::printf("complete: %lld, cut short: %lld, dropped for their date: %lld\n",
                        static_cast<long long>(outcome.counts.complete),
                        static_cast<long long>(outcome.counts.cutShort),
                        static_cast<long long>(outcome.counts.droppedForDate));
        }
        // The summary is the run's report: one that cannot be written is no success.
        if (std::fflush(stdout) != 0) {
            std::fputs("tolvane-cli: the summary could not be written to standard output.\n", stderr);
            return kExitRunError;
        }
        return 0;
    } catch (const std::exception& error) {
        frontEnd.EndBarLine();
        std::fprintf(stderr, "tolvane-cli: %s\n", tolvane::app::ShownErrorText(error.what()).c_str());
        return kExitRunError;
    }
}
