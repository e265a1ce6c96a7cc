// The platform layer on POSIX systems: error texts by cause, the claim on an
// output, and a signal's request to stop as the run answers it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/recovery_run.h"
#include "platform/platform.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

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

// ---- Ctrl+C as the run answers it ------------------------------------------

// Sends the process SIGINT, as Ctrl+C does, when the run sets the bar's
// maximum (before it learns the decimal symbol) or moves the bar for the
// `atPosition`-th time (after a read); the signal is handled before raise()
// returns, so the request comes at a known point of the run.
class InterruptingFrontEnd final : public app::RunFrontEnd {
public:
    explicit InterruptingFrontEnd(int atPosition, std::function<void()> whenSent = {})
        : atPosition_(atPosition), whenSent_(std::move(whenSent)) {}
    void ShowErrorMessage(const std::string& /*text*/) override {}
    void ShowCompletion(const std::string& text) override { completions.push_back(text); }
    void SetProgressMaximum(std::int64_t /*maximum*/) override {
        if (atPosition_ == 0) Interrupt();
    }
    void ShowProgress() override {}
    void SetProgressPosition(std::int64_t /*position*/) override {
        if (++positions_ == atPosition_) Interrupt();
    }
    void HideProgress() override {}
    std::vector<std::string> completions;

private:
    void Interrupt() {
        if (whenSent_) whenSent_();
        std::raise(SIGINT);
    }
    int atPosition_;
    int positions_ = 0;
    std::function<void()> whenSent_;
};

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
    const struct {
        std::optional<std::string> earlier;  // the output's and the report's bytes before the run; none: missing
        std::optional<char> named;           // none: the symbol is learnt from the log
    } cases[] = {
        {"<EOH>\r\nan earlier run's line <EOR>\r\n", std::nullopt},
        {"<EOH>\r\nan earlier run's line <EOR>\r\n", '.'},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.earlier ? "existing files" : "no files yet");
        testing::TempDir dir;
        testing::WriteBytes(dir.File("log.isd"), LogOfRecords(20));
        for (const char* name : {"log.adi", "log.csv"})
            if (c.earlier) testing::WriteBytes(dir.File(name), *c.earlier);
        const platform::StopRequestWatch watch;
        InterruptingFrontEnd frontEnd(0);
        app::RunRequest request{dir.File("log.isd"), dir.File("log.adi"), dir.File("log.csv"), c.named, '.'};
        const auto outcome = app::RecoveryRun(request, frontEnd);
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
        EXPECT_FALSE(outcome.headerWritten);
        EXPECT_EQ(outcome.sourceBytes, 0);
        EXPECT_TRUE(frontEnd.completions.empty());
        for (const char* name : {"log.adi", "log.csv"}) {
            if (c.earlier) {
                EXPECT_EQ(testing::ReadBytes(dir.File(name)), *c.earlier) << name;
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
        InterruptingFrontEnd frontEnd(c.atPosition,
                                      [&] { linesAtTheRequest = LinesIn(testing::ReadBytes(dir.File("log.adi"))); });
        const auto outcome = app::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);
        EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
        EXPECT_TRUE(outcome.headerWritten);
        const std::size_t lines = LinesIn(testing::ReadBytes(dir.File("log.adi")));
        EXPECT_EQ(static_cast<std::size_t>(outcome.qsoCount), lines);
        EXPECT_GT(linesAtTheRequest, 0U);
        EXPECT_LE(lines, linesAtTheRequest + 1) << "the line in hand, and no other, after the request";
        EXPECT_LT(outcome.sourceBytes, static_cast<std::int64_t>(c.log.size()) / 2);
    }
}

}  // namespace
}  // namespace tolvane
