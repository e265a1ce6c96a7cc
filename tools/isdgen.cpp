// isdgen: writes a sample ISD log made from a seed.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "tools/log_generator.h"

namespace {

using tolvane::tools::LogKind;
using tolvane::tools::LogOptions;

constexpr const char* kUsage =
    "Usage: isdgen [options] OUTPUT\n"
    "Writes a sample ISD log made from a seed; the same options give the same bytes.\n"
    "\n"
    "Options:\n"
    "  --seed N              seed of the log (default 1)\n"
    "  --kind KIND           realistic, damaged or noise (default realistic)\n"
    "  --size BYTES          size of the log; K, M or G multiply by 1024, 1024^2, 1024^3\n"
    "                        (default 64K)\n"
    "  --decimal-symbol C    decimal mark of the date texts (default .)\n"
    "  --damage PERCENT      share of records a damaged log damages, 0 to 100 (default 8)\n"
    "  -q, --quiet           print no summary\n"
    "  -h, --help            show this help and exit\n";

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

struct CliOptions {
    LogOptions log;
    std::string output;
    bool quiet = false;
    bool help = false;
};

// A whole number of digits only, at most `largest`.
bool ParseCount(const std::string& text, std::uint64_t largest, std::uint64_t& value) {
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (value > (largest - digit) / 10) return false;
        value = value * 10 + digit;
    }
    return true;
}

// "4096", "64K", "40M", "1G".
bool ParseSize(std::string text, std::int64_t& bytes) {
    std::uint64_t unit = 1;
    if (!text.empty()) {
        switch (text.back()) {
        case 'K':
        case 'k': unit = 1ULL << 10; break;
        case 'M':
        case 'm': unit = 1ULL << 20; break;
        case 'G':
        case 'g': unit = 1ULL << 30; break;
        default: break;
        }
        if (unit != 1) text.pop_back();
    }
    std::uint64_t count = 0;
    constexpr std::uint64_t kLargest = 1ULL << 50;  // a petabyte is plenty
    if (!ParseCount(text, kLargest / unit, count)) return false;
    bytes = static_cast<std::int64_t>(count * unit);
    return true;
}

bool ParseKind(const std::string& text, LogKind& kind) {
    if (text == "realistic") kind = LogKind::Realistic;
    else if (text == "damaged") kind = LogKind::Damaged;
    else if (text == "noise") kind = LogKind::Noise;
    else return false;
    return true;
}

// Applies one option that takes a value; false when the value is bad.
bool ApplyValue(const std::string& name, const std::string& value, CliOptions& options) {
    std::uint64_t number = 0;
    if (name == "--seed") {
        if (!ParseCount(value, UINT64_MAX, number)) return false;
        options.log.seed = number;
        return true;
    }
    if (name == "--kind") return ParseKind(value, options.log.kind);
    if (name == "--size") return ParseSize(value, options.log.targetBytes);
    if (name == "--decimal-symbol") {
        if (value.size() != 1) return false;
        options.log.decimalSymbol = value[0];
        return true;
    }
    if (name == "--damage") {
        if (!ParseCount(value, 100, number)) return false;
        options.log.damagePercent = static_cast<int>(number);
        return true;
    }
    return false;
}

bool TakesValue(const std::string& name) {
    return name == "--seed" || name == "--kind" || name == "--size" || name == "--decimal-symbol" || name == "--damage";
}

// False on bad usage. Options take their value as the next argument or after "=".
bool ParseOptions(int argc, char** argv, CliOptions& options) {
    bool optionsEnded = false;
    bool haveOutput = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (haveOutput) return false;
            options.output = arg;
            haveOutput = true;
            continue;
        }
        if (arg == "--") optionsEnded = true;
        else if (arg == "-q" || arg == "--quiet") options.quiet = true;
        else if (arg == "-h" || arg == "--help") options.help = true;
        else {
            const std::size_t equals = arg.find('=');
            const std::string name = arg.substr(0, equals);
            if (!TakesValue(name)) return false;
            std::string value;
            if (equals != std::string::npos) value = arg.substr(equals + 1);
            else if (++i < argc) value = argv[i];
            else return false;
            if (!ApplyValue(name, value, options)) return false;
        }
    }
    return options.help || haveOutput;
}

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the log; throws RunError with the text to show when the file
// cannot be made or written. The file is closed on every path.
tolvane::tools::LogSummary WriteLogFile(const CliOptions& options) {
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.output.c_str(), "wb"));
    if (!file) throw tolvane::RunError("Cannot create " + options.output + ": " + std::strerror(errno));
    tolvane::tools::LogSummary summary;
    tolvane::tools::WriteLog(options.log, file.get(), summary);
    if (std::fclose(file.release()) != 0)
        throw tolvane::RunError("Cannot write " + options.output + ": " + std::strerror(errno));
    return summary;
}

}  // namespace

int main(int argc, char** argv) {
    CliOptions options;
    if (!ParseOptions(argc, argv, options)) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    if (options.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    try {
        const tolvane::tools::LogSummary summary = WriteLogFile(options);
        if (!options.quiet)
            std::printf("%s: %lld bytes, %lld records (%lld across blocks, %lld damaged)\n", options.output.c_str(),
                        static_cast<long long>(summary.bytes), static_cast<long long>(summary.records),
                        static_cast<long long>(summary.straddling), static_cast<long long>(summary.damaged));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "isdgen: %s\n", error.what());
        return kExitFailure;
    }
    return 0;
}
