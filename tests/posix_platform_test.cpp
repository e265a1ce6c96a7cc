// The platform layer on POSIX systems: error texts by cause, the claim on an
// output, and a signal's request to stop as the run answers it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "run/recovery_run.h"
#include "run/salvage_report.h"
#include "support/adif_check.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

// A claim keeps a second claim on the same file out, under any name, and
// touches nothing of the file it claims.
TEST(OutputClaim, ASecondClaimIsRefusedUntilTheFirstIsReleased) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("out.adi"), std::string("lines of an earlier run\r\n"));
    platform::OutputClaim first;
    first.Take(dir.File("out.adi"));
    EXPECT_FALSE(first.CreatedTheFile());
    platform::OutputClaim second;
    try {
        second.Take(dir.File("./out.adi"));
        FAIL() << "a second claim was taken";
    } catch (const RunError& error) {
        EXPECT_EQ(std::string(error.what()), dir.File("./out.adi") + " is being written by another run");
    }
    EXPECT_EQ(testing::ReadBytes(dir.File("out.adi")), "lines of an earlier run\r\n");
    first.Release();
    platform::OutputClaim third;
    EXPECT_NO_THROW(third.Take(dir.File("out.adi")));
}

TEST(OutputClaim, AMissingFileIsCreatedAndSaysSo) {
    testing::TempDir dir;
    platform::OutputClaim claim;
    claim.Take(dir.File("new.adi"));
    EXPECT_TRUE(claim.CreatedTheFile());
    EXPECT_EQ(testing::ReadBytes(dir.File("new.adi")), "");
    EXPECT_NO_THROW(claim.SyncToDevice());
}

// ---- Ctrl+C as the run answers it ------------------------------------------

// Sends the process SIGINT, as Ctrl+C does, when the run sets the bar's
// maximum (before it learns the decimal symbol) or moves the bar for the
// `atPosition`-th time (after a read); the signal is handled before raise()
// returns, so the request comes at a known point of the run.
// A front end that sends the program SIGINT, as Ctrl+C does, at the
// `atPosition`th position of the bar (0: when its maximum is set), after
// `whenSent`.
testing::RecordingFrontEnd InterruptingFrontEnd(int atPosition, std::function<void()> whenSent = {}) {
    testing::RecordingFrontEnd frontEnd;
    const auto interrupt = [whenSent] {
        if (whenSent) whenSent();
        std::raise(SIGINT);
    };
    if (atPosition == 0) frontEnd.onMaximum = [interrupt](std::int64_t) { interrupt(); };
    frontEnd.onProgress = [interrupt, atPosition, positions = 0](std::int64_t) mutable {
        if (++positions == atPosition) interrupt();
    };
    return frontEnd;
}

std::string LogOfRecords(int count) {
    std::string log;
    for (int i = 0; i < count; ++i) {
        tools::IsdRecord record;
        record.field[4] = "K" + std::to_string(i);
        const auto bytes = tools::EncodeRecord(record);
        log.append(bytes.begin(), bytes.end());
    }
    return log;
}

TEST(StopRequest, AStopBeforeTheHeaderLeavesTheOutputsAsTheyWere) {
    const std::string earlierReport = std::string(run::kReportHeader) + "\r\n0,complete,4,20061010,120000,K1,,\r\n";
    const struct {
        bool earlier;               // an earlier run's output and report are there
        std::optional<char> named;  // none: the symbol is learnt from the log
    } cases[] = {
        {true, std::nullopt},
        {true, '.'},
        {false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earlier ? "existing files" : "no files yet");
        testing::TempDir dir;
        testing::WriteBytes(dir.File("log.isd"), LogOfRecords(20));
        const std::map<std::string, std::string> earlier = {
            {"log.adi", testing::AdifHeaderText() + "an earlier run's line <EOR>\r\n"}, {"log.csv", earlierReport}};
        if (c.earlier)
            for (const auto& [name, bytes] : earlier) testing::WriteBytes(dir.File(name), bytes);
        const platform::StopRequestWatch watch;
        testing::RecordingFrontEnd frontEnd = InterruptingFrontEnd(0);
        run::RunRequest request{dir.File("log.isd"), dir.File("log.adi"), dir.File("log.csv"), c.named, '.'};
        const auto outcome = run::RecoveryRun(request, frontEnd);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
        EXPECT_FALSE(outcome.outputWritten);
        EXPECT_EQ(outcome.sourceBytes, 0);
        EXPECT_TRUE(frontEnd.completions.empty());
        for (const auto& [name, bytes] : earlier) {
            if (c.earlier) {
                EXPECT_EQ(testing::ReadBytes(dir.File(name)), bytes) << name;
            } else {
                EXPECT_FALSE(std::filesystem::exists(dir.File(name))) << name;
            }
        }
    }
}

// A record near the end of every block whose record length takes it past
// the block: the scan goes from one straddled record to the next and never
// comes back to the top of a block until the log ends.
std::string StraddlingChain(int blocks) {
    constexpr std::size_t kBlock = 2048;
    std::string log(static_cast<std::size_t>(blocks) * kBlock, '\0');
    tools::IsdRecord record;
    record.field[4] = "K1AB";
    record.recordLength = 1000;
    const auto bytes = tools::EncodeRecord(record);
    for (std::size_t block = 0; block < static_cast<std::size_t>(blocks); ++block)
        std::copy(bytes.begin(), bytes.end(), log.begin() + static_cast<long>(block * kBlock + 1900 - 6));
    return log;
}

std::size_t LinesIn(const std::string& adif) {
    std::size_t lines = 0;
    for (std::size_t at = adif.find("<EOR>"); at != std::string::npos; at = adif.find("<EOR>", at + 1)) ++lines;
    return lines;
}

TEST(StopRequest, AStopDuringTheScanIsAnsweredWithinOneRecord) {
    const struct {
        std::string log;
        int atPosition;
        const char* why;
    } cases[] = {
        {StraddlingChain(60), 10, "during a chain of straddled records, read one block after the other"},
        {LogOfRecords(2000), 20, "records back to back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        testing::TempDir dir;
        testing::WriteBytes(dir.File("log.isd"), c.log);
        const platform::StopRequestWatch watch;
        std::size_t linesAtTheRequest = 0;
        testing::RecordingFrontEnd frontEnd = InterruptingFrontEnd(
            c.atPosition, [&] { linesAtTheRequest = LinesIn(testing::ReadBytes(dir.File("log.adi"))); });
        const auto outcome = run::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);
        EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
        EXPECT_TRUE(outcome.outputWritten);
        const std::size_t lines = LinesIn(testing::ReadBytes(dir.File("log.adi")));
        EXPECT_EQ(static_cast<std::size_t>(outcome.qsoCount), lines);
        EXPECT_GT(linesAtTheRequest, 0U);
        EXPECT_LE(lines, linesAtTheRequest + 1) << "the line in hand, and no other, after the request";
        EXPECT_LT(outcome.sourceBytes, static_cast<std::int64_t>(c.log.size()) / 2);
    }
}

std::vector<std::string> NamesIn(const testing::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Over an existing file, the new one is written beside it and takes its name
// with one rename; the claim keeps a second run out before and after, and
// the new file has the old one's permissions.
TEST(OutputClaim, ANewFileBesideTakesTheNameWhenPlaced) {
    testing::TempDir dir;
    const std::string output = dir.File("out.adi");
    testing::WriteBytes(output, std::string("<old>"));
    ASSERT_EQ(::chmod(output.c_str(), 0640), 0);
    platform::OutputClaim claim;
    claim.Take(output);
    claim.Write("<new>", 5);
    const auto refused = [&] {
        platform::OutputClaim second;
        try {
            second.Take(dir.File("./out.adi"));
        } catch (const RunError&) {
            return true;
        }
        return false;
    };
    EXPECT_TRUE(refused());
    EXPECT_EQ(testing::ReadBytes(output), "<old>");
    ASSERT_EQ(NamesIn(dir).size(), 2u);
    EXPECT_EQ(NamesIn(dir)[0].rfind(".out.adi.tolvane-", 0), 0u) << NamesIn(dir)[0];

    claim.Place();
    EXPECT_EQ(testing::ReadBytes(output), "<new>");
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out.adi"});
    EXPECT_TRUE(refused()) << "the claim covers the new file under the name";
    EXPECT_TRUE(claim.StillUnderItsName());
    struct stat info {};
    ASSERT_EQ(::stat(output.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    claim.SyncToDevice();
    claim.Release();
    EXPECT_FALSE(refused());
}

// A claim let go before its file was put in place removes the file it made,
// and only while that file is still under its name: a file another program
// put there meanwhile stays.
TEST(OutputClaim, LettingGoRemovesOnlyTheFileItMade) {
    testing::TempDir dir;
    const std::string output = dir.File("out.adi");
    {
        platform::OutputClaim claim;
        claim.Take(output);
        claim.Write("<h>", 3);
    }
    EXPECT_TRUE(NamesIn(dir).empty()) << "the name is free again";
    {
        platform::OutputClaim claim;
        claim.Take(output);
        testing::WriteBytes(dir.File("other.adi"), std::string("<another program's>"));
        ASSERT_EQ(::rename(dir.File("other.adi").c_str(), output.c_str()), 0);
        EXPECT_FALSE(claim.StillUnderItsName());
    }
    EXPECT_EQ(testing::ReadBytes(output), "<another program's>");
    testing::WriteBytes(output, std::string("<old>"));
    {
        platform::OutputClaim claim;
        claim.Take(output);
    }
    EXPECT_EQ(NamesIn(dir), std::vector<std::string>{"out.adi"});
    EXPECT_EQ(testing::ReadBytes(output), "<old>");
}

// The race of two runs on a new name, made deterministic: a first run
// holds the file it made; a second opens it, and before the second locks it
// the first lets go (removing its file). The second then holds a file under
// no name; it must see that and claim the name afresh, so that a third run
// is refused rather than writing beside it.
TEST(OutputClaim, AFileGoneFromItsNameOnceLockedIsNotTheClaim) {
    testing::TempDir dir;
    const std::string output = dir.File("out.adi");
    platform::OutputClaim first;
    first.Take(output);
    platform::OutputClaim second;
    // The second claim's operations: its open that would make the file
    // (refused: it exists), its open of the existing file, its lock.
    platform::testing::RunBeforeFileOperation(3, [&] { first.Release(); });
    second.Take(output);
    platform::testing::RunBeforeFileOperation(0, {});
    EXPECT_TRUE(second.StillUnderItsName());
    platform::OutputClaim third;
    EXPECT_THROW(third.Take(output), RunError);
    second.Write("<h>", 3);
    second.Place();
    second.Release();
    EXPECT_EQ(testing::ReadBytes(output), "<h>");
}

// The hidden name beside an output fits in a file name for every valid
// output name, cut at a whole UTF-8 character, and is known again.
TEST(StagedFileName, FitsTheNameLimitAndIsKnownAgain) {
    std::string twoByte;  // 125 two-byte characters, 250 bytes
    for (int i = 0; i < 125; ++i) twoByte += "\xC3\xA9";
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {"out.adi", "a short name keeps all of itself"},         {std::string(246, 'n') + ".adi", "a 250-byte name"},
        {std::string(255, 'n'), "the longest name there is"},    {twoByte, "a cut that would fall inside a character"},
        {"x" + twoByte.substr(0, 248), "the same, one byte on"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string staged = platform::StagedFileName(c.name, "0123abcd");
        EXPECT_LE(staged.size(), 255u);
        EXPECT_EQ(staged.substr(staged.size() - 17), ".tolvane-0123abcd");
        const std::string kept = staged.substr(1, staged.size() - 18);
        EXPECT_EQ(c.name.compare(0, kept.size(), kept), 0) << "the name's own start";
        EXPECT_TRUE(kept.size() == c.name.size() || (static_cast<unsigned char>(c.name[kept.size()]) & 0xC0) != 0x80)
            << "cut at a whole character: the first byte left out begins one";
        EXPECT_TRUE(platform::IsStagedFileNameOf(staged, c.name));
        if (c.name.size() < 200) {
            EXPECT_EQ(staged, "." + c.name + ".tolvane-0123abcd");
        }
    }
    EXPECT_FALSE(platform::IsStagedFileNameOf(".out.adi.tolvane-0123abcd.bak", "out.adi"));
    EXPECT_FALSE(platform::IsStagedFileNameOf(".out.adi.tolvane-0123abcg", "out.adi")) << "not hex digits";
    EXPECT_FALSE(platform::IsStagedFileNameOf(".out.adi.tolvane-0123abcd", "out.ad"));
}

// Hidden files a killed run left beside an output are removed by the next
// run over it: those named as its own, beginning with its mark, that no run
// holds. Anything else there stays.
TEST(OutputClaim, StaleHiddenFilesOfAKilledRunAreRemoved) {
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), LogOfRecords(3));
    const std::string header = testing::AdifHeaderText();
    const std::string reportHeader = run::ReportHeaderRow();
    const struct {
        std::string name;
        std::string bytes;
        bool held;  // another run holds it
        bool removed;
        const char* why;
    } cases[] = {
        {".out.adi.tolvane-0123abcd", header + "<CALL:3>OLD <EOR>\r\n", false, true, "a killed run's"},
        {".out.adi.tolvane-89ABCDEF", header, false, true, "the same, killed before its first line"},
        {".out.adi.tolvane-12121212", "Log recovered from Logger32 log file (ISD).\r\nWritten by Tolvane 0.9\r\n",
         false, true, "an earlier version's"},
        {".out.adi.tolvane-00000000", "", false, false, "no mark inside: not known as one of ours"},
        {".out.adi.tolvane-deadbeef", header, true, false, "a run at work holds it"},
        {".out.adi.tolvane-0123abcd.bak", header, false, false, "not a name a run gives"},
        {".other.adi.tolvane-0123abcd", header, false, false, "another output's"},
        {".out.adi.tolvane-11111111", "notes of mine\r\n", false, false, "the user's own file"},
        {".out.csv.tolvane-0123abcd", reportHeader, false, true, "the report's"},
        {".out.csv.tolvane-22222222", header, false, false, "an ADIF file beside the report"},
    };
    std::vector<platform::FileHandle> locks;
    for (const auto& c : cases) {
        testing::WriteBytes(dir.File(c.name), c.bytes);
        if (!c.held) continue;
        locks.emplace_back(::open(dir.File(c.name).c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_EQ(::flock(static_cast<int>(locks.back().Get()), LOCK_EX | LOCK_NB), 0);
    }
    testing::WriteBytes(dir.File("out.adi"), header);
    testing::RecordingFrontEnd frontEnd = InterruptingFrontEnd(-1);
    run::RecoveryRun({dir.File("log.isd"), dir.File("out.adi"), dir.File("out.csv"), '.'}, frontEnd);
    for (const auto& c : cases)
        EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), !c.removed) << c.name << ": " << c.why;
}

// The new file under an output's name is the user's file as it was: its
// owner and group, its permissions (set-group-ID too), its ACL and its
// extended attributes. A run as root over a file of another user's.
TEST(OutputClaim, TheReplacedFileKeepsOwnerModeAclAndAttributes) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner takes root";
    testing::TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), LogOfRecords(3));
    const std::string output = dir.File("my log.adi");
    testing::WriteBytes(output, testing::AdifHeaderText());
    ASSERT_EQ(::chown(output.c_str(), 1234, 1235), 0);
    ASSERT_EQ(::chmod(output.c_str(), 02664), 0);
    const std::string note = "kept with the file";
    if (::setxattr(output.c_str(), "user.note", note.data(), note.size(), 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no extended attributes";
    // An access ACL (the system's own layout of it): owner rw, user 4321 rw,
    // group r, mask rw, others r.
    const std::uint32_t acl[] = {2,   1 | (6u << 16),    ~0u, 2 | (6u << 16),    4321, 4 | (4u << 16),
                                 ~0u, 0x10 | (6u << 16), ~0u, 0x20 | (4u << 16), ~0u};
    if (::setxattr(output.c_str(), "system.posix_acl_access", acl, sizeof acl, 0) != 0)
        GTEST_SKIP() << "the temporary folder's file system keeps no ACLs";
    const auto attribute = [&](const char* name) {
        std::string value(256, '\0');
        const ssize_t size = ::getxattr(output.c_str(), name, value.data(), value.size());
        value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
        return value;
    };
    const std::string aclBefore = attribute("system.posix_acl_access");
    struct stat before {};
    ASSERT_EQ(::stat(output.c_str(), &before), 0);

    testing::RecordingFrontEnd frontEnd = InterruptingFrontEnd(-1);
    const auto outcome = run::RecoveryRun({dir.File("log.isd"), output, "", '.'}, frontEnd);

    struct stat after {};
    ASSERT_EQ(::stat(output.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file took the name";
    EXPECT_EQ(after.st_uid, 1234u);
    EXPECT_EQ(after.st_gid, 1235u);
    EXPECT_EQ(after.st_mode & 07777, 02664u);
    EXPECT_EQ(attribute("user.note"), note);
    EXPECT_EQ(attribute("system.posix_acl_access"), aclBefore);
    EXPECT_TRUE(outcome.notKept.empty());
}

}  // namespace
}  // namespace tolvane
