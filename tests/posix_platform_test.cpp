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
        {ENOENT, dir.File("no-such-folder/x.isd"), "Invalid filename"},
        {ENOTDIR, "x", "Invalid filename"},
        {ENAMETOOLONG, "x", "Invalid filename"},
        {EMFILE, "x", "Too many open files"},
        {ENFILE, "x", "Too many open files"},
        {EACCES, "x", "File access denied"},
        {EPERM, "x", "File access denied"},
        {EISDIR, "x", "File access denied"},
        {ENOSPC, "x", "Disk full"},
        {EDQUOT, "x", "Disk full"},
        {EIO, "x", "I/O error 5"},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::IoErrorText(c.code, c.path), c.text) << c.code;
}

}  // namespace
}  // namespace tolvane
