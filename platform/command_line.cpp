#include "platform/command_line.h"

#include <getopt.h>

#include "platform/platform.h"

namespace tolvane::platform {
namespace {

// getopt_long's own messages differ between C libraries: it is kept quiet
// (opterr 0, a leading ':' in the short options) and the message is made
// here from what it reports.
std::string ShortOptions(const std::vector<OptionDefinition>& definitions) {
    std::string shortOptions = ":";
    for (const auto& definition : definitions) {
        if (definition.shortName == 0) continue;
        shortOptions += definition.shortName;
        if (definition.takesValue) shortOptions += ':';
    }
    return shortOptions;
}

// A long option is reported as its place in the definitions, above every
// short option's character.
constexpr int kFirstLongOption = 256;

std::vector<option> LongOptions(const std::vector<OptionDefinition>& definitions) {
    std::vector<option> longOptions;
    longOptions.reserve(definitions.size() + 1);
    for (std::size_t i = 0; i < definitions.size(); ++i) {
        const OptionDefinition& definition = definitions[i];
        longOptions.push_back({definition.longName, definition.takesValue ? required_argument : no_argument, nullptr,
                               kFirstLongOption + static_cast<int>(i)});
    }
    longOptions.push_back({nullptr, 0, nullptr, 0});
    return longOptions;
}

const OptionDefinition* FindShort(const std::vector<OptionDefinition>& definitions, int shortName) {
    for (const auto& definition : definitions)
        if (definition.shortName != 0 && definition.shortName == shortName) return &definition;
    return nullptr;
}

// The usage error for what getopt_long refused: `result` is ':' for a
// missing value, '?' for anything else; optopt tells a short option (its
// character), a long one (kFirstLongOption and up) or an unknown long one
// (0). A long option's argument has been passed over: it is `lastArgument`.
UsageError Refusal(int result, const std::string& lastArgument) {
    const std::string longName = lastArgument.substr(0, lastArgument.find('='));
    const std::string shortName(1, static_cast<char>(optopt));
    if (result == ':' && optopt >= kFirstLongOption)
        return UsageError("option '" + longName + "' requires an argument");
    if (result == ':') return UsageError("option requires an argument -- '" + shortName + "'");
    if (optopt >= kFirstLongOption) return UsageError("option '" + longName + "' doesn't allow an argument");
    if (optopt == 0) return UsageError("unrecognized option '" + lastArgument + "'");
    return UsageError("invalid option -- '" + shortName + "'");
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const std::vector<OptionDefinition>& definitions) {
    std::vector<std::string> texts = arguments;  // getopt_long reorders its argv
    std::vector<char*> argv;
    argv.reserve(texts.size() + 1);
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(texts.size());
    const std::string shortOptions = ShortOptions(definitions);
    const std::vector<option> longOptions = LongOptions(definitions);

    CommandLine commandLine;
    opterr = 0;
    optind = 0;  // reads afresh, whatever an earlier call left
    for (;;) {
        const int result = ::getopt_long(argc, argv.data(), shortOptions.c_str(), longOptions.data(), nullptr);
        if (result == -1) break;
        if (result == '?' || result == ':') throw Refusal(result, argv[static_cast<std::size_t>(optind - 1)]);
        const OptionDefinition* definition = result >= kFirstLongOption
                                                 ? &definitions[static_cast<std::size_t>(result - kFirstLongOption)]
                                                 : FindShort(definitions, result);
        commandLine.options.push_back({definition->id, optarg != nullptr ? std::string(optarg) : std::string()});
    }
    for (int i = optind; i < argc; ++i) {
        if (IsSystemHelpSwitch(argv[static_cast<std::size_t>(i)])) commandLine.systemHelp = true;
        else commandLine.operands.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    return commandLine;
}

}  // namespace tolvane::platform
