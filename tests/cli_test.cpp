// tolvane-cli as a user runs it: exit codes, messages and the files it leaves.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string kHeader =
    "Log recovered from Logger32 log file (ISD).\r\n"
    "Written by Tolvane 1.01, the ISD log salvager of the Tolvane developers.\r\n"
    "<EOH>\r\n";

struct CliResult {
    int exitCode;
    std::string out;
    std::string err;
};

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

CliResult RunCli(const TempDir& dir, const std::vector<std::string>& args) {
    std::string command = Quote(TOLVANE_CLI_PATH);
    for (const auto& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(dir.File("stdout.txt")) + " 2>" + Quote(dir.File("stderr.txt")) + " </dev/null";
    const int status = std::system(command.c_str());
    return {WEXITSTATUS(status), ReadBytes(dir.File("stdout.txt")), ReadBytes(dir.File("stderr.txt"))};
}

std::vector<std::uint8_t> OneRecordLog() {
    tools::IsdRecord record;
    record.field[4] = "DL1ABC";
    auto bytes = tools::EncodeRecord(record);
    bytes.resize(bytes.size() + 10, 0);
    return bytes;
}

TEST(Cli, EmptySourceGivesTheHeaderAlone) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), std::string());
    const auto result = RunCli(dir, {dir.File("log.isd")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "0 QSOs were recovered and saved in the ADIF file.\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(ReadBytes(dir.File("log.adi")), kHeader) << "the output name is derived from the source";
}

TEST(Cli, OneRecordVerbose) {
    TempDir dir;
    WriteBytes(dir.File("my.log.isd"), OneRecordLog());
    const auto result = RunCli(dir, {"--verbose", "--decimal-symbol", ".", dir.File("my.log.isd"), dir.File("out")});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out,
              "1 QSOs were recovered and saved in the ADIF file.\n"
              "complete: 1, cut short: 0, dropped for their date: 0\n");
    EXPECT_EQ(ReadBytes(dir.File("out")),
              kHeader + "<QSO_DATE:8>20061010 <TIME_ON:6>120000 <CALL:6>DL1ABC <EOR>\r\n");
    EXPECT_FALSE(fs::exists(dir.File("out.adi"))) << "a name without extension stays without one";
}

TEST(Cli, DecimalSymbolDecidesTheDates) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), OneRecordLog());
    const auto result = RunCli(dir, {"-v", "--decimal-symbol=,", dir.File("log.isd")});
    EXPECT_EQ(result.out,
              "0 QSOs were recovered and saved in the ADIF file.\n"
              "complete: 0, cut short: 0, dropped for their date: 1\n");
}

struct FailureCase {
    std::string source;  // relative to the test folder; "" for the folder itself
    std::string output;
    std::string message;
    bool outputExistsAfter;
};

TEST(Cli, FailuresEndWithTheirMessage) {
    const FailureCase cases[] = {
        {"missing.isd", "out.adi", "tolvane-cli: File not found.\n", false},
        {"no-folder/log.isd", "out.adi", "tolvane-cli: Invalid filename.\n", false},
        {"log.isd", "no-folder/out.adi", "tolvane-cli: Invalid filename.\n", false},
        {"", "out.adi", "tolvane-cli: File access denied.\n", false},
        {"log.isd", "/dev/full", "tolvane-cli: Disk full.\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " -> " + c.output);
        TempDir dir;
        WriteBytes(dir.File("log.isd"), OneRecordLog());
        const std::string output = c.output[0] == '/' ? c.output : dir.File(c.output);
        const auto result = RunCli(dir, {"-q", c.source.empty() ? dir.path().string() : dir.File(c.source), output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(fs::exists(output), c.outputExistsAfter);
    }
}

TEST(Cli, SameFileIsRefusedAndTheSourceKept) {
    TempDir dir;
    const auto source = dir.File("log.isd");
    const auto log = OneRecordLog();
    WriteBytes(source, log);
    fs::create_symlink(source, dir.File("link.adi"));
    fs::create_hard_link(source, dir.File("hard.adi"));
    for (const std::string& output : {source, dir.File("link.adi"), dir.File("hard.adi"), dir.path().string() + "/./log.isd"}) {
        SCOPED_TRACE(output);
        const auto result = RunCli(dir, {source, output});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "tolvane-cli: The output file must not be the source file!\n");
        EXPECT_EQ(ReadBytes(source), std::string(log.begin(), log.end()));
    }
}

TEST(Cli, ReadOnlySourceBecomesWritableAndIsNotChanged) {
    TempDir dir;
    const auto source = dir.File("log.isd");
    WriteBytes(source, OneRecordLog());
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);
    const auto before = ReadBytes(source);
    EXPECT_EQ(RunCli(dir, {"-q", source}).exitCode, 0);
    struct stat info {};
    ASSERT_EQ(::stat(source.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(ReadBytes(source), before);
}

TEST(Cli, SummaryThatCannotBeWrittenIsNoSuccess) {
    TempDir dir;
    WriteBytes(dir.File("log.isd"), OneRecordLog());
    const std::string command = Quote(TOLVANE_CLI_PATH) + " -q " + Quote(dir.File("log.isd")) +
                                " >/dev/full 2>" + Quote(dir.File("stderr.txt"));
    const int status = std::system(command.c_str());
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ReadBytes(dir.File("stderr.txt")),
              "tolvane-cli: the summary could not be written to standard output.\n");
    EXPECT_NE(ReadBytes(dir.File("log.adi")).find("<CALL:6>DL1ABC"), std::string::npos)
        << "the ADIF file is complete all the same";
}

TEST(Cli, Usage) {
    TempDir dir;
    const struct { std::vector<std::string> args; int exitCode; bool usageOnStdout; const char* why; } cases[] = {
        {{}, 2, false, "no SOURCE"},
        {{"--frobnicate", "x.isd"}, 2, false, "unknown option"},
        {{"--decimal-symbol", "ab", "x.isd"}, 2, false, "the symbol is one character"},
        {{"a", "b", "c"}, 2, false, "three names"},
        {{"--help"}, 0, true, ""},
        {{"-h"}, 0, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const auto result = RunCli(dir, c.args);
        EXPECT_EQ(result.exitCode, c.exitCode);
        const std::string& usage = c.usageOnStdout ? result.out : result.err;
        EXPECT_EQ(usage.rfind("Usage: tolvane-cli [options] SOURCE [OUTPUT]\n", 0), 0u) << usage;
    }
    EXPECT_EQ(RunCli(dir, {"--version"}).out, "tolvane-cli 1.01\n");
}

}  // namespace
}  // namespace tolvane
