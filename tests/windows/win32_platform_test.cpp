// The Windows platform layer on real files: error texts by GetLastError,
// the source's attributes, sharing, claims on outputs, stop requests, names
// beyond ASCII, and one file under several spellings of its path.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "adif/adif_writer.h"
#include "platform/platform.h"
#include "run/recovery_run.h"
#include "support/recording_front_end.h"
#include "support/temp_dir.h"
#include "tools/record_builder.h"

namespace tolvane {
namespace {

using testing::RecordingFrontEnd;

// What an earlier salvage left under the output's name: a file Tolvane wrote.
const std::string kEarlierSalvage =
    "Log recovered from Logger32 log file (ISD).\r\n<EOH>\r\nan earlier run's line <EOR>\r\n";

using testing::TempDir;

// A run front end that keeps what it is told.

std::wstring Wide(const std::string& utf8) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// A handle the test holds the way another program would.
class HeldFile {
public:
    // Windows checks sharing both ways: `share` limits what others may open while this handle
    // lives, and `access` must be allowed by the handles already open. By default the file has to
    // exist. The constructor does not throw, so a test has to ask ok().
    HeldFile(const std::string& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
        : handle_(
              ::CreateFileW(Wide(path).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
    ~HeldFile() {
        if (ok()) ::CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// True when nobody holds the file: it opens with no sharing at all.
bool NobodyHolds(const std::string& path) { return HeldFile(path, GENERIC_READ | GENERIC_WRITE, 0).ok(); }

// Turns the outcome of an operation into text, so that a table can compare failures and successes
// alike. Just RunError is caught; another exception would escape and fail the test. The operations
// are plain functions because the tables hold them as function pointers.
std::string ErrorOf(void (*operation)(const std::string&), const std::string& path) {
    try {
        operation(path);
    } catch (const RunError& error) {
        return error.what();
    }
    return "(no error)";
}

void OpenSource(const std::string& path) {
    platform::SourceFile file;
    file.Open(path);
}
// As a run makes its output: the claim, the header, the name taken.
void CreateOutput(const std::string& path) {
    const char header[] = "header\r\n";
    platform::OutputClaim claim;
    claim.Take(path);
    claim.Write(header, sizeof header - 1);
    claim.Place();
}
void AppendLine(const std::string& path) { platform::AppendAndClose(platform::SystemName(path), "line\r\n", 6); }

TEST(Win32Platform, ErrorTextsFollowGetLastError) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), "x");
    HeldFile otherProgram(dir.File("held.adi"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_TRUE(otherProgram.ok());
    struct Case {
        void (*operation)(const std::string&);
        std::string path;
        const char* text;
        const char* why;
    } cases[] = {
        {OpenSource, dir.File("missing.isd"), "File not found", "2: no such file in an existing folder"},
        {OpenSource, dir.File("no-folder\\log.isd"), "Invalid filename", "3: the folder does not exist"},
        {CreateOutput, dir.File("no-folder\\log.adi"), "Invalid filename", "3: output in a missing folder"},
        {OpenSource, dir.path().string(), "File access denied", "5: a folder is no log"},
        {CreateOutput, dir.path().string(), "File access denied", "5: a folder cannot be the output"},
        {AppendLine, dir.File("gone.adi"), "File not found", "an output removed between lines is not made again"},
        {AppendLine, dir.File("held.adi"), "I/O error 32", "another program holds the output, denying writes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(ErrorOf(c.operation, c.path), c.text) << c.path;
    }
}

TEST(Win32Platform, ErrorsNameTheirFileAndAFileHeldByAnotherProgram) {
    TempDir dir;
    HeldFile otherProgram(dir.File("held.adi"), GENERIC_WRITE, FILE_SHARE_READ, CREATE_ALWAYS);
    ASSERT_TRUE(otherProgram.ok());
    try {
        AppendLine(dir.File("held.adi"));
        FAIL() << "the line was written";
    } catch (const RunError& error) {
        EXPECT_STREQ(error.what(), "I/O error 32");
        // The append is given the name in the form SystemName returns, yet the error carries the
        // name as the caller wrote it, so it can be shown or compared directly.
        EXPECT_EQ(error.Path(), dir.File("held.adi"));
        EXPECT_TRUE(error.FileInUse());
    }
    try {
        OpenSource(dir.File("missing.isd"));
        FAIL() << "a missing file opened";
    } catch (const RunError& error) {
        // Error 2 has to leave the flag unset, or a missing file would be reported as one that
        // another program holds.
        EXPECT_FALSE(error.FileInUse());
    }
}

TEST(Win32Platform, OnlyAFileOnDiskIsASource) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), "x");
    const struct {
        std::string name;
        platform::EntryKind kind;
        const char* why;
    } cases[] = {
        {dir.File("log.isd"), platform::EntryKind::RegularFile, ""},
        {dir.File("missing.isd"), platform::EntryKind::Missing, "reported by the open that follows"},
        {dir.path().string(), platform::EntryKind::Folder, "a folder"},
        {"NUL", platform::EntryKind::Device, "a device"},
        {dir.File("con"), platform::EntryKind::Device, "a device's name in any folder, in any case"},
        {dir.File("Nul.adi"), platform::EntryKind::Device, "with an extension"},
        {dir.File("AUX .csv"), platform::EntryKind::Device, "blanks before the extension are dropped"},
        {dir.File("prn"), platform::EntryKind::Device, ""},
        {dir.File("COM1.adi"), platform::EntryKind::Device, ""},
        {dir.File("lpt9"), platform::EntryKind::Device, ""},
        {"\\\\.\\PhysicalDrive0", platform::EntryKind::Device, "the device namespace"},
        {dir.File("COM0.adi"), platform::EntryKind::Missing, "no device"},
        {dir.File("COM10"), platform::EntryKind::Missing, "no device"},
        {dir.File("console.adi"), platform::EntryKind::Missing, "a longer name is no device"},
    };
    // No file is made for the device names, so they are recognised by name alone. "AUX .csv" is
    // cut at the dot to "AUX ", loses its blank and is the device AUX. "COM10" and "console.adi"
    // match no device as a whole and are Missing, because the folder has no such file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(platform::KindOf(c.name), c.kind) << c.name;
    }
    EXPECT_EQ(ErrorOf(OpenSource, "NUL"), "File access denied") << "the open refuses a device as well";
}

void OpenImage(const std::string& path) {
    platform::SourceFile file;
    file.OpenImage(path);
}

// A carve takes images only: a disk's name is refused before it is opened,
// with what to do instead; an image is a file like a log.
TEST(Win32Platform, ACarveRefusesDiskNames) {
    TempDir dir;
    testing::WriteBytes(dir.File("disk.img"), "x");
    const std::string refusal =
        "Is a disk or a device: on Windows Tolvane carves disk images only. Make an image of the disk first (GNU "
        "ddrescue, for one) and carve the image";
    // None of these disks needs to exist, since the name decides. The spellings cover the device
    // namespace, a drive letter, forward slashes in lower case, and names that reach a volume or
    // partition by another route.
    for (const std::string name :
         {"\\\\.\\PhysicalDrive0", "\\\\.\\C:", "//./physicaldrive1",
          "\\\\?\\GLOBALROOT\\Device\\Harddisk0\\Partition1", "\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}"})
        EXPECT_EQ(ErrorOf(OpenImage, name), refusal) << name;
    // The counterpart: an ordinary file passes, so the refusal is not simply given to every name.
    // NUL, below, is no disk name and gets the same text as a source opened by Open.
    EXPECT_EQ(ErrorOf(OpenImage, dir.File("disk.img")), "(no error)");
    EXPECT_EQ(ErrorOf(OpenImage, "NUL"), "File access denied");
}

// The source is only ever read: a run leaves its attributes as they were,
// the read-only one included, whether it succeeds or fails.
TEST(Win32Platform, ARunLeavesTheSourcesAttributesAlone) {
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_HIDDEN;
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "a failed run" : "a run that succeeds");
        TempDir dir;
        const std::string log = dir.File("log.isd");
        testing::WriteBytes(log, std::string(3000, 'a'));
        ASSERT_TRUE(::SetFileAttributesW(Wide(log).c_str(), attributes));
        ASSERT_EQ(::GetFileAttributesW(Wide(log).c_str()) & 0xFFFF, attributes)
            << "the file system keeps no attributes";
        const std::string output = fails ? dir.File("no-folder\\log.adi") : dir.File("log.adi");
        RecordingFrontEnd frontEnd;
        try {
            run::RecoveryRun({log, output, "", '.'}, frontEnd);
        } catch (const RunError&) {
        }
        EXPECT_EQ(frontEnd.completions.size(), fails ? 0u : 1u);
        EXPECT_EQ(::GetFileAttributesW(Wide(log).c_str()) & 0xFFFF, attributes);
        EXPECT_EQ(testing::ReadBytes(log), std::string(3000, 'a'));
    }
}

// A claim keeps a second claim out, under any spelling, while the run's own
// writes (the header, every line) go through beside it.
TEST(Win32Platform, AClaimedOutputRefusesASecondClaimOnly) {
    TempDir dir;
    const std::string output = dir.File("log.adi");
    platform::OutputClaim first;
    first.Take(output);
    EXPECT_TRUE(first.CreatedTheFile());
    // As a run writes: the header and first line through the claim, which
    // then places the file, and every later line by its name.
    first.Write("header\r\n", 8);
    first.Place();
    AppendLine(output);
    platform::OutputClaim second;
    try {
        second.Take(dir.File("LOG.ADI"));
        ADD_FAILURE() << "a second claim was taken";
    } catch (const RunError& error) {
        EXPECT_EQ(std::string(error.what()), dir.File("LOG.ADI") + " is being written by another run");
    }
    EXPECT_NO_THROW(first.SyncToDevice());
    EXPECT_EQ(testing::ReadBytes(output), "header\r\nline\r\n");
    first.Release();
    platform::OutputClaim third;
    EXPECT_NO_THROW(third.Take(output));
    EXPECT_FALSE(third.CreatedTheFile());
}

// Ctrl+C reaches the run as a request to stop, not as the end of the program:
// asked before the run, it stops before the header, with the output left as
// it was.
TEST(Win32Platform, CtrlCStopsTheRunInOrder) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), std::string(5000, 'a'));
    testing::WriteBytes(dir.File("log.adi"), kEarlierSalvage);
    const platform::StopRequestWatch watch;
    // A console of the test's own, so that the event reaches no other
    // program (such as the test runner).
    ::FreeConsole();
    if (!::AllocConsole() || !::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0))
        GTEST_SKIP() << "no console to send Ctrl+C in (error " << ::GetLastError() << ")";
    for (int i = 0; i < 200 && platform::StopRequested() == platform::StopRequest::None; ++i) ::Sleep(10);
    ASSERT_EQ(platform::StopRequested(), platform::StopRequest::Interrupt);
    RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);
    EXPECT_TRUE(outcome.finished);
    EXPECT_EQ(outcome.stopRequest, platform::StopRequest::Interrupt);
    EXPECT_EQ(outcome.sourceBytes, 0);
    EXPECT_TRUE(frontEnd.completions.empty()) << "a stopped run shows no completion";
    EXPECT_FALSE(outcome.outputWritten);
    EXPECT_EQ(testing::ReadBytes(dir.File("log.adi")), kEarlierSalvage);
}

TEST(Win32Platform, SourceStaysOpenToOtherReadersAndWriters) {
    TempDir dir;
    const std::string log = dir.File("log.isd");
    testing::WriteBytes(log, std::string(5000, 'a'));
    platform::SourceFile source;
    source.Open(log);
    // The logging program may go on writing its log during a run.
    EXPECT_TRUE(HeldFile(log, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE).ok());
    // The 5000 bytes come as 2048, 2048 and 904. A short read is the rest of the file, and 0 marks
    // its end, not an error.
    EXPECT_EQ(source.Size(), 5000);
    std::uint8_t block[2048];
    EXPECT_EQ(source.Read(block, 2048), 2048);
    EXPECT_EQ(source.Read(block, 2048), 2048);
    EXPECT_EQ(source.Read(block, 2048), 904);
    EXPECT_EQ(source.Read(block, 2048), 0);
    source.Close();
    // Opening with no sharing fails while another handle is open, so this shows that Close really
    // gave the file up.
    EXPECT_TRUE(NobodyHolds(log));
}

TEST(Win32Platform, FailedRunsHoldNoFile) {
    TempDir dir;
    const std::string log = dir.File("log.isd");
    testing::WriteBytes(log, std::string(3000, 'a'));
    const std::string output = dir.File("log.adi");
    testing::WriteBytes(output, kEarlierSalvage);
    {
        HeldFile otherProgram(output, GENERIC_READ, FILE_SHARE_READ);  // denies writing and replacing
        ASSERT_TRUE(otherProgram.ok());
        RecordingFrontEnd frontEnd;
        try {
            run::RecoveryRun({log, output, "", '.'}, frontEnd);
            ADD_FAILURE() << "a held file was replaced";
        } catch (const RunError& error) {
            EXPECT_TRUE(std::string(error.what()) == "I/O error 32" ||
                        std::string(error.what()) == "File access denied")
                << error.what();
        }
    }
    EXPECT_TRUE(NobodyHolds(log));
    EXPECT_TRUE(NobodyHolds(output));
    EXPECT_EQ(testing::ReadBytes(output), kEarlierSalvage);
}

TEST(Win32Platform, NamesBeyondAsciiAreReadAndWritten) {
    TempDir dir;
    // UTF-8 for "Журнал ÅØ 日本 ✓": Cyrillic, Latin-1, CJK, and a character
    // outside every ANSI code page.
    const std::string name =
        "\xD0\x96\xD1\x83\xD1\x80\xD0\xBD\xD0\xB0\xD0\xBB \xC3\x85\xC3\x98 "
        "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93";
    const std::string log = dir.File(name + ".isd");
    {
        HeldFile create(log, GENERIC_WRITE, 0, CREATE_NEW);
        ASSERT_TRUE(create.ok());
    }
    RecordingFrontEnd frontEnd;
    const auto outcome = run::RecoveryRun({log, run::DeriveOutputName(log), "", '.'}, frontEnd);
    ASSERT_TRUE(outcome.finished);
    EXPECT_EQ(frontEnd.completions.size(), 1u);
    const std::wstring written = Wide(dir.File(name + ".adi"));
    EXPECT_NE(::GetFileAttributesW(written.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Platform, OneFileUnderSeveralSpellingsIsRefused) {
    TempDir dir;
    ASSERT_TRUE(::CreateDirectoryW(Wide(dir.File("Logs")).c_str(), nullptr));
    const std::string log = dir.File("Logs\\Station.isd");
    testing::WriteBytes(log, "the log itself");
    const std::string root = dir.path().string();
    const char* spellings[] = {
        "\\Logs\\STATION.ISD",            // letter case
        "/Logs/Station.isd",              // forward slashes
        "\\Logs\\.\\Station.isd",         // a "." step
        "\\Logs\\..\\Logs\\Station.isd",  // a ".." step
        "\\\\Logs\\\\Station.isd",        // doubled separators
    };
    for (const char* spelling : spellings) {
        SCOPED_TRACE(spelling);
        const std::string other = root + spelling;
        EXPECT_TRUE(platform::SameFile(log, other));
        RecordingFrontEnd frontEnd;
        const auto outcome = run::RecoveryRun({log, other, "", '.'}, frontEnd);
        EXPECT_FALSE(outcome.finished);
        EXPECT_EQ(frontEnd.errors, std::vector<std::string>{"The output file must not be the source file!"});
    }
    EXPECT_EQ(testing::ReadBytes(log), "the log itself");

    testing::WriteBytes(dir.File("Logs\\Station.adi"), "");
    EXPECT_FALSE(platform::SameFile(log, dir.File("Logs\\Station.adi"))) << "a different file";
    EXPECT_FALSE(platform::SameFile(log, dir.File("Logs\\missing.adi"))) << "a file yet to be made";
}

TEST(Win32Platform, PathPartsOfWindowsNames) {
    struct Case {
        const char* source;
        const char* output;
        const char* why;
    } cases[] = {
        {"C:\\Logs\\my.log.isd", "C:\\Logs\\my.log.adi", "the last dot of the file name"},
        {"C:\\Log.Folder\\LOG", "C:\\Log.Folder\\LOG.adi", "a dot in the folder is no extension"},
        {"C:/Log.Folder/LOG", "C:/Log.Folder/LOG.adi", "forward slashes separate too"},
        {"D:log.x", "D:log.adi", "the drive colon ends the folder part"},
        {"D:.x\\LOG", "D:.x\\LOG.adi", "a folder whose name begins with a dot"},
        {"\\\\server\\share.d\\log", "\\\\server\\share.d\\log.adi", "a network name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(run::DeriveOutputName(c.source), c.output) << c.source;
    }
}

// Another program moves the run's output away between two lines and puts a
// file of its own under the name: that file gets nothing (the volume serial
// and file ID under the name are not the run's file's), and the run says
// which name was taken over.
TEST(Win32Platform, ANameTakenOverBetweenTwoLinesGetsNothing) {
    TempDir dir;
    std::string log;
    for (int i = 0; i < 200; ++i) {
        tools::IsdRecord record;
        record.dateText = std::to_string(39000 + i) + ".5";
        record.field[4] = "DL" + std::to_string(i) + "ABC";
        record.field[20] = std::string(static_cast<std::size_t>(i % 150), 'n');
        const auto bytes = tools::EncodeRecord(record);
        log.append(bytes.begin(), bytes.end());
    }
    testing::WriteBytes(dir.File("log.isd"), log);
    const std::string output = dir.File("log.adi");
    const std::string theirs = "another program's file\r\n";
    RecordingFrontEnd frontEnd;
    frontEnd.onProgress = [&](std::int64_t position) {
        if (position != 4 * 2048 / 128) return;
        ASSERT_TRUE(::MoveFileW(Wide(output).c_str(), Wide(dir.File("moved.adi")).c_str()));
        testing::WriteBytes(output, theirs);
    };
    try {
        run::RecoveryRun({dir.File("log.isd"), output, "", '.'}, frontEnd);
        ADD_FAILURE() << "the run went on into the other file";
    } catch (const RunError& error) {
        EXPECT_EQ(std::string(error.what()), platform::TakenOverText(output));
    }
    EXPECT_EQ(testing::ReadBytes(output), theirs);
    const std::string moved = testing::ReadBytes(dir.File("moved.adi"));
    EXPECT_EQ(moved.rfind("Log recovered from Logger32 log file (ISD).\r\n", 0), 0u);
    EXPECT_EQ(moved.substr(moved.size() - 7), "<EOR>\r\n") << "whole lines only";
    EXPECT_TRUE(NobodyHolds(output));
}

// A hidden file a killed run left beside the output, with the run's mark in
// it and no run's claim on it, is removed by the next run; one without the
// mark stays.
TEST(Win32Platform, StaleHiddenFilesOfAKilledRunAreRemoved) {
    TempDir dir;
    testing::WriteBytes(dir.File("log.isd"), std::string(3000, 'a'));
    testing::WriteBytes(dir.File("log.adi"), kEarlierSalvage);
    testing::WriteBytes(dir.File(".log.adi.tolvane-0123ABCD"), adif::HeaderText() + "<CALL:3>OLD <EOR>\r\n");
    testing::WriteBytes(dir.File(".log.adi.tolvane-89ABCDEF"), std::string("the user's own"));
    RecordingFrontEnd frontEnd;
    run::RecoveryRun({dir.File("log.isd"), dir.File("log.adi"), "", '.'}, frontEnd);
    EXPECT_EQ(::GetFileAttributesW(Wide(dir.File(".log.adi.tolvane-0123ABCD")).c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(testing::ReadBytes(dir.File(".log.adi.tolvane-89ABCDEF")), "the user's own");
}

}  // namespace
}  // namespace tolvane
