// Faults met by a real recovery run, on real files: a full disk, an output
// file deleted between two lines, a source cut short by another program,
// sources that are no log at all, and a source far larger than memory. Each
// run must end with its documented outcome: the header and every completed
// line intact, no partial line except where the failure struck, a clear
// message, and the source as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "run/plain_numbers.h"
#include "run/recovery_run.h"
#include "run/run_summary.h"
#include "run/salvage_report.h"
#include "support/adif_check.h"
#include "support/fault_fixture.h"
#include "support/memory_io.h"
#include "support/recording_front_end.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using testing::RecordingFrontEnd;
using testing::SampleLog;

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// A count as the notes write it: "9,103".
template <typename Count>
std::string Grouped(Count count) {
    return run::GroupedNumber(static_cast<std::int64_t>(count));
}

constexpr std::int64_t kProgressUnit = run::RunFrontEnd::kProgressUnit;  // bytes per progress position

// A folder of its own for each test, removed with everything in it.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "tolvane-fault-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
};

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// FNV-1a over the file's bytes, from `offset` on.
std::uint64_t FileHash(const std::string& path, std::int64_t offset = 0) {
    std::uint64_t hash = 14695981039346656037ull;
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) return 0;
    char buffer[1 << 16];
    ssize_t got;
    while ((got = ::pread(fd, buffer, sizeof buffer, offset)) > 0) {
        for (ssize_t i = 0; i < got; ++i) hash = (hash ^ static_cast<unsigned char>(buffer[i])) * 1099511628211ull;
        offset += got;
    }
    ::close(fd);
    return hash;
}

std::vector<std::string> ExpectedLines(const Bytes& source) {
    testing::MemorySalvage salvage;
    salvage.Run(source);
    return salvage.sink.lines;
}

// How an output file compares with the lines it should hold.
struct OutputShape {
    bool headerIntact = false;
    std::size_t completeLines = 0;  // expected lines found whole, in order
    std::size_t partialBytes = 0;   // bytes after them
    bool partialIsPrefix = false;   // those bytes begin the next expected line
};

OutputShape CompareOutput(const std::string& file, const std::vector<std::string>& expected) {
    OutputShape shape;
    const std::string header = testing::AdifHeaderText();
    if (file.compare(0, header.size(), header) != 0) return shape;
    shape.headerIntact = true;
    std::size_t at = header.size();
    while (shape.completeLines < expected.size()) {
        const std::string& line = expected[shape.completeLines];
        if (at + line.size() > file.size() || file.compare(at, line.size(), line) != 0) break;
        at += line.size();
        ++shape.completeLines;
    }
    shape.partialBytes = file.size() - at;
    shape.partialIsPrefix =
        shape.partialBytes == 0 || (shape.completeLines < expected.size() &&
                                    expected[shape.completeLines].compare(0, shape.partialBytes, file, at) == 0);
    return shape;
}

// Records what the run asks of its front end; `onProgress` stands for
// another program acting while the run goes on.

// Runs and gives the error's text, "" when the run did not fail.
std::string RunForError(const std::string& source, const std::string& output, RecordingFrontEnd& frontEnd) {
    try {
        run::RecoveryRun({source, output, "", '.'}, frontEnd);
    } catch (const RunError& error) {
        return error.what();
    }
    return "";
}

// ---- Sources that are no log ----------------------------------------------

TEST(FaultRun, SourcesWithoutRecordsGiveTheHeaderAlone) {
    struct Case {
        const char* why;
        Bytes bytes;
    } const cases[] = {
        {"0 bytes: the first read ends the scan", {}},
        {"one marker, in front of which no length can stand", {0xFE}},
        {"a block of markers: every length word reads 0xFEFE, over the limit, "
         "and the first five give date texts that are no number",
         Bytes(2048, 0xFE)},
        {"a block and one byte of markers: the lone byte is a block of its own", Bytes(2049, 0xFE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const std::string source = folder.File("log.isd");
        const std::string output = folder.File("log.adi");
        WriteFile(source, c.bytes);
        const std::uint64_t sourceHash = FileHash(source);

        RecordingFrontEnd frontEnd;
        const auto outcome = run::RecoveryRun({source, output, "", '.'}, frontEnd);

        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.qsoCount, 0);
        EXPECT_EQ(frontEnd.Completion(), "0 QSOs were recovered and saved in the ADIF file.");
        EXPECT_EQ(ReadFile(output), testing::AdifHeaderText());
        EXPECT_EQ(FileHash(source), sourceHash);
    }
}

// ---- Another program at work during the run --------------------------------

TEST(FaultRun, OutputDeletedBetweenTwoLinesEndsTheRunWithFileNotFound) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    const std::string output = folder.File("log.adi");
    const std::string keptLink = folder.File("kept.adi");  // sees the deleted file's bytes
    const Bytes log = SampleLog(200);
    WriteFile(source, log);
    const std::uint64_t sourceHash = FileHash(source);
    const auto expected = ExpectedLines(log);

    RecordingFrontEnd frontEnd;
    const std::int64_t deleteAt = 4 * 2048 / kProgressUnit;  // once four blocks are read
    frontEnd.onProgress = [&](std::int64_t position) {
        if (position != deleteAt) return;
        ASSERT_EQ(::link(output.c_str(), keptLink.c_str()), 0);
        ASSERT_EQ(::unlink(output.c_str()), 0);
    };
    EXPECT_EQ(RunForError(source, output, frontEnd), "File not found");

    EXPECT_FALSE(fs::exists(output)) << "the next line must not make the file again";
    EXPECT_TRUE(frontEnd.Completion().empty());
    const OutputShape shape = CompareOutput(ReadFile(keptLink), expected);
    EXPECT_TRUE(shape.headerIntact);
    EXPECT_GT(shape.completeLines, 0u);
    EXPECT_LT(shape.completeLines, expected.size());
    EXPECT_EQ(shape.partialBytes, 0u) << "a failed open writes nothing of the line";
    EXPECT_EQ(FileHash(source), sourceHash);
}

// Another program puts a file of its own under a name of the run between
// two lines (the run's file moved away): that file gets nothing, the run
// says which name was taken over, and the run's file keeps whole lines.
TEST(FaultRun, ANameTakenOverBetweenTwoLinesGetsNothing) {
    const Bytes log = SampleLog(200);
    const auto expected = ExpectedLines(log);
    const std::string theirs = "another program's file\r\n";
    enum class Taken { Output, Report, Map };
    for (const Taken taken : {Taken::Output, Taken::Report, Taken::Map}) {
        TempFolder folder;
        const std::string source = folder.File("log.isd");
        WriteFile(source, log);
        run::RunRequest request{source, folder.File("log.adi"), folder.File("log.csv"), '.'};
        request.mapName = folder.File("log.svg");
        const std::string name = taken == Taken::Output   ? request.outputName
                                 : taken == Taken::Report ? request.reportName
                                                          : request.mapName;
        SCOPED_TRACE(name);
        RecordingFrontEnd frontEnd;
        frontEnd.onProgress = [&](std::int64_t position) {
            if (position != 4 * 2048 / kProgressUnit) return;
            if (fs::exists(name)) fs::rename(name, folder.File("moved"));
            WriteFile(name, Bytes(theirs.begin(), theirs.end()));
        };
        std::string error;
        run::RunOutcome outcome;
        try {
            outcome = run::RecoveryRun(request, frontEnd);
        } catch (const RunError& runError) {
            error = runError.what();
        }
        EXPECT_EQ(ReadFile(name), theirs) << "nothing written into the other program's file";
        EXPECT_TRUE(frontEnd.Completion().empty() || taken == Taken::Report);
        if (taken == Taken::Output) {
            EXPECT_EQ(error, platform::TakenOverText(name));
            const OutputShape shape = CompareOutput(ReadFile(folder.File("moved")), expected);
            EXPECT_TRUE(shape.headerIntact);
            EXPECT_GT(shape.completeLines, 0u);
            EXPECT_EQ(shape.partialBytes, 0u);
        } else if (taken == Taken::Report) {
            EXPECT_EQ(error, "");
            EXPECT_TRUE(outcome.report.removed) << "the report's stop is told";
            EXPECT_EQ(CompareOutput(ReadFile(request.outputName), expected).completeLines, expected.size());
        } else {
            EXPECT_EQ(error, platform::TakenOverText(name) +
                                 ". The map was not written, and what was under its name was left as it was; the ADIF "
                                 "file is complete: " +
                                 run::CompletionText(static_cast<std::int64_t>(expected.size())));
            EXPECT_EQ(CompareOutput(ReadFile(request.outputName), expected).completeLines, expected.size());
        }
    }
}

// Whatever another program puts under the output's name between two lines
// (the run's file moved away), the run stops with the name taken over
// rather than writing there or waiting on it, and the moved file keeps
// whole lines.
TEST(FaultRun, WhateverTakesOverTheOutputsNameGetsNothing) {
    const Bytes log = SampleLog(200);
    const auto expected = ExpectedLines(log);
    const std::string theirs = "another program's file\r\n";
    struct Case {
        const char* why;
        std::function<void(const std::string& name, const std::string& other)> put;
        std::function<bool(const std::string& name, const std::string& other)> untouched;
    } const cases[] = {
        {"a named pipe: no reader ever comes, so an open for writing would wait or fail",
         [](const std::string& name, const std::string&) { ASSERT_EQ(::mkfifo(name.c_str(), 0600), 0); },
         [](const std::string& name, const std::string&) { return fs::is_fifo(name); }},
        {"a folder", [](const std::string& name, const std::string&) { fs::create_directory(name); },
         [](const std::string& name, const std::string&) { return fs::is_empty(name); }},
        {"a link to another program's file",
         [&](const std::string& name, const std::string& other) {
             WriteFile(other, Bytes(theirs.begin(), theirs.end()));
             fs::create_symlink(other, name);
         },
         [&](const std::string&, const std::string& other) { return ReadFile(other) == theirs; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const std::string source = folder.File("log.isd");
        const std::string output = folder.File("log.adi");
        const std::string other = folder.File("theirs.adi");
        WriteFile(source, log);
        RecordingFrontEnd frontEnd;
        frontEnd.onProgress = [&](std::int64_t position) {
            if (position != 4 * 2048 / kProgressUnit) return;
            fs::rename(output, folder.File("moved"));
            c.put(output, other);
        };
        EXPECT_EQ(RunForError(source, output, frontEnd), platform::TakenOverText(output));
        EXPECT_TRUE(c.untouched(output, other)) << "nothing written into what took the name";
        EXPECT_TRUE(frontEnd.Completion().empty());
        const OutputShape shape = CompareOutput(ReadFile(folder.File("moved")), expected);
        EXPECT_TRUE(shape.headerIntact);
        EXPECT_GT(shape.completeLines, 0u);
        EXPECT_LT(shape.completeLines, expected.size());
        EXPECT_EQ(shape.partialBytes, 0u);
    }
}

TEST(FaultRun, SourceCutShortDuringTheRunEndsAtItsNewEnd) {
    const Bytes log = SampleLog(200);
    const std::int64_t blocksBeforeCut = 4;
    const std::int64_t readBeforeCut = blocksBeforeCut * 2048;
    struct Case {
        std::int64_t newSize;
        std::int64_t bytesScanned;  // the source the run sees in all
        const char* why;
    } const cases[] = {
        {0, readBeforeCut, "emptied: the next read delivers nothing"},
        {readBeforeCut - 700, readBeforeCut, "cut inside the block in hand: that block is scanned as read"},
        {readBeforeCut + 700, readBeforeCut + 700, "cut inside the next block: a short last read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TempFolder folder;
        const std::string source = folder.File("log.isd");
        const std::string output = folder.File("log.adi");
        WriteFile(source, log);
        const Bytes seen(log.begin(), log.begin() + c.bytesScanned);
        const auto expected = ExpectedLines(seen);

        RecordingFrontEnd frontEnd;
        frontEnd.onProgress = [&](std::int64_t position) {
            if (position == readBeforeCut / kProgressUnit) {
                ASSERT_EQ(::truncate(source.c_str(), c.newSize), 0);
            }
        };
        const auto outcome = run::RecoveryRun({source, output, "", '.'}, frontEnd);

        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(static_cast<std::size_t>(outcome.qsoCount), expected.size());
        EXPECT_TRUE(outcome.sourceShrank);
        EXPECT_EQ(frontEnd.Completion(), run::CompletionText(outcome.qsoCount) +
                                             " The log shrank while it was read: the QSOs past the point where it was "
                                             "cut are missing.");
        const OutputShape shape = CompareOutput(ReadFile(output), expected);
        EXPECT_TRUE(shape.headerIntact);
        EXPECT_EQ(shape.completeLines, expected.size());
        EXPECT_EQ(shape.partialBytes, 0u);
        const Bytes left(log.begin(), log.begin() + c.newSize);
        const std::string leftPath = folder.File("left.isd");
        WriteFile(leftPath, left);
        EXPECT_EQ(FileHash(source), FileHash(leftPath)) << "the run itself changed nothing";
    }
}

// ---- The disk fills --------------------------------------------------------

// What a child process left behind.
struct ChildEnd {
    int exitCode = -1;        // -1 when it did not exit normally
    int signal = 0;           // the signal that ended it, if one did
    std::string outputText;   // what it wrote on stdout
    std::string errorText;    // what it wrote on stderr
    long maxResidentKiB = 0;  // its peak memory
};

// Starts tolvane-cli in a child process, with at most `fileSizeLimit` bytes
// per file written (0: no limit). SIGXFSZ keeps its default action, which
// ends a process that does not set it aside itself. Its stdout and stderr
// go to the two pipes' read ends given back.
struct Child {
    pid_t pid = -1;
    int outputFd = -1;
    int errorFd = -1;
};

Child StartCli(const std::vector<std::string>& arguments, rlim_t fileSizeLimit = 0, int limited = RLIMIT_FSIZE) {
    int outputPipe[2];
    int errorPipe[2];
    if (::pipe(outputPipe) != 0 || ::pipe(errorPipe) != 0) return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(outputPipe[1], STDOUT_FILENO);
        ::dup2(errorPipe[1], STDERR_FILENO);
        // Nothing else inherited (the test runner's own handles): a limit
        // on open files then means the same for the program wherever it runs.
        for (int fd = STDERR_FILENO + 1; fd < 1024; ++fd) ::close(fd);
        if (fileSizeLimit != 0) {
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            if (::setrlimit(limited, &limit) != 0) ::_exit(126);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(TOLVANE_CLI_PATH));
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        ::execv(TOLVANE_CLI_PATH, argv.data());
        ::_exit(127);
    }
    ::close(outputPipe[1]);
    ::close(errorPipe[1]);
    return {child, outputPipe[0], errorPipe[0]};
}

// Waits for the child's end and gathers what it wrote.
ChildEnd WaitForCli(const Child& child) {
    ChildEnd end;
    // Both texts are a line or two, far below a pipe's buffer, so reading
    // one to its end before the other cannot stall the child.
    auto drain = [](int fd, std::string& text) {
        char buffer[512];
        ssize_t got;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
        ::close(fd);
    };
    drain(child.errorFd, end.errorText);
    drain(child.outputFd, end.outputText);
    int status = 0;
    rusage usage{};
    ::wait4(child.pid, &status, 0, &usage);
    if (WIFEXITED(status)) end.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
    end.maxResidentKiB = usage.ru_maxrss;
    return end;
}

ChildEnd RunCli(const std::vector<std::string>& arguments, rlim_t limit = 0, int limited = RLIMIT_FSIZE) {
    return WaitForCli(StartCli(arguments, limit, limited));
}

// The rows of a report that name a written line (complete or cut short).
std::size_t RowsOfLines(const std::string& rows) {
    std::size_t count = 0;
    for (std::size_t at = rows.find("\r\n"); at != std::string::npos; at = rows.find("\r\n", at + 2)) {
        const std::size_t next = rows.find("\r\n", at + 2);
        if (next == std::string::npos) break;
        const std::string row = rows.substr(at + 2, next - at - 2);
        if (row.find(",complete,") != std::string::npos || row.find(",cut short,") != std::string::npos) ++count;
    }
    return count;
}

// Mounting a file system takes CAP_SYS_ADMIN. Root has it; a developer who is
// not root finds it in a user namespace of this process's own, with a mount
// namespace of its own under it (unprivileged ones, as Debian allows). There
// the user stays who it is: its uid and gid map to themselves, so the files
// it makes are its own outside too, and tolvane-cli, started as that user,
// gets no capability at all (exec drops them for any uid but the namespace's
// root). This process keeps CAP_SYS_ADMIN alone, raised only around mount
// and unmount, so it meets every permission check as before. The mounts go
// with the namespace when the process ends, however it ends.
namespace own_namespace {

bool entered = false;

bool WriteWhole(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    return ::close(fd) == 0 && written;
}

// Leaves CAP_SYS_ADMIN in the permitted set alone, effective when `raised`.
bool SetMountCapability(bool raised) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    data[0].permitted = 1u << CAP_SYS_ADMIN;
    data[0].effective = raised ? data[0].permitted : 0;
    return ::syscall(SYS_capset, &header, data) == 0;
}

// Enters the namespaces once per process (it must still have one thread);
// gives back why a small file system cannot be mounted, or "" when it can.
std::string WhyNoMount() {
    static const std::string why = [] {
        if (::geteuid() == 0) return std::string();
        const std::string uid = std::to_string(::geteuid());
        const std::string gid = std::to_string(::getegid());
        const std::string needs = "a small file system needs root, or a user and mount namespace of its own: ";
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return needs + "unshare: " + std::strerror(errno);
        if (!WriteWhole("/proc/self/uid_map", uid + " " + uid + " 1\n") ||
            !WriteWhole("/proc/self/setgroups", "deny") || !WriteWhole("/proc/self/gid_map", gid + " " + gid + " 1\n"))
            return needs + "the uid and gid maps: " + std::strerror(errno);
        if (!SetMountCapability(false)) return needs + "capset: " + std::strerror(errno);
        entered = true;
        return std::string();
    }();
    return why;
}

// CAP_SYS_ADMIN effective while it lives, where this process entered its
// own namespaces; root's capabilities stay as they are.
class MountCapability {
public:
    MountCapability() {
        if (entered) SetMountCapability(true);
    }
    ~MountCapability() {
        if (entered) SetMountCapability(false);
    }
    MountCapability(const MountCapability&) = delete;
    MountCapability& operator=(const MountCapability&) = delete;
};

}  // namespace own_namespace

// A small file system of its own, full after `bytes`, mounted for one test
// and unmounted after it. Where it cannot be mounted, the tests that need
// one are skipped, saying why.
class SmallFileSystem {
public:
    explicit SmallFileSystem(const std::string& folder, std::size_t bytes) : folder_(folder) {
        fs::create_directory(folder);
        whyNotMounted_ = own_namespace::WhyNoMount();
        if (!whyNotMounted_.empty()) return;
        const std::string options = "size=" + std::to_string(bytes);
        const own_namespace::MountCapability capability;
        mounted_ = ::mount("tolvane-test", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
        if (!mounted_) whyNotMounted_ = std::string("mounting a small file system: ") + std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (!mounted_) return;
        const own_namespace::MountCapability capability;
        ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;
    bool Mounted() const { return mounted_; }
    const std::string& WhyNotMounted() const { return whyNotMounted_; }
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

private:
    std::string folder_;
    bool mounted_ = false;
    std::string whyNotMounted_;
};

// A write over the process's file size limit fails part-way through a line:
// the torn part is cut off again, so the file ends with a whole line, and the
// limit is named as such (the program does not die of SIGXFSZ).
TEST(FaultRun, FileSizeLimitMidLineLeavesWholeLinesOnly) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    const std::string output = folder.File("log.adi");
    const Bytes log = SampleLog(120);
    WriteFile(source, log);
    const std::uint64_t sourceHash = FileHash(source);
    const auto expected = ExpectedLines(log);
    ASSERT_GT(expected.size(), 60u);

    // Room for the header, 50 lines and half of the 51st.
    std::size_t room = testing::AdifHeaderText().size();
    for (int i = 0; i < 50; ++i) room += expected[static_cast<std::size_t>(i)].size();
    const std::size_t wholeLines = room;
    room += expected[50].size() / 2;

    const std::string report = folder.File("report.csv");
    const ChildEnd end = RunCli({"--quiet", "--decimal-symbol", ".", "--report", report, source, output}, room);

    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.errorText,
              "tolvane-cli: " + output + ": File too large: over the size limit of the system or of the process.\n");
    EXPECT_EQ(end.outputText, "") << "no completion after a failure";
    const std::string written = ReadFile(output);
    EXPECT_EQ(written.size(), wholeLines);
    const OutputShape shape = CompareOutput(written, expected);
    EXPECT_TRUE(shape.headerIntact);
    EXPECT_EQ(shape.completeLines, 50u);
    EXPECT_EQ(shape.partialBytes, 0u) << "the torn line is cut back";
    EXPECT_EQ(FileHash(source), sourceHash);
    EXPECT_EQ(RowsOfLines(ReadFile(report)), 50u) << "the report keeps a row for every line completed";
}

// A header that cannot be written whole fails the run before its first
// line: an existing output keeps its bytes, and no new one is left.
TEST(FaultRun, FileSizeLimitInTheHeaderLeavesTheOutputAsItWas) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    const std::string output = folder.File("log.adi");
    WriteFile(source, SampleLog(10));
    const std::string header = testing::AdifHeaderText();
    const std::size_t firstLine = header.find("\r\n") + 2;
    const std::string earlier = header + "<CALL:3>OLD <EOR>\r\n";
    for (const std::size_t limit : {std::size_t{20}, firstLine + 10}) {
        for (const bool existing : {false, true}) {
            SCOPED_TRACE(std::to_string(limit) + (existing ? " over an existing output" : ""));
            fs::remove(output);
            if (existing) WriteFile(output, Bytes(earlier.begin(), earlier.end()));
            const ChildEnd end = RunCli({"--quiet", source, output}, limit);
            EXPECT_EQ(end.exitCode, 1);
            EXPECT_EQ(end.errorText.rfind("tolvane-cli: " + output + ": File too large", 0), 0u) << end.errorText;
            if (existing) EXPECT_EQ(ReadFile(output), earlier);
            else EXPECT_FALSE(fs::exists(output)) << "a run that fails before its first line makes no file";
            EXPECT_EQ(std::distance(fs::directory_iterator(folder.File("")), fs::directory_iterator()),
                      existing ? 2 : 1)
                << "no new file is left beside the output";
        }
    }
}

// A full disk under the ADIF file: it ends with the CR LF of its last whole
// line, and the run says "Disk full.".
TEST(FaultRun, DiskFullLeavesWholeLinesOnly) {
    TempFolder folder;
    const SmallFileSystem small(folder.File("small"), 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    const std::string source = folder.File("log.isd");
    const std::string output = small.File("log.adi");
    const Bytes log = SampleLog(1000);
    WriteFile(source, log);
    const auto expected = ExpectedLines(log);

    const ChildEnd end = RunCli({"--quiet", "--decimal-symbol", ".", source, output});

    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.errorText, "tolvane-cli: " + output + ": Disk full.\n");
    const std::string written = ReadFile(output);
    const OutputShape shape = CompareOutput(written, expected);
    EXPECT_TRUE(shape.headerIntact);
    EXPECT_GT(shape.completeLines, 10u);
    EXPECT_LT(shape.completeLines, expected.size());
    EXPECT_EQ(shape.partialBytes, 0u);
    EXPECT_EQ(written.substr(written.size() - 8), " <EOR>\r\n");
}

// A report that cannot be written any more stops, with whole rows, and the
// salvage goes on to the end: the ADIF file is what a run without a report
// writes. The run then says where the report stops and ends with exit 1.
TEST(FaultRun, AFullDiskUnderTheReportCostsNoQso) {
    TempFolder folder;
    const SmallFileSystem small(folder.File("small"), 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    const std::string source = folder.File("log.isd");
    const Bytes log = SampleLog(3000);
    WriteFile(source, log);
    const ChildEnd alone = RunCli(
        {"--quiet", "--decimal-symbol", ".", "--report", folder.File("whole.csv"), source, folder.File("alone.adi")});
    ASSERT_EQ(alone.exitCode, 0);
    const std::string wholeReport = ReadFile(folder.File("whole.csv"));
    ASSERT_GT(wholeReport.size(), 2u * 64 * 1024) << "the report must not fit";

    const std::string report = small.File("r.csv");
    const ChildEnd end =
        RunCli({"--quiet", "--decimal-symbol", ".", "--report", report, source, folder.File("log.adi")});

    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.outputText, "3000 QSOs were recovered and saved in the ADIF file.\n");
    EXPECT_EQ(ReadFile(folder.File("log.adi")), ReadFile(folder.File("alone.adi"))) << "the ADIF file is complete";
    const std::string rows = ReadFile(report);
    ASSERT_GT(rows.size(), 0u);
    EXPECT_EQ(wholeReport.compare(0, rows.size(), rows), 0) << "the rows written are the report's first rows";
    EXPECT_EQ(rows.substr(rows.size() - 2), "\r\n") << "the report ends with a whole row";
    const std::size_t rowCount = RowsOfLines(rows);
    const std::size_t lastRowStart = rows.rfind("\r\n", rows.size() - 3) + 2;
    const std::string lastOffset = rows.substr(lastRowStart, rows.find(',', lastRowStart) - lastRowStart);
    EXPECT_EQ(end.errorText, "tolvane-cli: " + report + ": Disk full. The report stops after " + Grouped(rowCount) +
                                 " rows, at the record start at offset " + lastOffset +
                                 "; the ADIF file is complete.\n");
}

// ---- Two runs, and a run that is stopped --------------------------------------

// A log that takes a run long enough to act while it goes on.
const Bytes& LongLog() {
    static const Bytes log = SampleLog(20000);
    return log;
}

// Waits until the file holds more than `bytes` bytes (or the child ended).
void WaitForGrowth(const std::string& path, std::size_t bytes) {
    for (int i = 0; i < 20000; ++i) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && static_cast<std::size_t>(info.st_size) > bytes) return;
        ::usleep(500);
    }
}

// A second run naming an output or a report that a first run is writing is
// refused before it touches anything; the first run's files are those of a
// run alone.
TEST(FaultRun, ASecondRunOnTheSameOutputIsRefused) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, LongLog());
    WriteFile(folder.File("other.isd"), SampleLog(5));
    ASSERT_EQ(
        RunCli({"-q", "--decimal-symbol", ".", "--report", folder.File("alone.csv"), source, folder.File("alone.adi")})
            .exitCode,
        0);
    const std::string output = folder.File("same.adi");
    const std::string report = folder.File("same.csv");
    const struct {
        std::vector<std::string> second;
        std::string refused;
    } cases[] = {
        {{folder.File("other.isd"), output}, output},
        {{folder.File("other.isd"), folder.File("./same.adi")}, folder.File("./same.adi")},
        {{"--report", report, folder.File("other.isd"), folder.File("x.adi")}, report},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refused);
        fs::remove(output);
        const Child first = StartCli({"-q", "--decimal-symbol", ".", "--report", report, source, output});
        WaitForGrowth(output, 50000);
        const ChildEnd second = RunCli(c.second);
        const ChildEnd firstEnd = WaitForCli(first);
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_EQ(second.errorText, "tolvane-cli: " + c.refused + " is being written by another run.\n");
        EXPECT_EQ(firstEnd.exitCode, 0) << firstEnd.errorText;
        EXPECT_EQ(ReadFile(output), ReadFile(folder.File("alone.adi")));
        EXPECT_EQ(ReadFile(report), ReadFile(folder.File("alone.csv")));
        EXPECT_FALSE(fs::exists(folder.File("x.adi"))) << "a refused run leaves no file behind";
    }
}

// Ctrl+C, SIGTERM or SIGHUP stop the run after the line in hand: the ADIF
// file holds whole lines only, the report a row for every one of them, and
// the exit status is the shell's for the signal.
TEST(FaultRun, AStoppedRunKeepsEveryLineAndItsReportRow) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, LongLog());
    const auto expected = ExpectedLines(LongLog());
    const struct {
        int signal;
        int exitCode;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal);
        const std::string output = folder.File("log.adi");
        const std::string report = folder.File("log.csv");
        fs::remove(output);
        const Child child = StartCli({"--decimal-symbol", ".", "--report", report, source, output});
        WaitForGrowth(output, 50000);
        ::kill(child.pid, c.signal);
        const ChildEnd end = WaitForCli(child);

        EXPECT_EQ(end.exitCode, c.exitCode);
        const OutputShape shape = CompareOutput(ReadFile(output), expected);
        EXPECT_TRUE(shape.headerIntact);
        EXPECT_GT(shape.completeLines, 0u);
        EXPECT_LT(shape.completeLines, expected.size()) << "the run was stopped before its end";
        EXPECT_EQ(shape.partialBytes, 0u);
        EXPECT_EQ(end.errorText, "tolvane-cli: interrupted after " + Grouped(shape.completeLines) +
                                     " QSOs; the ADIF file and the report hold every line up to there.\n");
        EXPECT_EQ(end.outputText, "");
        EXPECT_EQ(RowsOfLines(ReadFile(report)), shape.completeLines);
    }
}

// ---- Nothing lost: what a run leaves when it cannot finish ------------------

const std::string kEarlierAdif = testing::AdifHeaderText() + "<CALL:3>OLD <EOR>\r\n";
const std::string kEarlierReport = std::string(run::kReportHeader) + "\r\n7,complete,4,20061010,120000,OLD,,\r\n";

// The names in a folder, sorted.
std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A failed start leaves an existing output and report byte for byte.
struct FailedStart {
    std::string source;
    rlim_t openFiles;   // 0: no limit
    std::string error;  // "": "Too many open files."
    const char* why;
};

void ExpectEarlierFilesKept(const TempFolder& folder, const std::vector<FailedStart>& cases) {
    const std::string output = folder.File("keep.adi");
    const std::string report = folder.File("keep.csv");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source + " " + std::to_string(c.openFiles) + " " + c.why);
        WriteFile(output, Bytes(kEarlierAdif.begin(), kEarlierAdif.end()));
        WriteFile(report, Bytes(kEarlierReport.begin(), kEarlierReport.end()));
        const ChildEnd end = RunCli({"-q", "--report", report, c.source, output}, c.openFiles, RLIMIT_NOFILE);
        EXPECT_EQ(end.exitCode, 1);
        if (!c.error.empty()) {
            EXPECT_EQ(end.errorText, c.error);
        } else {
            EXPECT_NE(end.errorText.find("Too many open files."), std::string::npos) << end.errorText;
        }
        EXPECT_EQ(ReadFile(output), kEarlierAdif);
        EXPECT_EQ(ReadFile(report), kEarlierReport);
        EXPECT_EQ(NamesIn(folder.File("")), (std::vector<std::string>{"keep.adi", "keep.csv", "log.isd"}));
    }
}

// A missing source and a source that cannot be read.
TEST(FaultRun, AFailedStartLeavesTheEarlierFilesAsTheyWere) {
    TempFolder folder;
    WriteFile(folder.File("log.isd"), SampleLog(50));
    ExpectEarlierFilesKept(
        folder,
        {
            {folder.File("moved.isd"), 0, "tolvane-cli: " + folder.File("moved.isd") + ": File not found.\n", ""},
            {"/proc/self/mem", 0, "tolvane-cli: /proc/self/mem: I/O error 5.\n", "a read error of the source"},
        });
}

// Too few file handles for the run, at each file it opens in turn.
TEST(FaultRun, TooFewFileHandlesLeaveTheEarlierFilesAsTheyWere) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime opens files of its own as it checks, and fails without them";
#else
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(50));
    ExpectEarlierFilesKept(folder, {
                                       {source, 4, "", "the source opens, the output's claim does not"},
                                       {source, 5, "", "the report's claim does not"},
                                       {source, 6, "", "the new file beside the output does not"},
                                       {source, 7, "", "the new file beside the report does not"},
                                   });
#endif
}

// The start takes every handle a later line needs: under any limit on open
// files, the run fails at its start with the earlier files as they were, or
// it finishes; never a run cut short at its second line.
TEST(FaultRun, TooFewHandlesFailTheStartOrNone) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime opens files of its own as it checks";
#endif
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(50));
    const std::string output = folder.File("keep.adi");
    const std::string report = folder.File("keep.csv");
    const std::string map = folder.File("keep.svg");
    const std::vector<std::string> arguments = {"-q", "--report", report, "--map", map, source, output};
    ASSERT_EQ(RunCli(arguments).exitCode, 0);
    const std::string whole = ReadFile(output);
    const std::string earlierMap = ReadFile(map);
    bool failedOnce = false;
    bool finishedOnce = false;
    for (rlim_t openFiles = 4; openFiles <= 16; ++openFiles) {  // 3: the program does not load
        SCOPED_TRACE(std::to_string(openFiles) + " open files");
        WriteFile(output, Bytes(kEarlierAdif.begin(), kEarlierAdif.end()));
        WriteFile(report, Bytes(kEarlierReport.begin(), kEarlierReport.end()));
        const ChildEnd end = RunCli(arguments, openFiles, RLIMIT_NOFILE);
        EXPECT_EQ(NamesIn(folder.File("")), (std::vector<std::string>{"keep.adi", "keep.csv", "keep.svg", "log.isd"}));
        if (end.exitCode == 0) {
            finishedOnce = true;
            EXPECT_EQ(ReadFile(output), whole);
            continue;
        }
        failedOnce = true;
        EXPECT_FALSE(finishedOnce) << "a larger limit than one that let the run finish failed it";
        EXPECT_EQ(end.exitCode, 1);
        EXPECT_NE(end.errorText.find("Too many open files."), std::string::npos) << end.errorText;
        EXPECT_EQ(ReadFile(output), kEarlierAdif);
        EXPECT_EQ(ReadFile(report), kEarlierReport);
        EXPECT_EQ(ReadFile(map), earlierMap);
    }
    EXPECT_TRUE(failedOnce);
    EXPECT_TRUE(finishedOnce);
}

// The file a run replaces is let go as soon as it is replaced: a disk with
// room for one copy of the output serves a rerun over it.
TEST(FaultRun, ARerunFitsOnADiskWithRoomForOneCopy) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(3000));
    ASSERT_EQ(RunCli({"-q", source, folder.File("whole.adi")}).exitCode, 0);
    const std::string whole = ReadFile(folder.File("whole.adi"));
    ASSERT_GT(whole.size(), std::size_t{512} * 1024);
    const SmallFileSystem small(folder.File("small"), whole.size() * 3 / 2);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        const ChildEnd end = RunCli({"-q", source, small.File("log.adi")});
        EXPECT_EQ(end.exitCode, 0) << end.errorText;
        EXPECT_EQ(ReadFile(small.File("log.adi")), whole);
    }
}

// A full disk under the map: the earlier map stays as it was, and the run
// says the map was not written, never an unqualified success.
TEST(FaultRun, AFullDiskUnderTheMapLeavesTheEarlierMapAndNoSuccessLine) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(300));
    const SmallFileSystem small(folder.File("small"), 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    const std::string map = small.File("log.svg");
    ASSERT_EQ(RunCli({"-q", "--map", map, source, folder.File("first.adi")}).exitCode, 0);
    const std::string earlierMap = ReadFile(map);
    // The rest of the small disk taken.
    {
        std::ofstream filler(small.File("filler"), std::ios::binary);
        const std::string block(4096, 'f');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    const ChildEnd end = RunCli({"-q", "--map", map, source, folder.File("log.adi")});
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.outputText, "") << "no success line";
    EXPECT_NE(end.errorText.find(map + ": Disk full."), std::string::npos) << end.errorText;
    EXPECT_EQ(ReadFile(map), earlierMap);
    const auto names = NamesIn(small.File(""));
    EXPECT_EQ(names, (std::vector<std::string>{"filler", "log.svg"})) << "no hidden file left";
}

// A stop that comes at any file operation of a run over an earlier output
// either leaves that output as it was, and is told as a stop, or meets a
// run that has put its file in place, and is told as a completed run.
TEST(FaultRun, AStopAtAnyOperationLeavesTheOldFileOrIsToldAsCompleted) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, Bytes{});
    const std::string output = folder.File("keep.adi");
    for (std::int64_t at = 1;; ++at) {
        SCOPED_TRACE("a stop before operation " + std::to_string(at));
        WriteFile(output, Bytes(kEarlierAdif.begin(), kEarlierAdif.end()));
        auto watch = std::make_unique<platform::StopRequestWatch>();
        platform::testing::RunBeforeFileOperation(at, [] { ::raise(SIGINT); });
        RecordingFrontEnd frontEnd;
        const auto outcome = run::RecoveryRun({source, output, "", '.'}, frontEnd);
        const bool stopMet = platform::testing::FileOperationsCounted() >= at;
        platform::testing::RunBeforeFileOperation(0, {});
        watch.reset();
        watch = std::make_unique<platform::StopRequestWatch>();  // clears the request
        watch.reset();
        if (outcome.stopRequest != platform::StopRequest::None) {
            EXPECT_EQ(ReadFile(output), kEarlierAdif);
            EXPECT_EQ(frontEnd.Completion(), "");
        } else {
            EXPECT_EQ(ReadFile(output), testing::AdifHeaderText());
            EXPECT_EQ(frontEnd.Completion(), "0 QSOs were recovered and saved in the ADIF file.");
        }
        EXPECT_EQ(NamesIn(folder.File("")), (std::vector<std::string>{"keep.adi", "log.isd"}));
        if (!stopMet) break;
    }
}

// Under a memory limit the run fails in words, "Out of memory.", never with
// the library's type name, and whatever it left is whole. Each limit is
// tried in turn, from one too small to load the program to one that lets
// the run finish.
TEST(FaultRun, OutOfMemoryIsSaidInWordsAndLosesNothing) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit here";
#else
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    const Bytes log = SampleLog(50);
    WriteFile(source, log);
    const std::string output = folder.File("keep.adi");
    RecordingFrontEnd frontEnd;
    run::RecoveryRun({source, folder.File("whole.adi"), "", '.'}, frontEnd);
    const std::string whole = ReadFile(folder.File("whole.adi"));
    bool saidOutOfMemory = false;
    bool finished = false;
    for (rlim_t limit = 1 << 20; limit < (rlim_t{1} << 30) && !finished; limit += 256 << 10) {
        WriteFile(output, Bytes(kEarlierAdif.begin(), kEarlierAdif.end()));
        const ChildEnd end = RunCli({"-q", "--report", folder.File("r.csv"), source, output}, limit, RLIMIT_AS);
        finished = end.exitCode == 0;
        if (end.errorText.find("Out of memory.") != std::string::npos) saidOutOfMemory = true;
        EXPECT_EQ(end.errorText.find("bad_alloc"), std::string::npos) << end.errorText;
        const std::string written = ReadFile(output);
        if (written != kEarlierAdif) {
            EXPECT_EQ(whole.compare(0, written.size(), written), 0) << limit;
        }
    }
    EXPECT_TRUE(finished);
    EXPECT_TRUE(saidOutOfMemory);
#endif
}

// A stop asked for while the run learns the decimal symbol (before any
// line) leaves the earlier output and report as they were, and says so.
TEST(FaultRun, AStopBeforeTheFirstLineLeavesTheEarlierFiles) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(50));
    const std::string output = folder.File("keep.adi");
    const std::string report = folder.File("keep.csv");
    WriteFile(output, Bytes(kEarlierAdif.begin(), kEarlierAdif.end()));
    WriteFile(report, Bytes(kEarlierReport.begin(), kEarlierReport.end()));

    // The request is noted by a watch of this test's own; a fresh watch
    // after the run clears it for the tests that follow.
    auto watch = std::make_unique<platform::StopRequestWatch>();
    // The bar's maximum is set just before the symbol is learnt.
    testing::RecordingFrontEnd frontEnd;
    frontEnd.onMaximum = [](std::int64_t) { ::raise(SIGINT); };
    const auto outcome = run::RecoveryRun({source, output, report, std::nullopt}, frontEnd);
    watch.reset();
    watch = std::make_unique<platform::StopRequestWatch>();
    watch.reset();

    EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
    EXPECT_EQ(outcome.qsoCount, 0);
    EXPECT_FALSE(outcome.outputWritten);
    EXPECT_EQ(ReadFile(output), kEarlierAdif);
    EXPECT_EQ(ReadFile(report), kEarlierReport);
    EXPECT_EQ(NamesIn(folder.File("")), (std::vector<std::string>{"keep.adi", "keep.csv", "log.isd"}));
}

// A report removed by another program during the run is told, as the ADIF
// file's removal is; the ADIF file is whole.
TEST(FaultRun, AReportRemovedDuringTheRunIsTold) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    const Bytes log = SampleLog(200);
    WriteFile(source, log);
    const std::string report = folder.File("log.csv");
    RecordingFrontEnd frontEnd;
    frontEnd.onProgress = [&](std::int64_t position) {
        if (position == 4 * 2048 / kProgressUnit) {
            ASSERT_EQ(::unlink(report.c_str()), 0);
        }
    };
    const auto outcome = run::RecoveryRun({source, folder.File("log.adi"), report, '.'}, frontEnd);

    EXPECT_EQ(frontEnd.Refusal(), "");
    EXPECT_EQ(outcome.report.error, "File not found");
    EXPECT_TRUE(outcome.report.removed);
    EXPECT_EQ(run::ReportStopSentence(outcome.report),
              "The report was removed or replaced by another program during the run");
    EXPECT_EQ(static_cast<std::size_t>(outcome.qsoCount), ExpectedLines(log).size());
}

// After kill -9 the report lacks at most the row of the line in hand: each
// line's row is written with it.
TEST(FaultRun, AfterKillTheReportTrailsByOneRowAtMost) {
    TempFolder folder;
    const std::string source = folder.File("log.isd");
    WriteFile(source, LongLog());
    const auto expected = ExpectedLines(LongLog());
    for (const std::size_t grownTo : {std::size_t{20000}, std::size_t{300000}, std::size_t{2000000}}) {
        SCOPED_TRACE(grownTo);
        const std::string output = folder.File("log.adi");
        const std::string report = folder.File("log.csv");
        fs::remove(output);
        fs::remove(report);
        const Child child = StartCli({"-q", "--decimal-symbol", ".", "--report", report, source, output});
        WaitForGrowth(output, grownTo);
        ::kill(child.pid, SIGKILL);
        WaitForCli(child);
        const OutputShape shape = CompareOutput(ReadFile(output), expected);
        ASSERT_TRUE(shape.headerIntact);
        const std::size_t rows = RowsOfLines(ReadFile(report));
        EXPECT_LE(rows, shape.completeLines);
        EXPECT_GE(rows + 1, shape.completeLines);
    }
}

// Ctrl+C after the report stopped on a full disk says so: the ADIF file
// holds every line, the report stops where it says.
TEST(FaultRun, AStopAfterTheReportStoppedSaysWhereItStops) {
    TempFolder folder;
    const SmallFileSystem small(folder.File("small"), 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    const std::string source = folder.File("log.isd");
    WriteFile(source, LongLog());
    const std::string output = folder.File("log.adi");
    const std::string report = small.File("r.csv");
    const Child child = StartCli({"--decimal-symbol", ".", "--report", report, source, output});
    WaitForGrowth(output, 3000000);  // the report's 64 KB are full long before
    ::kill(child.pid, SIGINT);
    const ChildEnd end = WaitForCli(child);

    EXPECT_EQ(end.exitCode, 130);
    const std::string rows = ReadFile(report);
    const std::size_t lastRowStart = rows.rfind("\r\n", rows.size() - 3) + 2;
    const std::string lastOffset = rows.substr(lastRowStart, rows.find(',', lastRowStart) - lastRowStart);
    const OutputShape shape = CompareOutput(ReadFile(output), ExpectedLines(LongLog()));
    EXPECT_EQ(end.errorText, "tolvane-cli: interrupted after " + Grouped(shape.completeLines) +
                                 " QSOs; the ADIF file holds every line up to there. " + report +
                                 ": Disk full. The report stops after " + Grouped(RowsOfLines(rows)) +
                                 " rows, at the record start at offset " + lastOffset + ".\n");
}

// The ADIF file and the report on one disk that fills: the report holds at
// least its header row, and when it stopped before the ADIF file failed,
// the error says both.
TEST(FaultRun, OneFullDiskUnderBothTellsBoth) {
    TempFolder folder;
    const SmallFileSystem small(folder.File("small"), 64 * 1024);
    if (!small.Mounted()) GTEST_SKIP() << small.WhyNotMounted();
    const std::string source = folder.File("log.isd");
    WriteFile(source, SampleLog(3000));
    const std::string output = small.File("log.adi");
    const std::string report = small.File("log.csv");

    const ChildEnd end = RunCli({"-q", "--decimal-symbol", ".", "--report", report, source, output});

    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(end.errorText.rfind("tolvane-cli: " + output + ": Disk full.", 0), 0u) << end.errorText;
    const std::string rows = ReadFile(report);
    EXPECT_EQ(rows.rfind(std::string(run::kReportHeader) + "\r\n", 0), 0u) << "the header row is there";
    const std::size_t rowCount = RowsOfLines(rows);
    const OutputShape shape = CompareOutput(ReadFile(output), ExpectedLines(SampleLog(3000)));
    if (rowCount < shape.completeLines) {
        EXPECT_NE(
            end.errorText.find(report + ": Disk full. The report stops after " + std::to_string(rowCount) + " rows"),
            std::string::npos)
            << end.errorText;
    }
}

// ---- A source far larger than memory ---------------------------------------

// A sparse source of zeros, past 2^31 bytes, with records at its very end:
// the run reads it in blocks, so its memory stays small whatever the size,
// and the records behind the first 2 GiB are found like any others.
TEST(FaultRun, HugeSparseSourceIsStreamedNotLoaded) {
    constexpr std::int64_t zeros = 3ll * 1024 * 1024 * 1024;
    TempFolder folder;
    const std::string source = folder.File("huge.isd");
    const std::string output = folder.File("huge.adi");
    const Bytes tail = SampleLog(20);
    {
        const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, zeros), 0);
        ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), zeros), static_cast<ssize_t>(tail.size()));
        ::close(fd);
    }
    struct stat before {};
    ASSERT_EQ(::stat(source.c_str(), &before), 0);
    const std::uint64_t tailHash = FileHash(source, zeros);
    static_assert(zeros % 2048 == 0, "the records start a block, as they do in memory");
    const auto expected = ExpectedLines(tail);
    ASSERT_EQ(expected.size(), 20u);

    const ChildEnd end = RunCli({"--quiet", "--decimal-symbol", ".", source, output});

    EXPECT_EQ(end.exitCode, 0) << end.errorText;
    EXPECT_EQ(end.outputText, "20 QSOs were recovered and saved in the ADIF file.\n");
    EXPECT_LT(end.maxResidentKiB, 200 * 1024) << "peak memory must not follow the file's size";
    const OutputShape shape = CompareOutput(ReadFile(output), expected);
    EXPECT_TRUE(shape.headerIntact);
    EXPECT_EQ(shape.completeLines, expected.size());
    EXPECT_EQ(shape.partialBytes, 0u);
    struct stat after {};
    ASSERT_EQ(::stat(source.c_str(), &after), 0);
    EXPECT_EQ(after.st_size, before.st_size);
    EXPECT_EQ(after.st_blocks, before.st_blocks) << "still sparse: nothing was written into it";
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_EQ(FileHash(source, zeros), tailHash);
}

}  // namespace
}  // namespace tolvane
