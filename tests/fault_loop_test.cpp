// As SQLite tests itself: the k-th file operation of a run (an open, read,
// write, close, sync, rename or lock, or the look-up of the output's name
// before a line) fails, for every k until a run completes, through the file
// faults of the platform layer (platform/file_faults.h). The same loop runs
// on every platform layer that has files: POSIX, and Win32 under Wine.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/platform.h"
#include "run/recovery_run.h"
#include "support/fault_fixture.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;
using testing::ExpectEarlierOrWholeLines;
using testing::kEarlierAdif;
using testing::kEarlierReport;
using testing::NamesIn;
using testing::ReadBytes;
using testing::RecordingFrontEnd;
using testing::WriteBytes;

// The system's own error of a failing disk.
#ifdef _WIN32
constexpr int kDiskError = ERROR_IO_DEVICE;
#else
constexpr int kDiskError = EIO;
#endif
const std::string kDiskErrorText = "I/O error " + std::to_string(kDiskError);

// Six QSOs, and after the third and the last a line with no CALL, which a
// run that sets suspect lines apart writes to a file of their own.
std::vector<std::uint8_t> LogWithSuspectLines() {
    const std::vector<std::uint8_t> three = testing::SampleLog(3);
    const std::vector<std::uint8_t> noCall = tools::EncodeRecord(tools::IsdRecord{});
    std::vector<std::uint8_t> log;
    for (int half = 0; half < 2; ++half) {
        log.insert(log.end(), three.begin(), three.end());
        log.insert(log.end(), noCall.begin(), noCall.end());
    }
    return log;
}

// After each fault: the output, the report and the file of suspect lines are
// as they were, or new files of whole lines; the run fails with a message
// that names a file of the run, or, when only the report failed, says so;
// the source is unchanged; nothing is left beside them.
TEST(FaultLoop, EveryFileOperationFailingInTurnLosesNothing) {
    const struct {
        bool report;
        bool existing;
        bool apart = false;  // the suspect lines set apart
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}, {true, false, true}, {false, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.report ? "with a report" : "no report") +
                     (c.existing ? ", over earlier files" : "") + (c.apart ? ", suspect lines apart" : ""));
        const std::vector<std::uint8_t> log = c.apart ? LogWithSuspectLines() : testing::SampleLog(6);
        testing::TempDir folder;
        const std::string source = folder.File("log.isd");
        const std::string output = folder.File("log.adi");
        const std::string report = c.report ? folder.File("log.csv") : "";
        const std::string suspect = c.apart ? folder.File("log-suspect.adi") : "";
        run::RunRequest request{source, output, report, '.'};
        request.suspectName = suspect;
        WriteBytes(source, log);
        const std::string sourceBytes = ReadBytes(source);
        RecordingFrontEnd cleanFrontEnd;
        run::RecoveryRun(request, cleanFrontEnd);
        const std::string wholeAdif = ReadBytes(output);
        const std::string wholeReport = c.report ? ReadBytes(report) : "";
        const std::string wholeSuspect = c.apart ? ReadBytes(suspect) : "";
        const auto names = NamesIn(folder.File(""));

        std::int64_t failing = 1;
        for (;; ++failing) {
            SCOPED_TRACE("operation " + std::to_string(failing) + " fails");
            fs::remove(output);
            if (c.report) fs::remove(report);
            if (c.apart) fs::remove(suspect);
            if (c.existing) {
                WriteBytes(output, kEarlierAdif);
                if (c.report) WriteBytes(report, kEarlierReport);
                if (c.apart) WriteBytes(suspect, kEarlierAdif);
            }
            RecordingFrontEnd frontEnd;
            run::RunOutcome outcome;
            std::string error;
            std::string named;
            platform::testing::FailFileOperation(failing, kDiskError);
            try {
                outcome = run::RecoveryRun(request, frontEnd);
            } catch (const RunError& runError) {
                error = runError.what();
                named = runError.Path();
            }
            const std::int64_t counted = platform::testing::FileOperationsCounted();
            const bool faultMet = counted >= failing;
            platform::testing::FailFileOperation(0, 0);
            if (!faultMet) {
                EXPECT_EQ(error, "") << "a run whose " << counted << " operations all succeed failed on " << named;
                break;
            }
            if (error.empty()) {
                EXPECT_EQ(outcome.report.error, kDiskErrorText) << "the run says that something failed";
            } else {
                EXPECT_EQ(error, kDiskErrorText);
                EXPECT_TRUE(named == source || named == output || named == report || (c.apart && named == suspect))
                    << "named: " << named;
            }
            ExpectEarlierOrWholeLines(output, c.existing ? kEarlierAdif : "", wholeAdif);
            if (c.report) ExpectEarlierOrWholeLines(report, c.existing ? kEarlierReport : "", wholeReport);
            if (c.apart) ExpectEarlierOrWholeLines(suspect, c.existing ? kEarlierAdif : "", wholeSuspect);
            EXPECT_EQ(ReadBytes(source), sourceBytes);
            const auto left = NamesIn(folder.File(""));
            EXPECT_TRUE(std::includes(names.begin(), names.end(), left.begin(), left.end()))
                << "a file was left beside the outputs";
        }
        EXPECT_GT(failing, 20) << "the run's operations were counted";
    }
}

}  // namespace
}  // namespace tolvane
