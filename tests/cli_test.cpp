// tolvane-cli as a user runs it: exit codes, messages and the files it leaves.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "adif/adif_writer.h"
#include "run/log_map_svg.h"
#include "run/salvage_report.h"
#include "support/temp_dir.h"
#include "tolvane_version.h"
#include "tools/log_generator.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kHeader =
    "Log recovered from Logger32 log file (ISD).\r\n"
    "Written by Tolvane " TOLVANE_VERSION_TEXT
    ", the ISD log salvager of the Tolvane developers.\r\n"
    "<EOH>\r\n";

// The two texts are the whole captured streams, so an expected message needs its final newline,
// and an empty string means the program wrote nothing at all to that stream.
struct CliResult {
    int exitCode;
    std::string out;
    std::string err;
};

// Makes one shell word of any text: inside single quotes the shell takes every character as it is,
// and a single quote itself is written by closing, escaping and reopening, so it's becomes
// 'it'\''s'. An empty argument becomes '' and still reaches the program as an operand, which the
// cases with an empty file name in UsageErrorsSayWhatIsWrong need.
std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args,
                 const std::string& program = TOLVANE_CLI_PATH) {
    std::string command = Quote(program);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(dir.File("stdout.txt")) + " 2>" + Quote(dir.File("stderr.txt")) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WEXITSTATUS(status), ReadBytes(dir.File("stdout.txt")), ReadBytes(dir.File("stderr.txt"))};
}

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.File(""))) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::uint8_t> OneRecordLog(const std::string& dateText = "39000.5") {
    tools::IsdRecord record;
    record.dateText = dateText;
    record.field[4] = "DL1ABC";
    auto bytes = tools::EncodeRecord(record);
    bytes.resize(bytes.size() + 10, 0);
    return bytes;
}

// A source of 0 bytes is a success, not an error. With OUTPUT left out, the file is made beside
// the source with .isd changed to .adi.
TEST(Cli, EmptySourceGivesTheHeaderAlone) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), std::string());
    const auto result = RunCli(dir, {dir.File("log.isd")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "0 QSOs were recovered and saved in the ADIF file.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(dir.File("log.adi")), kHeader) << "the output name is derived from the source";
}

// Names every operand and the decimal symbol, so nothing is derived or learned and the verbose
// text says where the symbol came from.
TEST(Cli, OneRecordVerbose) {
    TempDir dir;
    WriteBytes(dir.File("my.log.isd"), OneRecordLog());
    const auto result = RunCli(dir, {"--verbose", "--decimal-symbol", ".", dir.File("my.log.isd"), dir.File("out")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "1 QSOs were recovered and saved in the ADIF file.\n"
              "complete: 1, cut short: 0, dropped for their date: 0\n"
              "decimal symbol: \".\" (named with --decimal-symbol)\n");
    // The number in each tag is the length of its value: 8 for 20061010, 6 for 120000 and 6 for
    // DL1ABC. The line ends in CR LF like the header's lines.
    EXPECT_EQ(ReadBytes(dir.File("out")), kHeader + "<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:6>DL1ABC <EOR>\r\n");
    EXPECT_FALSE(fs::exists(dir.File("out.adi"))) << "a name without extension stays without one";
}

// --verbose says which decimal symbol the run read the dates with, and why.
TEST(Cli, VerboseSaysWhichDecimalSymbolAndWhy) {
    const std::string kCounts =
        "1 QSOs were recovered and saved in the ADIF file.\n"
        "complete: 1, cut short: 0, dropped for their date: 0";
    const struct {
        std::string dateText;
        std::vector<std::string> options;
        std::string afterCounts;
        std::string qsoDate, timeOn;
        const char* why;
    } cases[] = {
        {"39000.5",
         {"--decimal-symbol=,"},
         "; read with the other decimal symbol \".\": 1 date texts, 0 TIME_OFF texts\n"
         "decimal symbol: \",\" (named with --decimal-symbol)\n",
         "20061010",
         "120000",
         "a named symbol is tried first; a text that does not read with it is read with the other"},
        {"39000,5",
         {},
         "\ndecimal symbol: \",\" (learned from the log: 1 date texts read only with it, 0 only with \".\")\n",
         "20061010",
         "120000",
         ""},
        {"39000",
         {},
         "\ndecimal symbol: \".\" (the regional setting: the log's date texts did not tell)\n",
         "20061010",
         "000000",
         "a whole day reads with either symbol: the regional one, \".\" here"},
    };
    // The regional symbol as this test sets it, whatever the machine's.
    const char* const locale = std::getenv("LC_ALL");
    const std::string before = locale == nullptr ? "" : locale;
    ASSERT_EQ(::setenv("LC_ALL", "C", 1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dateText + " " + c.why);
        TempDir dir;
        WriteBytes(dir.File("log.isd"), OneRecordLog(c.dateText));
        std::vector<std::string> args = {"-v"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.File("log.isd"));
        const auto result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, kCounts + c.afterCounts);
        EXPECT_EQ(result.err, "") << "nothing was lost, so there is nothing to warn of";
        EXPECT_EQ(ReadBytes(dir.File("log.adi")),
                  kHeader + "<QSO_DATE:8>" + c.qsoDate + " <TIME_ON:6>" + c.timeOn + " <CALL:6>DL1ABC <EOR>\r\n");
    }
    if (locale == nullptr) ::unsetenv("LC_ALL");
    else ::setenv("LC_ALL", before.c_str(), 1);
}

// One failing run. The reason is compared to the end, so it includes its full stop.
struct FailureCase {
    std::string source;  // relative to the test folder; "" for the folder itself
    std::string output;
    std::string failedFile;  // the file the message names: "source" or "output"
    std::string reason;
    // True only for /dev/full, which is there before and after the run; false elsewhere shows that
    // the failed run made no output.
    bool outputExistsAfter;
};

TEST(Cli, FailuresNameTheFileAndTheReason) {
    const FailureCase cases[] = {
        {"missing.isd", "out.adi", "source", "File not found.", false},
        {"no-folder/log.isd", "out.adi", "source", "Invalid filename.", false},
        {"log.isd", "no-folder/out.adi", "output", "Invalid filename.", false},
        {"", "out.adi", "source", "Is a folder, not a file.", false},
        {"log.isd", "/dev/full", "output", "Is a device, not a file.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output);
        TempDir dir;
        WriteBytes(dir.File("log.isd"), OneRecordLog());
        const std::string source = c.source.empty() ? dir.path().string() : dir.File(c.source);
        const std::string output = c.output[0] == '/' ? c.output : dir.File(c.output);
        const auto result = RunCli(dir, {"-q", source, output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "tolvane-cli: " + (c.failedFile == "source" ? source : output) + ": " + c.reason + "\n");
        EXPECT_EQ(fs::exists(output), c.outputExistsAfter);
    }
}

// Only a file is a log. What else a name may denote is refused before
// anything is touched: no permission changed, no output made, no wait.
TEST(Cli, SourcesThatAreNoFileAreRefusedUntouched) {
    TempDir dir;
    // Neither mode has a write bit for group or others, so the usual umask of 022 takes nothing
    // from it and stat can be compared with the same number.
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0555), 0);
    // Opening a pipe for reading normally waits until someone opens it for writing, and nobody
    // does here. A program that opened it before looking at its type would hang in RunCli.
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0444), 0);
    const struct {
        std::string source;
        // 0 means that the mode is not checked: /dev/zero belongs to the system, not to the test.
        mode_t mode;
        const char* why;
    } cases[] = {
        {dir.File("folder"), 0555, "a folder keeps its mode"},
        {dir.File("pipe"), 0444, "a named pipe with no writer must not block the run"},
        {"/dev/zero", 0, "a device would never end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto result = RunCli(dir, {"-q", c.source, dir.File("out.adi")});
        EXPECT_EQ(result.exitCode, 1);
        // rfind with position 0 looks only at the start, so this asks whether the message begins
        // with the text. The rest differs with the kind of thing refused.
        EXPECT_EQ(result.err.rfind("tolvane-cli: " + c.source + ": Is a ", 0), 0u) << result.err;
        EXPECT_FALSE(fs::exists(dir.File("out.adi")));
        if (c.mode != 0) {
            struct stat info {};
            ASSERT_EQ(::stat(c.source.c_str(), &info), 0);
            // The mask drops the file type that st_mode also holds and keeps the permission bits
            // with setuid, setgid and sticky.
            EXPECT_EQ(info.st_mode & 07777, c.mode);
        }
    }
}

// Four names for one file: the same path, a symbolic link, a hard link and a path with /./ in it.
// Comparing the names as text would catch only the first, and a hard link has no target to follow,
// so the files themselves have to be compared.
TEST(Cli, SameFileIsRefusedAndTheSourceKept) {
    TempDir dir;
    const auto source = dir.File("log.isd");
    const auto log = OneRecordLog();
    WriteBytes(source, log);
    fs::create_symlink(source, dir.File("link.adi"));
    fs::create_hard_link(source, dir.File("hard.adi"));
    for (const std::string& output :
         {source, dir.File("link.adi"), dir.File("hard.adi"), dir.path().string() + "/./log.isd"}) {
        SCOPED_TRACE(output);
        const auto result = RunCli(dir, {source, output});
        EXPECT_EQ(result.exitCode, 1);
        // The source is also an existing ISD log, which as an output would earn the "exists and is
        // not an ADIF file" refusal. The message expected here shows that the same-file check
        // comes first.
        EXPECT_EQ(result.err, "tolvane-cli: The output file must not be the source file!\n");
        // Opening the output for writing would have emptied the source, so a refusal that came too
        // late would show here.
        EXPECT_EQ(ReadBytes(source), std::string(log.begin(), log.end()));
    }
}

// The source is only ever read: its bytes and its permissions stay as they
// were, whether the run succeeds or fails, named directly or through a link.
TEST(Cli, SourceKeepsItsModeAndBytes) {
    // Both modes withhold writing even from the owner, and each is tried with a run that succeeds
    // and one that fails because the output folder is missing.
    const struct {
        mode_t mode;
        bool throughLink;
        std::string output;  // relative to the test folder
        int exitCode;
    } cases[] = {
        {0444, false, "out.adi", 0},
        {0400, true, "out.adi", 0},
        {0400, true, "no-folder/out.adi", 1},
        {0444, false, "no-folder/out.adi", 1},
    };
    for (const auto& c : cases) {
        // The mode appears in decimal in a failure message: 0444 as 292, 0400 as 256.
        SCOPED_TRACE(std::to_string(c.mode) + (c.throughLink ? " through a link -> " : " -> ") + c.output);
        TempDir dir;
        const auto source = dir.File("log.isd");
        WriteBytes(source, OneRecordLog());
        // Set after the bytes are written, since an ordinary user could not open the file for
        // writing afterwards. chmod also sets the mode exactly, without the umask.
        ASSERT_EQ(::chmod(source.c_str(), c.mode), 0);
        const auto before = ReadBytes(source);
        if (c.throughLink) fs::create_symlink(source, dir.File("link.isd"));
        const auto named = c.throughLink ? dir.File("link.isd") : source;
        EXPECT_EQ(RunCli(dir, {"-q", named, dir.File(c.output)}).exitCode, c.exitCode);
        struct stat info {};
        // Looks at the source by its own name, also when the run was given the link.
        ASSERT_EQ(::stat(source.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        EXPECT_EQ(ReadBytes(source), before);
    }
}

const std::string kEarlierReport = std::string(run::kReportHeader) + "\r\n99,complete,4,20061010,120000,DL1ABC,,\r\n";

// What the run writes must be a file (or nothing yet). Anything else is
// refused with what it is, before any file is touched: an existing report
// keeps its bytes, and no output is made.
TEST(Cli, OutputsThatAreNoFileAreRefusedUntouched) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), OneRecordLog());
    ASSERT_EQ(::mkdir(dir.File("folder").c_str(), 0755), 0);
    ASSERT_EQ(::mkfifo(dir.File("pipe").c_str(), 0644), 0);
    const std::string kOwnStreams = "Is where this program's own messages go: its standard input, output or error.";
    const struct {
        std::string output;
        std::string report;
        std::string named;  // the name the message gives
        std::string reason;
        const char* why;
        std::string map{};
    } cases[] = {
        {dir.File("folder"), "", dir.File("folder"), "Is a folder, not a file.", ""},
        {dir.File("pipe"), "", dir.File("pipe"), "Is a named pipe (FIFO), not a file.", "a run would wait for ever"},
        {"/dev/null", "", "/dev/null", "Is a device, not a file.", ""},
        {"/dev/stdout", "", "/dev/stdout", kOwnStreams, "standard output goes to a file here"},
        {dir.File("out.adi"), dir.File("pipe"), dir.File("pipe"), "Is a named pipe (FIFO), not a file.", "a report"},
        {dir.File("out.adi"), dir.File("folder"), dir.File("folder"), "Is a folder, not a file.", ""},
        {dir.File("out.adi"), "/dev/stderr", "/dev/stderr", kOwnStreams, ""},
        {dir.File("no-folder/out.adi"), dir.File("prev.csv"), dir.File("no-folder/out.adi"), "Invalid filename.",
         "a failed start leaves an existing report as it was"},
        {dir.File("out.adi"), "", dir.File("pipe"), "Is a named pipe (FIFO), not a file.", "a map", dir.File("pipe")},
        {dir.File("out.adi"), "", "/dev/null", "Is a device, not a file.", "a map", "/dev/null"},
        {dir.File("out.adi"), "", "/dev/stdout", kOwnStreams, "a map", "/dev/stdout"},
        {dir.File("out.adi"), "", dir.File("folder"), "Is a folder, not a file.", "a map", dir.File("folder")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output + " " + c.report + " " + c.why);
        WriteBytes(dir.File("prev.csv"), kEarlierReport);
        std::vector<std::string> args = {"-q", dir.File("log.isd"), c.output};
        if (!c.report.empty()) args.insert(args.begin(), {"--report", c.report});
        if (!c.map.empty()) args.insert(args.begin(), {"--map", c.map});
        const auto result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "tolvane-cli: " + c.named + ": " + c.reason + "\n");
        EXPECT_FALSE(fs::exists(dir.File("out.adi")));
        EXPECT_EQ(ReadBytes(dir.File("prev.csv")), kEarlierReport);
    }
}

// An existing file is replaced without a question only when Tolvane wrote
// it (or it holds nothing): an earlier salvage as the output, an earlier
// report as the report, an earlier map as the map. Anything else is
// refused before anything is touched, its bytes unchanged, whatever role it
// is named in.
TEST(Cli, OnlyAFileTolvaneWroteIsReplaced) {
    TempDir dir;
    const std::vector<std::uint8_t> logBytes = OneRecordLog();
    WriteBytes(dir.File("log.isd"), logBytes);
    const std::string salvage = kHeader + "<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:3>OLD <EOR>\r\n";
    const std::string map = std::string(run::kLogMapStart) +
                            "453\" height=\"100\" viewBox=\"0 0 453 100\" role=\"img\">\n" +
                            std::string(run::kLogMapTitle) + "old.isd</title>\n</svg>\n";
    enum Role { Output = 1, Report = 2, Map = 4 };
    const struct {
        std::string bytes;
        int replacedAs;  // the roles in which it is replaced
        const char* what;
    } cases[] = {
        {std::string("\x3C\x01\x00\x00\x27\x00", 6) + "39000.5", 0,
         "a log whose length word begins with '<' (a record of 316 bytes)"},
        {"Exported by OtherLog\r\n<ADIF_VER:5>3.1.4 <PROGRAMID:8>OtherLog <EOH>\r\n<CALL:5>DL1AB <EOR>\r\n", 0,
         "another program's ADIF export"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX><HEADER></HEADER><RECORDS/></ADX>\n", 0, "an ADX logbook"},
        {"<!DOCTYPE html>\n<html><body>my QSOs</body></html>\n", 0, "an HTML page"},
        {"Notes: an ADIF header ends with <eoh>\r\n", 0, "a text that mentions <eoh>"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>\n", 0,
         "a picture of another program's"},
        {"Log recovered from Logger32 log file (ISD). And more\r\n", 0, "the header's words, not its line"},
        {salvage, Output, "an earlier salvage"},
        {"\xEF\xBB\xBF" + salvage, Output, "a salvage an editor saved with a byte-order mark"},
        {"Log recovered from Logger32 log file (ISD).\n<EOH>\n", Output, "a salvage with LF line ends"},
        {kEarlierReport, Report, "an earlier report"},
        {map, Map, "an earlier map"},
        {"", Output | Report | Map, "an empty file"},
        {" \r\n\t\r\n", Output | Report | Map, "blanks only"},
        {std::string(8192, ' ') + "my notes", 0, "blanks, then more than the run looks at"},
    };
    for (const auto& c : cases) {
        for (const Role role : {Output, Report, Map}) {
            SCOPED_TRACE(std::string(c.what) + " as the " +
                         (role == Output   ? "output"
                          : role == Report ? "report"
                                           : "map"));
            const std::string named = dir.File("named");
            fs::remove(named);
            fs::remove(dir.File("out.adi"));
            WriteBytes(named, c.bytes);
            std::vector<std::string> args = {"-q", dir.File("log.isd"), role == Output ? named : dir.File("out.adi")};
            if (role == Report) args.insert(args.begin(), {"--report", named});
            if (role == Map) args.insert(args.begin(), {"--map", named});
            const auto result = RunCli(dir, args);
            if ((c.replacedAs & role) != 0) {
                EXPECT_EQ(result.exitCode, 0) << result.err;
                EXPECT_NE(ReadBytes(named), c.bytes);
                continue;
            }
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_EQ(result.err,
                      "tolvane-cli: " + named + " exists and was not written by Tolvane; it was left as it is.\n");
            EXPECT_EQ(ReadBytes(named), c.bytes);
            EXPECT_FALSE(fs::exists(dir.File("out.adi"))) << "refused before anything is touched";
        }
    }
}

// A name of an ISD log is never written, whatever it holds or whether it
// exists: the two names swapped leave the log byte for byte.
TEST(Cli, ANameOfAnIsdLogIsNeverWritten) {
    TempDir dir;
    const std::vector<std::uint8_t> logBytes = OneRecordLog();
    const std::string log(logBytes.begin(), logBytes.end());
    WriteBytes(dir.File("log.isd"), log);
    const struct {
        std::string name;
        std::string bytes;  // "": the name is free
        bool asReport;
        const char* why;
    } cases[] = {
        {"other.isd", log, false, "an ISD log"},
        {"other.ISD", kHeader, false, "an .isd name, in any case, even holding a salvage"},
        {"new.isd", "", false, "an .isd name that is free"},
        {"prev.isd", "", true, "a report named as a log"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name + ": " + c.why);
        const std::string named = dir.File(c.name);
        if (!c.bytes.empty()) WriteBytes(named, c.bytes);
        std::vector<std::string> args = {"-q", dir.File("log.isd"), c.asReport ? dir.File("out.adi") : named};
        if (c.asReport) args.insert(args.begin(), {"--report", named});
        const auto result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 1);
        const std::string kind = c.asReport ? "a salvage report" : "an ADIF file";
        const std::string tail = !c.bytes.empty() ? "; it was left as it is.\n" : "; nothing was written.\n";
        EXPECT_EQ(result.err, "tolvane-cli: " + named + " is the name of an ISD log, not of " + kind + tail);
        if (!c.bytes.empty()) EXPECT_EQ(ReadBytes(named), c.bytes);
        else EXPECT_FALSE(fs::exists(named));
        EXPECT_FALSE(fs::exists(dir.File("out.adi")));
    }

    // The names swapped after a run: the log stays byte for byte.
    ASSERT_EQ(RunCli(dir, {"-q", dir.File("log.isd")}).exitCode, 0);
    const auto swapped = RunCli(dir, {dir.File("log.adi"), dir.File("log.isd")});
    EXPECT_EQ(swapped.exitCode, 1);
    EXPECT_EQ(swapped.err, "tolvane-cli: " + dir.File("log.isd") +
                               " is the name of an ISD log, not of an ADIF file; it was left as it is.\n");
    EXPECT_EQ(ReadBytes(dir.File("log.isd")), log);
}

// A rerun over an output whose name is as long as a name may be: the new
// file beside it fits in a name too.
TEST(Cli, ARerunOverALongOutputNameSucceeds) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), OneRecordLog());
    const std::string output = dir.File(std::string(246, 'n') + ".adi");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const auto result = RunCli(dir, {"-q", dir.File("log.isd"), output});
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(ReadBytes(output).substr(0, kHeader.size()), kHeader);
    }
    EXPECT_EQ(NamesIn(dir),
              (std::vector<std::string>{"log.isd", std::string(246, 'n') + ".adi", "stderr.txt", "stdout.txt"}));
}

// What refuses a run is named: a folder this user may not write in, or a
// sticky one, where only a file's owner may replace it; and what of a
// replaced file could not be kept is said. Run as another user, which
// takes root to arrange.
TEST(Cli, TheFolderThatRefusesIsNamedAndWhatCouldNotBeKeptIsSaid) {
    if (::geteuid() != 0) GTEST_SKIP() << "running tolvane-cli as another user takes root";
    TempDir dir;
    ASSERT_EQ(::chmod(dir.File("").c_str(), 0755), 0);
    WriteBytes(dir.File("log.isd"), OneRecordLog());
    const struct {
        std::string folder;
        mode_t folderMode;
        uid_t outputOwner;
        int exitCode;
        std::string said;
        const char* why;
    } cases[] = {
        {"read-only", 0555, 65534, 1,
         ": File access denied: the folder " + dir.File("read-only") + " may not be written.\n",
         "a file this user may write, in a folder it may not"},
        {"sticky", 01777, 0, 1,
         ": File access denied: the folder " + dir.File("sticky") +
             " is sticky, where only the owner of a file may "
             "replace it.\n",
         "another user's file in a sticky folder"},
        {"open", 0777, 0, 0, ": its owner and group could not be kept from the file it replaced.\n",
         "another user's file, replaced, is this user's now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string folder = dir.File(c.folder);
        const std::string output = folder + "/out.adi";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        WriteBytes(output, kHeader);
        ASSERT_EQ(::chown(output.c_str(), c.outputOwner, c.outputOwner), 0);
        ASSERT_EQ(::chmod(output.c_str(), 0666), 0);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        const auto result = RunCli(
            dir,
            {"--reuid=65534", "--regid=65534", "--clear-groups", TOLVANE_CLI_PATH, "-q", dir.File("log.isd"), output},
            "setpriv");
        EXPECT_EQ(result.exitCode, c.exitCode);
        EXPECT_EQ(result.err, "tolvane-cli: " + output + c.said);
        if (c.exitCode != 0) {
            EXPECT_EQ(ReadBytes(output), kHeader);
        }
    }
}

// Starts tolvane-cli with `args`, its standard output on `stdoutFd` and its
// standard error into `stderrPath`; its wait status.
int RunCliOn(int stdoutFd, const std::string& stderrPath, const std::vector<std::string>& args) {
    std::vector<char*> argv = {const_cast<char*>(TOLVANE_CLI_PATH)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int err = ::open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (::dup2(stdoutFd, STDOUT_FILENO) < 0 || err < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
        ::execv(TOLVANE_CLI_PATH, argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
}

// A summary that cannot reach standard output (a full disk, a pipe whose
// reader is gone, as in `tolvane-cli ... | true`) is no success, but costs
// nothing else: the program is not ended by SIGPIPE, the ADIF file and the
// map are whole, and the exit status and standard error say what failed.
TEST(Cli, SummaryThatCannotBeWrittenIsNoSuccess) {
    for (const bool closedPipe : {false, true}) {
        SCOPED_TRACE(closedPipe ? "a pipe that nobody reads" : "/dev/full");
        TempDir dir;
        WriteBytes(dir.File("log.isd"), OneRecordLog());
        int stdoutFd = -1;
        int pipeEnds[2] = {-1, -1};
        if (closedPipe) {
            ASSERT_EQ(::pipe(pipeEnds), 0);
            ::close(pipeEnds[0]);
            stdoutFd = pipeEnds[1];
        } else {
            stdoutFd = ::open("/dev/full", O_WRONLY);
            ASSERT_GE(stdoutFd, 0);
        }
        const int status =
            RunCliOn(stdoutFd, dir.File("stderr.txt"), {"-q", "--map", dir.File("m.svg"), dir.File("log.isd")});
        ::close(stdoutFd);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_EQ(ReadBytes(dir.File("stderr.txt")),
                  "tolvane-cli: the summary could not be written to standard output.\n");
        EXPECT_NE(ReadBytes(dir.File("log.adi")).find("<CALL:6>DL1ABC"), std::string::npos)
            << "the ADIF file is complete all the same";
        const std::string map = ReadBytes(dir.File("m.svg"));
        EXPECT_NE(map.find("</svg>"), std::string::npos) << "the map is drawn all the same";
    }
}

TEST(Cli, NotesSayWhatCouldNotBeSaved) {
    TempDir dir;
    tools::IsdRecord cut;
    cut.field[4] = "DL1ABC";
    cut.rawLength[9] = {{0x00, 0x21}};  // a length far over its limit
    auto cutLog = tools::EncodeRecord(cut);
    cutLog.resize(cutLog.size() + 10, 0);
    WriteBytes(dir.File("cut.isd"), cutLog);
    WriteBytes(dir.File("text.isd"), std::string("Not a log at all.\n"));
    WriteBytes(dir.File("empty.isd"), std::string());
    std::vector<std::uint8_t> pointLog;
    for (int i = 0; i < 12; ++i) {
        tools::IsdRecord record;
        record.dateText = std::to_string(39000 + i) + ".25";
        record.field[4] = "DL1ABC";
        const auto bytes = tools::EncodeRecord(record);
        pointLog.insert(pointLog.end(), bytes.begin(), bytes.end());
    }
    WriteBytes(dir.File("point.isd"), pointLog);
    tools::IsdRecord noCall;  // a line written all the same, and told as suspect
    WriteBytes(dir.File("nocall.isd"), tools::EncodeRecord(noCall));
    const std::string cutNote =
        "tolvane-cli: the one QSO line was cut short by damage and holds only the fields read before it; ";
    const struct {
        std::vector<std::string> args;
        std::string err;
        const char* why;
    } cases[] = {
        {{dir.File("cut.isd")}, cutNote + "--report FILE lists it with where it stands in the log.\n", "one: singular"},
        {{"--report", dir.File("r.csv"), dir.File("cut.isd")},
         cutNote + "the report " + dir.File("r.csv") + " lists it.\n",
         "the report that was asked for"},
        {{"-q", dir.File("cut.isd")}, "", "quiet: no notes"},
        {{dir.File("text.isd")},
         "tolvane-cli: no QSO records were found in " + dir.File("text.isd") + ". Is it a Logger32 log (.isd)?\n",
         ""},
        {{dir.File("empty.isd")}, "", "an empty source is no surprise"},
        {{"--decimal-symbol", ",", dir.File("point.isd")}, "", "a named symbol not the log's own loses nothing"},
        {{dir.File("nocall.isd")},
         "tolvane-cli: the one QSO line looks suspect: it has no call sign shaped like one or a date outside "
         "1930-2099 (a carve leaves such lines out); --report FILE marks it with the reason.\n",
         "a line with no CALL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        std::vector<std::string> args = c.args;
        args.push_back(dir.File("out.adi"));
        const auto result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 0) << "the run itself did not fail";
        EXPECT_EQ(result.err, c.err);
    }
}

// --suspect-apart: the suspect lines go to NAME-suspect.adi beside the
// output, derived or named, and stdout says how many went there; the exit
// status is a success's.
TEST(Cli, SuspectApartWritesTheSuspectLinesBesideTheOutput) {
    TempDir dir;
    std::vector<std::uint8_t> log = OneRecordLog();
    const auto noCall = tools::EncodeRecord(tools::IsdRecord{});
    log.insert(log.end(), noCall.begin(), noCall.end());
    WriteBytes(dir.File("log.isd"), log);
    const struct {
        std::vector<std::string> args;
        std::string output;
        std::string suspect;
    } cases[] = {
        {{dir.File("log.isd")}, dir.File("log.adi"), dir.File("log-suspect.adi")},
        {{dir.File("log.isd"), dir.File("clean.v2.adi")}, dir.File("clean.v2.adi"), dir.File("clean.v2-suspect.adi")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = {"--suspect-apart", "--decimal-symbol", "."};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const auto result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out, "1 QSOs were recovered and saved in the ADIF file.\n1 suspect line was written to " +
                                  c.suspect + " instead.\n");
        EXPECT_EQ(result.err,
                  "tolvane-cli: 1 of the 2 QSO lines looks suspect: 1 has no call sign shaped like one or "
                  "a date outside 1930-2099 (a carve leaves such lines out); it was written to " +
                      c.suspect + " instead of the ADIF file; --report FILE marks it with the reason.\n");
        EXPECT_EQ(ReadBytes(c.output).find("<CALL:0>"), std::string::npos);
        EXPECT_EQ(ReadBytes(c.suspect).find("<CALL:"), std::string::npos) << "the line with no CALL";
        EXPECT_NE(ReadBytes(c.suspect).find("<EOR>"), std::string::npos);
    }
}

TEST(Cli, UsageErrorsSayWhatIsWrong) {
    TempDir dir;
    const struct {
        std::vector<std::string> args;
        std::string complaint;
    } cases[] = {
        {{}, "missing SOURCE operand"},
        {{"-q"}, "missing SOURCE operand"},
        {{"--bogus", "x.isd"}, "unrecognized option '--bogus'"},
        {{"-x", "x.isd"}, "invalid option -- 'x'"},
        {{"-qx", "x.isd"}, "invalid option -- 'x'"},
        {{"--quiet=yes", "x.isd"}, "option '--quiet' doesn't allow an argument"},
        {{"x.isd", "--decimal-symbol"}, "option '--decimal-symbol' requires an argument"},
        {{"--report"}, "option '--report' requires an argument"},
        {{"--decimal-symbol", "ab", "x.isd"}, "invalid decimal symbol 'ab': it must be \".\" or \",\""},
        {{"--decimal-symbol=", "x.isd"}, "invalid decimal symbol '': it must be \".\" or \",\""},
        // Each of these read a log's date texts with a symbol they are never
        // written with, and dropped nearly every record.
        {{"--decimal-symbol", "5", "x.isd"}, "invalid decimal symbol '5': it must be \".\" or \",\""},
        {{"--decimal-symbol", "e", "x.isd"}, "invalid decimal symbol 'e': it must be \".\" or \",\""},
        {{"--decimal-symbol", " ", "x.isd"}, "invalid decimal symbol ' ': it must be \".\" or \",\""},
        {{"--decimal-symbol", "\xFE", "x.isd"}, "invalid decimal symbol '\xFE': it must be \".\" or \",\""},
        {{"--decimal-symbol", "\xE2\x82\xAC", "x.isd"},
         "invalid decimal symbol '\xE2\x82\xAC': it must be \".\" or \",\""},
        {{"a", "b", "c"}, "extra operand 'c'"},
        {{""}, "the SOURCE file name is empty"},
        {{"x.isd", ""}, "the OUTPUT file name is empty"},
        {{"--report", "", "x.isd"}, "the --report file name is empty"},
        {{"--report=", "x.isd"}, "the --report file name is empty"},
        {{"-"}, "'-' as the SOURCE file: standard input and output are not supported; name a file (e.g. ./-)"},
        {{"x.isd", "-"}, "'-' as the OUTPUT file: standard input and output are not supported; name a file (e.g. ./-)"},
        {{"--report", "-", "x.isd"},
         "'-' as the --report file: standard input and output are not supported; name a file (e.g. ./-)"},
        {{"--strict-adif", "--code-page", "koi8-r", "x.isd"},
         "unknown code page 'koi8-r': it must be one of windows-1250, -1251, -1252, -1253, -1254, -1257"},
        // The default form writes the log's bytes as they are: a code page would change nothing.
        {{"--code-page", "windows-1251", "x.isd"},
         "--code-page is for --strict-adif: the default form writes the log's bytes as they are"},
        // A carve leaves out the lines it would set apart.
        {{"--suspect-apart", "--carve", "x.isd"},
         "--suspect-apart is not for --carve: a carve leaves the lines that are no QSOs out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.complaint);
        const auto result = RunCli(dir, c.args);
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "tolvane-cli: " + c.complaint + "\nTry 'tolvane-cli --help' for more information.\n");
    }
}

TEST(Cli, HelpVersionAndCombinedShortOptions) {
    TempDir dir;
    for (const std::string help : {"--help", "-h", "-qh"}) {
        const auto result = RunCli(dir, {help});
        EXPECT_EQ(result.exitCode, 0) << help;
        EXPECT_EQ(result.out.rfind("Usage: tolvane-cli [options] SOURCE [OUTPUT]\n", 0), 0u) << help;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_EQ(RunCli(dir, {"--version"}).out, "tolvane-cli " TOLVANE_VERSION_TEXT "\n");

    WriteBytes(dir.File("log.isd"), OneRecordLog());
    const auto result = RunCli(dir, {"-qv", "--decimal-symbol", ".", "--", dir.File("log.isd")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.out.find("complete: 1,"), std::string::npos) << "-qv is -q and -v";
}

// Ten QSOs of 2019-03-02, 8 KB of zeros, ten QSOs of 2019-06-11.
// FNV-1a, 64 bits: the same digest of the same bytes on every system.
std::uint64_t Digest(const std::string& bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    return hash;
}

// Clean, damaged and comma logs, each in both forms. The default form is
// the one it always was: its bytes' digests are those of tolvane-cli before
// the strict form came (January 2027), made again when the generator came to
// write texts up to their limits wherever a record lies, and one table to
// read every record. The strict form holds printable
// ASCII and CR LF only, no empty field, its header, the same QSOs, and says
// what it changed.
TEST(Cli, BothFormsOfCleanDamagedAndCommaLogs) {
    const struct {
        tools::LogKind kind;
        std::uint64_t seed;
        char symbol;
        int damage;
        std::uint64_t defaultDigest;
    } cases[] = {
        {tools::LogKind::Realistic, 5, '.', 8, 0xf92932dd76b706c8ULL},
        {tools::LogKind::Damaged, 6, '.', 25, 0x397b84d34f2c5ad1ULL},
        {tools::LogKind::Damaged, 7, ',', 8, 0xe45af5571071c44cULL},
    };
    ASSERT_EQ(setenv("SOURCE_DATE_EPOCH", "1767225600", 1), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.seed));
        TempDir dir;
        tools::LogOptions options;
        options.kind = c.kind;
        options.seed = c.seed;
        options.targetBytes = std::int64_t{256} * 1024;
        options.decimalSymbol = c.symbol;
        options.damagePercent = c.damage;
        WriteBytes(dir.File("log.isd"), tools::GenerateLog(options));
        ASSERT_EQ(RunCli(dir, {"-q", dir.File("log.isd"), dir.File("default.adi")}).exitCode, 0);
        const auto strict = RunCli(dir, {"-q", "--strict-adif", dir.File("log.isd"), dir.File("strict.adi")});
        ASSERT_EQ(strict.exitCode, 0);

        const std::string asItWas = ReadBytes(dir.File("default.adi"));
        EXPECT_EQ(Digest(asItWas), c.defaultDigest);
        const std::string written = ReadBytes(dir.File("strict.adi"));
        const std::string header = adif::StrictHeaderText(1767225600);
        EXPECT_EQ(written.substr(0, header.size()), header);
        for (std::size_t i = 0; i < written.size(); ++i) {
            const auto byte = static_cast<unsigned char>(written[i]);
            const bool lineBreak = byte == '\r' && i + 1 < written.size() && written[i + 1] == '\n';
            const bool afterCr = byte == '\n' && i > 0 && written[i - 1] == '\r';
            ASSERT_TRUE((byte >= 0x20 && byte <= 0x7E) || lineBreak || afterCr) << "byte " << int{byte} << " at " << i;
        }
        EXPECT_EQ(written.find(":0>"), std::string::npos);
        const auto records = [](const std::string& text) {
            std::size_t count = 0;
            for (std::size_t at = text.find("<EOR>\r\n"); at != std::string::npos; at = text.find("<EOR>\r\n", at + 1))
                ++count;
            return count;
        };
        EXPECT_EQ(records(written), records(asItWas));
        EXPECT_NE(strict.out.find("\nIn the strict ADIF form, "), std::string::npos) << strict.out;
    }
    unsetenv("SOURCE_DATE_EPOCH");
}

// The report's row of a strict line says what changed in it, and its ADIF
// line counts the strict header's six lines.
TEST(Cli, TheReportMarksWhatTheStrictFormChanged) {
    TempDir dir;
    tools::IsdRecord record;
    record.dateText = "39000.5";
    record.field[4] = "DL1ABC";
    record.field[18] = "FT4";
    record.field[19] = "J\xFCrgen";
    record.field[25] = "2007-01-01";  // QSLRDATE
    auto bytes = tools::EncodeRecord(record);
    const auto plain = OneRecordLog();
    bytes.insert(bytes.end(), plain.begin(), plain.end());
    WriteBytes(dir.File("log.isd"), bytes);
    ASSERT_EQ(RunCli(dir, {"-q", "--strict-adif", "--report", dir.File("r.csv"), dir.File("log.isd")}).exitCode, 0);
    const std::string report = ReadBytes(dir.File("r.csv"));
    EXPECT_EQ(report, std::string(run::kReportHeader) +
                          "\r\n5,complete,7,20061010,120000,DL1ABC,,"
                          "strict ADIF: MODE mapped; NAME converted; QSLRDATE left out\r\n" +
                          std::to_string(bytes.size() - plain.size() + 5) + ",complete,8,20061010,120000,DL1ABC,,\r\n");
}

// Ten QSOs of 2019-03-02, 8 KB of zeros, ten QSOs of 2019-06-11.
std::vector<std::uint8_t> LogWithAHole() {
    std::vector<std::uint8_t> log;
    const auto append = [&log](const char* dateText, const char* call) {
        for (int i = 0; i < 10; ++i) {
            tools::IsdRecord record;
            record.dateText = dateText;
            record.field[4] = call;
            const auto bytes = tools::EncodeRecord(record);
            log.insert(log.end(), bytes.begin(), bytes.end());
        }
    };
    append("43526.5", "DL1ABC");
    // Exactly 8192 bytes are added, the number that the report and the verbose text are expected
    // to give for the stretch.
    log.resize(log.size() + 8192, 0);
    // A quarter of a day is 06:00, as half a day is 12:00 in the block before; the verbose text
    // names both times as the borders of the hole.
    append("43627.25", "G4XYZ");
    return log;
}

TEST(Cli, AStretchWithNoReadableQsoIsToldEvenWhenQuietAndDrawn) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), LogWithAHole());
    const auto result =
        RunCli(dir, {"-q", "--report", dir.File("r.csv"), "--map", dir.File("m.svg"), dir.File("log.isd")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "20 QSOs were recovered and saved in the ADIF file.\n");
    EXPECT_EQ(result.err, "tolvane-cli: " + dir.File("log.isd") +
                              ": Parts of the log could not be read: about 56 QSOs logged between 2019-03-02 and "
                              "2019-06-11 may be missing.\n");
    const std::string report = ReadBytes(dir.File("r.csv"));
    EXPECT_NE(report.find(",unread,,,,,,\"8192 bytes with no readable QSO, room for about "), std::string::npos);

    // Well-formed XML that a renderer draws without a complaint, with no
    // script and nothing from outside.
    const std::string svg = ReadBytes(dir.File("m.svg"));
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find("<title"), std::string::npos);
    EXPECT_NE(svg.find("<desc"), std::string::npos);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("href"), std::string::npos);
    const std::string render = "rsvg-convert " + Quote(dir.File("m.svg")) + " -o " + Quote(dir.File("m.png")) + " 2>" +
                               Quote(dir.File("rsvg.txt"));
    ASSERT_EQ(std::system(render.c_str()), 0)
        << "rsvg-convert (apt: librsvg2-bin): " << ReadBytes(dir.File("rsvg.txt"));
    EXPECT_EQ(ReadBytes(dir.File("rsvg.txt")), "");
    EXPECT_GT(fs::file_size(dir.File("m.png")), 1000u);

    const auto verbose = RunCli(dir, {"-v", "--decimal-symbol", ".", dir.File("log.isd"), dir.File("v.adi")});
    EXPECT_NE(verbose.out.find("no readable QSO in 8,192 bytes from byte "), std::string::npos) << verbose.out;
    EXPECT_NE(verbose.out.find("; after 2019-03-02 12:00 DL1ABC (ADIF line 13), before 2019-06-11 06:00 G4XYZ "
                               "(ADIF line 14)\n"),
              std::string::npos)
        << verbose.out;
}

TEST(Cli, TheMapMayNotBeAnotherFileOfTheRun) {
    TempDir dir;
    const std::vector<std::uint8_t> log = LogWithAHole();
    WriteBytes(dir.File("log.isd"), log);
    const std::string refusal =
        "tolvane-cli: The map file must not be the source file, the output file or the report file!\n";
    auto result = RunCli(dir, {"--map", dir.File("log.isd"), dir.File("log.isd")});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, refusal);
    EXPECT_FALSE(fs::exists(dir.File("log.adi"))) << "refused before anything is touched";
    // A new output or report is known for the same file once it is claimed,
    // at the start: nothing is read, and nothing is left.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"-q", "--map", dir.File("log.adi"), dir.File("log.isd")},
             {"-q", "--map", dir.File("./new.csv"), "--report", dir.File("new.csv"), dir.File("log.isd")},
         }) {
        result = RunCli(dir, args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, refusal);
        EXPECT_EQ(NamesIn(dir), (std::vector<std::string>{"log.isd", "stderr.txt", "stdout.txt"}));
    }
    EXPECT_EQ(ReadBytes(dir.File("log.isd")), std::string(log.begin(), log.end()));
}

}  // namespace
}  // namespace tolvane
