// isdgen: writes a sample ISD log made from a seed.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/command_line.h"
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
    "  --lost-head BYTES     leave out the first BYTES of the log, as a log that lost its head\n"
    "                        (the log is made at --size, then cut)\n"
    "  --image-offset BYTES  write BYTES of zeros first, as a disk image holding the log there\n"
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
    // Twenty digits hold the largest 64-bit value, 18446744073709551615. Longer texts are refused,
    // even if the extra digits are leading zeros.
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot wrap. With largest 100, "101" stops at
        // its last digit: (100 - 1) / 10 is 9, and 10 is above it. The subtraction is unsigned, so
        // largest must be at least 9.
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
        // A lone "K" leaves an empty text here, which ParseCount refuses.
        if (unit != 1) text.pop_back();
    }
    std::uint64_t count = 0;
    constexpr std::uint64_t kLargest = 1ULL << 50;  // a petabyte is plenty
    // Dividing the limit by the unit keeps the product within 2^50, so it also fits the signed
    // result. "64K" gives 64 * 1024 = 65536; with G the count may reach 1048576.
    if (!ParseCount(text, kLargest / unit, count)) return false;
    bytes = static_cast<std::int64_t>(count * unit);
    return true;
}

// The match is exact, capitals included; on failure the kind keeps its earlier value.
bool ParseKind(const std::string& text, LogKind& kind) {
    if (text == "realistic") kind = LogKind::Realistic;
    else if (text == "damaged") kind = LogKind::Damaged;
    else if (text == "noise") kind = LogKind::Noise;
    else return false;
    return true;
}

enum class OptionId { Seed, Kind, Size, DecimalSymbol, Damage, LostHead, ImageOffset, Quiet, Help };

// The option table holds plain integers; Apply casts them back to OptionId.
constexpr int Id(OptionId id) { return static_cast<int>(id); }

const std::vector<tolvane::platform::OptionDefinition> kOptions = {
    {"seed", 0, true, Id(OptionId::Seed)},
    {"kind", 0, true, Id(OptionId::Kind)},
    {"size", 0, true, Id(OptionId::Size)},
    {"decimal-symbol", 0, true, Id(OptionId::DecimalSymbol)},
    {"damage", 0, true, Id(OptionId::Damage)},
    {"lost-head", 0, true, Id(OptionId::LostHead)},
    {"image-offset", 0, true, Id(OptionId::ImageOffset)},
    {"quiet", 'q', false, Id(OptionId::Quiet)},
    {"help", 'h', false, Id(OptionId::Help)},
};

// Applies one option; false when its value is bad.
bool Apply(const tolvane::platform::GivenOption& option, CliOptions& options) {
    std::uint64_t number = 0;
    switch (static_cast<OptionId>(option.id)) {
    case OptionId::Seed:
        if (!ParseCount(option.value, UINT64_MAX, number)) return false;
        options.log.seed = number;
        return true;
    case OptionId::Kind: return ParseKind(option.value, options.log.kind);
    case OptionId::Size: return ParseSize(option.value, options.log.targetBytes);
    case OptionId::DecimalSymbol:
        if (option.value.size() != 1) return false;
        options.log.decimalSymbol = option.value[0];
        return true;
    case OptionId::Damage:
        if (!ParseCount(option.value, 100, number)) return false;
        options.log.damagePercent = static_cast<int>(number);
        return true;
    case OptionId::LostHead: return ParseSize(option.value, options.log.lostHeadBytes);
    case OptionId::ImageOffset: return ParseSize(option.value, options.log.offsetInImage);
    case OptionId::Quiet: options.quiet = true; return true;
    case OptionId::Help: options.help = true; return true;
    }
    return false;
}

// False on bad usage: an option the program does not know, a bad value, or
// not exactly one OUTPUT.
bool ParseOptions(int argc, char** argv, CliOptions& options) {
    tolvane::platform::CommandLine commandLine;
    try {
        commandLine = tolvane::platform::ReadCommandLine(std::vector<std::string>(argv, argv + argc), kOptions);
    } catch (const tolvane::platform::UsageError&) {
        return false;
    }
    // Must come before the loop: assigned later, it would overwrite the help flag that Apply sets.
    options.help = commandLine.systemHelp;
    // When an option is repeated, the last value in the list wins. A bad value fails even if help
    // was asked for too.
    for (const auto& option : commandLine.options)
        if (!Apply(option, options)) return false;
    // Help needs no OUTPUT, so this precedes the operand count.
    if (options.help) return true;
    if (commandLine.operands.size() != 1) return false;
    options.output = commandLine.operands[0];
    return true;
}

struct FileCloser {
    // Serves the paths left by an exception; the result of closing is dropped here.
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Writes the log; throws RunError with the text to show when the file
// cannot be made or written. The file is closed on every path.
tolvane::tools::LogSummary WriteLogFile(const CliOptions& options) {
    // Mode "wb" empties an existing file and keeps Windows from expanding newline bytes in the
    // binary log.
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(options.output.c_str(), "wb"));
    if (!file) throw tolvane::RunError("Cannot create " + options.output + ": " + std::strerror(errno));
    tolvane::tools::LogSummary summary;
    tolvane::tools::WriteLog(options.log, file.get(), summary);
    // Closing can still fail while flushing buffered data, so its result is checked. Releasing the
    // pointer first prevents a second close by FileCloser.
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
        // The bytes of the file: the log as made, less its lost head, after the image's zeros.
        const std::int64_t written =
            summary.bytes - std::min(summary.bytes, options.log.lostHeadBytes) + options.log.offsetInImage;
        if (!options.quiet)
            std::printf("%s: %lld bytes, %lld records (%lld across blocks, %lld damaged)\n", options.output.c_str(),
                        static_cast<long long>(written), static_cast<long long>(summary.records),
                        static_cast<long long>(summary.straddling), static_cast<long long>(summary.damaged));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "isdgen: %s\n", error.what());
        return kExitFailure;
    }
    return 0;
}
