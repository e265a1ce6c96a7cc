#include "platform/io_failure.h"

namespace tolvane::platform {

std::string IoFailureText(IoFailure failure, int code) {
    switch (failure) {
    case IoFailure::FileNotFound: return "File not found";
    case IoFailure::InvalidFilename: return "Invalid filename";
    case IoFailure::TooManyOpenFiles: return "Too many open files";
    case IoFailure::AccessDenied: return "File access denied";
    case IoFailure::DiskFull: return "Disk full";
    case IoFailure::FileTooLarge: return "File too large: over the size limit of the system or of the process";
    case IoFailure::Other: break;
    }
    return "I/O error " + std::to_string(code);
}

}  // namespace tolvane::platform
