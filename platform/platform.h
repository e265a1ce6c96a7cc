// The platform layer: every call Tolvane makes on the operating system goes
// through here, so that the core (isd/, convert/, adif/, the run) stays the
// same code on every system. One implementation per system lives in a
// subfolder (posix/, win32/, and web/ for a browser tab).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolvane {

// An error that ends a run. Its what() is the text the user is shown, as the
// system's own wording ("File not found", "Disk full", "I/O error 27"); the
// file it concerns and whether another program holds that file go with it,
// for the front ends that can say more.
class RunError : public std::runtime_error {
public:
    explicit RunError(const std::string& text, std::string path = {}, bool fileInUse = false)
        : std::runtime_error(text), path_(std::move(path)), fileInUse_(fileInUse) {}

    const std::string& Path() const { return path_; }
    bool FileInUse() const { return fileInUse_; }

private:
    std::string path_;
    bool fileInUse_;
};

namespace platform {

// The user-facing text for an operating-system error code, mapped by meaning
// onto the texts that are the same on every system (platform/io_failure.h).
// `path` lets a missing entry be told apart from a missing folder.
std::string IoErrorText(int code, const std::string& path);

// Throws RunError with IoErrorText(code, path).
[[noreturn]] void ThrowIoError(int code, const std::string& path);

// Throws the RunError of a file that may not be accessed ("File access denied").
[[noreturn]] void ThrowAccessDenied(const std::string& path);

// What a name denotes, looked at without opening it (so a pipe cannot block).
// A symbolic link is followed; one that leads nowhere is a DanglingLink. On
// Windows the reserved names of devices (CON, NUL, COM1, ..., any "\\.\"
// name) are a Device whatever the folder and the extension. A name that
// could not be looked at is Missing only when it denotes nothing, else a
// RegularFile (KindOfFailure in platform/io_failure.h).
enum class EntryKind { Missing, RegularFile, Folder, Pipe, Device, DanglingLink, Other };
EntryKind KindOf(const std::string& path);

// Up to `max` bytes from the start of an existing file, read without
// changing it (to tell what kind of file it is before it is replaced).
std::string ReadFileStart(const std::string& path, std::size_t max);

// True when the name denotes the file or device this program's standard
// input, output or error is connected to (/dev/stdout, or the file that
// standard output was sent to), where written lines would mix with the
// program's own messages.
bool DenotesStandardStream(const std::string& path);

// A file handle of the system (a descriptor on POSIX, a HANDLE on Windows),
// closed when its owner goes, whatever way it goes: no file stays open after
// a failure. Close() closes with a check.
class FileHandle {
public:
    static constexpr std::intptr_t kNone = -1;  // also Windows' INVALID_HANDLE_VALUE

    FileHandle() = default;
    explicit FileHandle(std::intptr_t value) : value_(value) {}
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    FileHandle(FileHandle&& other) noexcept : value_(other.value_) { other.value_ = kNone; }
    FileHandle& operator=(FileHandle&& other) noexcept {
        if (this != &other) {
            CloseQuietly();
            value_ = other.value_;
            other.value_ = kNone;
        }
        return *this;
    }
    ~FileHandle() { CloseQuietly(); }

    std::intptr_t Get() const { return value_; }
    bool IsOpen() const { return value_ != kNone; }
    // Closes the handle; a failure throws RunError for `path`. The handle is
    // given up either way.
    void Close(const std::string& path);

private:
    void CloseQuietly() noexcept;  // when a run has failed: its own error is the one told

    std::intptr_t value_ = kNone;
};

// What holds a claim on an output where a lock on the file's own handle
// cannot: a named mutex on Windows (none elsewhere). Released when its owner
// goes. No handle is 0, as a failed CreateMutexW gives it.
class ClaimGuard {
public:
    ClaimGuard() = default;
    explicit ClaimGuard(std::intptr_t held) : held_(held) {}
    ClaimGuard(ClaimGuard&& other) noexcept : held_(other.held_) { other.held_ = 0; }
    ClaimGuard(const ClaimGuard&) = delete;
    ClaimGuard& operator=(const ClaimGuard&) = delete;
    ClaimGuard& operator=(ClaimGuard&& other) noexcept {
        if (this != &other) {
            Release();
            held_ = other.held_;
            other.held_ = 0;
        }
        return *this;
    }
    ~ClaimGuard() { Release(); }

    bool IsHeld() const { return held_ != 0; }

private:
    void Release() noexcept;

    std::intptr_t held_ = 0;
};

// A file's name with the form the system's calls take, made once: on
// Windows its UTF-16 form, so that a run appending every line to one file
// widens the name once, not once per line; elsewhere the name as it stands.
class SystemName {
public:
    explicit SystemName(std::string path);
    const std::string& Path() const { return path_; }
#ifdef _WIN32
    const wchar_t* Wide() const { return wide_.c_str(); }
#endif

private:
    std::string path_;
#ifdef _WIN32
    std::wstring wide_;
#endif
};

// The source log: opened for reading only, shared for reading and writing
// with other programs, read strictly in sequence. Closed by Close() with a
// check, or silently by the destructor when a run fails.
class SourceFile {
public:
    void Open(const std::string& path);  // existing file only; a folder is refused
    // A disk image (a file) or, where the system allows, a disk or partition
    // (a block device on Linux), to carve: opened for reading only like a
    // log. On Windows a device name (\\.\...) is refused with a sentence
    // that says to make an image first.
    void OpenImage(const std::string& path);
    std::int64_t Size();                      // size in bytes, a block device's from the device
    int Read(std::uint8_t* buffer, int max);  // bytes delivered; 0 at the end
    void Close();

private:
    std::string path_;
    FileHandle handle_;
};

// A file written from start to end in requests of any size: created, or
// emptied, by Create(); closed with a check by Close(), or silently by the
// destructor when a run fails. A request that fails part-way is taken back
// whole: the file is cut back to where that request began, so it always
// ends where a request ended.
class WrittenFile {
public:
    void Create(const std::string& path);
    void Write(const char* data, std::size_t size);
    void SyncToDevice();  // what was written reaches the device
    void Close();
    bool IsOpen() const { return handle_.IsOpen(); }

private:
    std::string path_;
    FileHandle handle_;
    std::int64_t size_ = 0;  // the bytes of the requests that succeeded
};

// The identity of a file, whatever its names: device and inode on POSIX,
// the volume serial and the file ID on Windows.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity& other) const { return volume == other.volume && index == other.index; }
};

// The words of a run whose output name was taken over: another program put
// a file under it, or moved the run's file away, since the run claimed it.
inline std::string TakenOverText(const std::string& path) {
    return path +
           " was taken over by another file during the run: nothing was written to that file, and the "
           "lines written before are in the file this run made, wherever it now is";
}

// An output file of a run (the ADIF file, the report or the map), claimed
// for the whole run and written so that an existing file is replaced only
// once the run has something to put in its place. The claim keeps out a
// second run naming the same file (under any name): a lock on a handle kept
// open (POSIX), or a named mutex of the file's identity (Windows). It is
// advisory: it keeps out runs of this program, not other programs.
//
// When the name is taken, the new file is made beside it (a hidden
// ".NAME.tolvane-XXXXXXXX", NAME cut short where the whole would not fit in
// a file name) and claimed too, so the claim covers the name before and
// after Place() puts the new file in the old one's place with one
// rename; it gets the old file's owner and group (where this user may give
// them), permissions, ACL and extended attributes, and NotKept() names what
// could not be kept. When the name is free, the new file is made under the
// name itself. Either way, a claim that is let go before Place()
// removes the file this run made, and only that one (it is checked to be
// still the one under its name): an existing file stays as it was, and no
// file is made. A symbolic link is followed: the file it leads to is the
// one replaced.
//
// The new file begins with the claim's mark, written at once; a hidden file
// of the same name that begins with it and that no run holds is left from
// a run that was killed, and Take() removes it. The claim holds every
// handle a later line needs from the start, so that a lack of them fails
// the start, and lets go of the old file as soon as it is replaced.
class OutputClaim {
public:
    OutputClaim() = default;
    OutputClaim(const OutputClaim&) = delete;
    OutputClaim& operator=(const OutputClaim&) = delete;
    ~OutputClaim();

    // Throws RunError "NAME is being written by another run" when another
    // run holds the claim.
    void Take(const std::string& path, std::string_view mark = {});
    bool CreatedTheFile() const { return created_; }
    // Appends to the new file as one request, whole or not at all. Its
    // errors name the file as the claim was taken.
    void Write(const char* data, std::size_t size);
    // Appends to the new file once it is in place, as one request, whole
    // or not at all, after making sure that the name still leads to it
    // (else throws RunError with TakenOverText, the new file synced, the
    // other file not written; a name that leads nowhere fails as an open
    // of a missing file does: the file is not made again). On POSIX the
    // name is looked up (device and inode) and the claim's handle, open for
    // appending all the run, writes. On Windows the name is opened for the
    // line, other programs may read the file but not write it while it is
    // open, and it is closed again after the line.
    void AppendUnderName(const SystemName& name, const char* data, std::size_t size);
    // The new file takes the name (a rename over the file it replaces),
    // unless the name no longer leads to the file claimed (TakenOverText).
    void Place();
    bool Placed() const { return placed_; }
    // False when the name no longer denotes the file written (it was
    // removed or replaced by another program).
    bool StillUnderItsName() const;
    // What was written to the file through any handle reaches the device;
    // so does its name, when it is new, where the system allows it.
    void SyncToDevice();
    // Lets the claim go; a new file not yet placed is removed.
    void Release();
    // What of the replaced file the new one could not be given, each as
    // "its owner and group", "its extended attribute user.note", ...
    const std::vector<std::string>& NotKept() const { return notKept_; }

private:
    void MakeStagedFile();
    void ReplaceWithStaged(const FileIdentity& replaced);  // Windows: ReplaceFileW, which keeps what the old file had
    void Withdraw() noexcept;

    std::string path_;        // as given: the name errors show
    std::string target_;      // the name the new file takes (links resolved)
    std::string stagedName_;  // where the new file is made
    FileHandle handle_;       // the file under the name when the claim was taken
    FileHandle staged_;       // the new file
    FileHandle writer_;       // the new file's, for writing where the claim's handle cannot
    FileHandle reserve_;      // POSIX: held until the new file is in place, for the folder's sync at the end
    ClaimGuard guard_;        // what holds the claim where the file's handle cannot
    ClaimGuard stagedGuard_;
    FileIdentity stagedIdentity_;
    std::vector<std::string> notKept_;
    bool created_ = false;  // the name was free: the new file was made under it
    bool placed_ = false;
    bool nameIsNew_ = false;  // the folder gained or changed a name: synced with the file
};

// The name of the hidden file made beside `fileName` (no folder), with the
// eight hex digits `suffix`: ".NAME.tolvane-SUFFIX", NAME cut short (at a
// whole UTF-8 character) so that the whole fits in `nameLimit` bytes.
std::string StagedFileName(const std::string& fileName, const std::string& suffix, std::size_t nameLimit = 255);

// True when `fileName` is one StagedFileName gives for `outputFileName`,
// whatever its suffix.
bool IsStagedFileNameOf(const std::string& fileName, const std::string& outputFileName, std::size_t nameLimit = 255);

// Opens an existing file for appending (never creates it), writes the bytes
// with one request, hands them to the system and closes the file. When the
// write fails part-way, the file is cut back to its end before the call, so
// it never ends in a torn line.
void AppendAndClose(const SystemName& name, const char* data, std::size_t size);

// True when both names denote one existing file (links resolved, hard links
// included).
bool SameFile(const std::string& a, const std::string& b);

// The decimal symbol of the user's regional settings: the locale's decimal
// point when it is "." or ","; else "." (a regional symbol of another kind,
// such as a multi-byte one, cannot be a log's), and `fellBack` says so.
struct RegionalSymbol {
    char symbol = '.';
    bool fellBack = false;  // the regional symbol was neither "." nor ","
};
RegionalSymbol ReadRegionalDecimalSymbol();
inline char RegionalDecimalSymbol() { return ReadRegionalDecimalSymbol().symbol; }

// Separators that end the folder part of a path on this system.
bool IsPathSeparator(char c);

// The file name of a path: what follows its last separator, the whole path
// when it has none.
inline std::string FileNameOf(const std::string& path) {
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsPathSeparator(path[nameStart - 1])) --nameStart;
    return path.substr(nameStart);
}

// True for the system's own way of asking a program for help ("/?" on
// Windows); options of the "--help" kind are the program's.
bool IsSystemHelpSwitch(const std::string& argument);

// True when the standard error stream is a terminal (a console), where a
// progress bar redrawn in place can be shown.
bool StderrIsTerminal();

// The program's arguments as UTF-8 texts, the program's name first; on
// systems whose argv cannot spell every file name they are read afresh.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Requests to stop a run, from outside the program: on POSIX the signals
// SIGINT (Ctrl+C), SIGTERM and SIGHUP; on Windows Ctrl+C, Ctrl+Break, the
// console being closed and the session ending. While a StopRequestWatch
// lives, such a request no longer ends the program at once: it is noted, and
// the run asks StopRequested() and ends in order.
enum class StopRequest { None, Interrupt, Terminate, HangUp };

class StopRequestWatch {
public:
    StopRequestWatch();
    StopRequestWatch(const StopRequestWatch&) = delete;
    StopRequestWatch& operator=(const StopRequestWatch&) = delete;
    ~StopRequestWatch();
};

// The first request received since the watch began; None when there was none.
StopRequest StopRequested();

// The program's own request, as a window's "Stop" makes it: answered as
// Ctrl+C is (Interrupt), unless a request came first. Only while a
// StopRequestWatch lives; the next watch begins with none.
void RequestStop();

// Called first thing in main: a write past the process's file size limit
// fails with an error the run reports, instead of ending the program with a
// signal and no word (POSIX's SIGXFSZ). Nothing to do on Windows.
void ReportFileSizeLimitAsError();

// Called first thing in main: a write to a pipe whose reader is gone (the
// output of `tolvane-cli ... | head`) fails with an error the program tells,
// instead of ending it with a signal (POSIX's SIGPIPE) before its files are
// brought to the device and its map is drawn. Nothing to do on Windows.
void ReportClosedPipesAsErrors();

// Called first thing in main: libraries are loaded from the system's own
// folder only, never from the program's folder or the current one, where a
// planted library of the same name could wait (a Downloads folder). Nothing
// to do where the system never looks there (POSIX).
void RestrictLibrarySearch();

// When a file is said to be made, in seconds since 1970-01-01 00:00 UTC:
// SOURCE_DATE_EPOCH when it is set to a number of seconds (so that builds
// and tests give the same bytes), else the system's clock.
std::int64_t CreationSeconds();

// The system's ANSI code page, the one a Windows program such as the logger
// wrote its 8-bit text in ("1252"); 0 where there is none (POSIX, a
// browser tab).
int AnsiCodePage();

}  // namespace platform
}  // namespace tolvane
