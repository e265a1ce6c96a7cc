// The texts of failed file operations, met through the platform layer: one
// failure gives one text on every system. The same table runs on every
// platform layer: POSIX (natively and under Node), Win32 under Wine, and the
// page's, whose worker is stood in for here.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/platform_calls.h"
#include "support/temp_dir.h"

#ifdef TOLVANE_WEB_PLATFORM
#include "platform/web/web_files.h"
#endif

namespace tolvane {
namespace {

using testing::AppendLine;
using testing::ErrorOf;
using testing::OpenSource;
using testing::TempDir;

#ifdef TOLVANE_WEB_PLATFORM

// The page's worker: the chosen File's size, or the failure its reads give.
double gSourceSize = 0;
int gReadResult = 0;

}  // namespace
}  // namespace tolvane

extern "C" {
double TolvaneSourceSize() { return tolvane::gSourceSize; }
int TolvaneReadSource(double /*offset*/, std::uint8_t* /*buffer*/, int /*size*/) { return tolvane::gReadResult; }
void TolvaneOutputStarted(const char* /*name*/) {}
void TolvaneOutputChunk(const char* /*name*/, const char* /*data*/, std::size_t /*size*/) {}
int TolvaneRegionalDecimalSymbol() { return '.'; }
}

namespace tolvane {
namespace {

// The chosen File, read after the worker met `readResult` (a negative code).
void ReadChosenFile(double size, int readResult) {
    platform::web::BeginRun("log.isd");
    gSourceSize = size;
    gReadResult = readResult;
    platform::SourceFile file;
    file.Open("log.isd");
    std::uint8_t block[2048];
    (void)file.Size();
    (void)file.Read(block, sizeof block);
}

#else

void CreateOutput(const std::string& path) {
    platform::WrittenFile file;
    file.Create(path);
}

#endif

struct ErrorCase {
    const char* failure;
    std::function<void()> operation;
    std::string text;
};

TEST(PlatformErrors, OneFailureOneTextOnEverySystem) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), std::string("x"));
    const std::string longName(300, 'n');
    const std::vector<ErrorCase> cases = {
#ifdef TOLVANE_WEB_PLATFORM
        {"a file that is not there", [] { OpenSource("other.isd"); }, "File not found"},
        {"a line for an output that is not there", [] { AppendLine("gone.adi"); }, "File not found"},
        {"the chosen file, gone since it was chosen", [] { ReadChosenFile(-1, 0); }, "File not found"},
        {"the chosen file, changed since it was chosen", [] { ReadChosenFile(10, -2); }, "File access denied"},
        {"any other failure, by its code", [] { ReadChosenFile(10, -7); }, "I/O error 7"},
#else
        {"a file that is not there", [&] { OpenSource(dir.File("missing.isd")); }, "File not found"},
        {"a line for an output that is not there", [&] { AppendLine(dir.File("gone.adi")); }, "File not found"},
        {"a source in a folder that is not there", [&] { OpenSource(dir.File("no-folder/log.isd")); },
         "Invalid filename"},
        {"an output in a folder that is not there", [&] { CreateOutput(dir.File("no-folder/log.adi")); },
         "Invalid filename"},
        {"a file taken for a folder", [&] { OpenSource(dir.File("log.isd/x.isd")); }, "Invalid filename"},
#ifdef _WIN32
        // Wine, which these tests run under, takes a name too long for its
        // file system for a missing file; a character no name may hold it
        // tells as Windows does.
        {"a name no file can have", [&] { OpenSource(dir.File("log<1>.isd")); }, "Invalid filename"},
#elif !defined(__EMSCRIPTEN__)
        // (Node's file system, as emscripten reaches it, takes a name too
        // long for a missing file too.)
        {"a name no file can have", [&] { OpenSource(dir.File(longName + ".isd")); }, "Invalid filename"},
#endif
        {"a folder as the source", [&] { OpenSource(dir.path().string()); }, "File access denied"},
        {"a folder as an output", [&] { CreateOutput(dir.path().string()); }, "File access denied"},
        {"a folder read as an existing file", [&] { (void)platform::ReadFileStart(dir.path().string(), 16); },
         "File access denied"},
#endif
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.operation), c.text) << c.failure;
}

#ifndef TOLVANE_WEB_PLATFORM
// A name that denotes nothing is Missing on every system, whatever the
// reason; the open that follows says why.
TEST(PlatformErrors, NamesThatDenoteNothingAreMissing) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), std::string("x"));
#ifdef _WIN32
    const std::string invalidName = dir.File("log<1>.isd");
#else
    const std::string invalidName = dir.File(std::string(300, 'n') + ".isd");
#endif
    for (const std::string& name :
         {dir.File("missing.isd"), dir.File("no-folder/log.isd"), dir.File("log.isd/x.isd"), invalidName})
        EXPECT_EQ(platform::KindOf(name), platform::EntryKind::Missing) << name;
}
#endif

}  // namespace
}  // namespace tolvane
