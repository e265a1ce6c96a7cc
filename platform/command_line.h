// Options and operands of a program's command line, read the GNU way with
// the C library's getopt_long (glibc, mingw-w64 and emscripten's musl all
// have it): --name, --name=value or --name value, -qv for -q -v, options
// before or after the operands, "--" to end the options, a lone "-" an
// operand. Both of Tolvane's command-line programs read theirs here.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace tolvane::platform {

struct OptionDefinition {
    const char* longName;  // without its "--"
    char shortName;        // 0: none
    bool takesValue;
    int id;  // the program's own name for the option
};

struct GivenOption {
    int id;
    std::string value;  // empty for an option that takes none
};

struct CommandLine {
    std::vector<GivenOption> options;  // in the order given
    std::vector<std::string> operands;
    bool systemHelp = false;  // the system's own way of asking for help ("/?" on Windows)
};

// Bad usage, in the GNU tools' words: "unrecognized option '--bogus'".
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads the arguments (the program's name first). Throws UsageError.
CommandLine ReadCommandLine(const std::vector<std::string>& arguments,
                            const std::vector<OptionDefinition>& definitions);

}  // namespace tolvane::platform
