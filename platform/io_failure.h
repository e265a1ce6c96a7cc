// The failures of a file operation that the user is told apart, and their
// texts: the same on every system. Each platform layer says which one its
// system's error code is.
#pragma once

#include <string>

#include "platform/platform.h"

namespace tolvane::platform {

enum class IoFailure {
    FileNotFound,      // no file of that name in an existing folder
    InvalidFilename,   // a folder of the name does not exist, or no file can have the name
    TooManyOpenFiles,  // the process or the system has no file handle left
    AccessDenied,      // the file, or the folder, may not be read or written so
    DiskFull,          // no room left on the device, or over the user's quota
    FileTooLarge,      // over the size limit of the file system or of the process
    Other,             // told by its code
};

// "File not found", "Invalid filename", "Too many open files", "File access
// denied", "Disk full", "File too large: over the size limit of the system or
// of the process", or for any other failure "I/O error CODE".
std::string IoFailureText(IoFailure failure, int code);

// What KindOf tells of a name it could not look at: Missing when the failure
// says the name denotes nothing (no such file, or no file can have the name);
// for any other failure (a folder that may not be searched, an I/O error) a
// RegularFile, on every system. So such a name meets every check that an
// existing file meets, and the open that follows says what failed: taken for
// missing, a file that could not be looked at would be written without the
// checks that keep another program's file.
constexpr EntryKind KindOfFailure(IoFailure failure) {
    return failure == IoFailure::FileNotFound || failure == IoFailure::InvalidFilename ? EntryKind::Missing
                                                                                       : EntryKind::RegularFile;
}

}  // namespace tolvane::platform
