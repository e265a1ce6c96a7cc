// The platform layer on POSIX systems: error texts by cause.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace tolvane {
namespace {

TEST(PlatformErrors, TextsByCause) {
    testing::TempDir dir;
    const struct {
        int code;
        std::string path;
        const char* text;
    } cases[] = {
        {ENOENT, dir.File("missing.isd"), "File not found"},
        {ENOENT, dir.File("no-such-folder/x.isd"), "Path not found"},
        {ENOTDIR, "x", "Path not found"},
        {ENAMETOOLONG, "x", "Invalid filename"},
        {EMFILE, "x", "Too many open files"},
        {ENFILE, "x", "Too many open files"},
        {EACCES, "x", "File access denied"},
        {EPERM, "x", "File access denied"},
        {EISDIR, "x", "Is a folder, not a file"},
        {ENOSPC, "x", "Disk full"},
        {EDQUOT, "x", "Disk full"},
        {EFBIG, "x", "File too large: over the size limit of the system or of the process"},
        {EIO, "x", "I/O error 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IoErrorText(c.code, c.path), c.text) << c.code;
}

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
TEST(OutputClaim, ANewFileBesideTakesTheNameWhenPutInPlace) {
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

    claim.PutInPlace();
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
    second.PutInPlace();
    second.Release();
    EXPECT_EQ(testing::ReadBytes(output), "<h>");
}

}  // namespace
}  // namespace tolvane
