// The platform layer: every call Tolvane makes on the operating system goes
// through here, so that the core (isd/, convert/, adif/, the run) stays the
// same code on every system. One implementation per system lives in a
// subfolder (posix/, win32/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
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

// The user-facing text for an operating-system error code, mapped by meaning.
// `path` lets a missing entry be told apart from a missing folder.
std::string IoErrorText(int code, const std::string& path);

// Throws RunError with IoErrorText(code, path).
[[noreturn]] void ThrowIoError(int code, const std::string& path);

// Throws the RunError of a file that may not be accessed ("File access denied").
[[noreturn]] void ThrowAccessDenied(const std::string& path);

// What a name denotes, looked at without opening it (so a pipe cannot block).
enum class EntryKind { Missing, RegularFile, Other };
EntryKind KindOf(const std::string& path);

// The source log: opened for reading only, shared for reading and writing
// with other programs, read strictly in sequence. Closed by Close() with a
// check, or silently by the destructor when a run fails.
class SourceFile {
public:
    SourceFile() = default;
    SourceFile(const SourceFile&) = delete;
    SourceFile& operator=(const SourceFile&) = delete;
    ~SourceFile();

    void Open(const std::string& path);       // existing file only; a folder is refused
    std::int64_t Size();                      // size in bytes
    int Read(std::uint8_t* buffer, int max);  // bytes delivered; 0 at the end
    void Close();

private:
    std::string path_;
    std::intptr_t handle_ = -1;
};

// A file written from start to end in requests of any size: created, or
// emptied, by Create(); closed with a check by Close(), or silently by the
// destructor when a run fails.
class WrittenFile {
public:
    WrittenFile() = default;
    WrittenFile(const WrittenFile&) = delete;
    WrittenFile& operator=(const WrittenFile&) = delete;
    ~WrittenFile();

    void Create(const std::string& path);
    void Write(const char* data, std::size_t size);
    void Close();
    bool IsOpen() const { return handle_ != -1; }

private:
    std::string path_;
    std::intptr_t handle_ = -1;
};

// Removes a file this run has just created; the outcome is not checked.
void RemoveCreatedFile(const std::string& path);

// Creates the file, or empties an existing one, then writes `size` bytes in
// pieces of the given lengths (one write per piece), and closes it.
void CreateAndWrite(const std::string& path, const char* data, const std::size_t* pieces, std::size_t pieceCount);

// Opens an existing file for appending (never creates it), writes the bytes
// with one request, hands them to the system and closes the file.
void AppendAndClose(const std::string& path, const char* data, std::size_t size);

// Makes the file writable for its owner, as clearing the read-only attribute
// does elsewhere. A missing file is left alone; the outcome is not checked.
void ClearReadOnly(const std::string& path);

// True when both names denote one existing file (links resolved, hard links
// included).
bool SameFile(const std::string& a, const std::string& b);

// The decimal symbol of the user's regional settings: the first character of
// the locale's decimal point, '.' when there is none.
char RegionalDecimalSymbol();

// Separators that end the folder part of a path on this system.
bool IsPathSeparator(char c);

// True for the system's own way of asking a program for help ("/?" on
// Windows); options of the "--help" kind are the program's.
bool IsSystemHelpSwitch(const std::string& argument);

// True when the standard error stream is a terminal (a console), where a
// progress bar redrawn in place can be shown.
bool StderrIsTerminal();

// The program's arguments as UTF-8 texts, the program's name first; on
// systems whose argv cannot spell every file name they are read afresh.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Called first thing in main: libraries are loaded from the system's own
// folder only, never from the program's folder or the current one, where a
// planted library of the same name could wait (a Downloads folder). Nothing
// to do where the system never looks there (POSIX).
void RestrictLibrarySearch();

}  // namespace platform
}  // namespace tolvane
