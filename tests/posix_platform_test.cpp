// The platform layer on POSIX systems: error texts by cause.
#include <gtest/gtest.h>

#include <cerrno>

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

}  // namespace
}  // namespace tolvane
