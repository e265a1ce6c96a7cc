// Calls on the platform layer as a run makes them, and the text of the
// error they end with: for the tests of its error texts.
#pragma once

#include <functional>
#include <string>

#include "platform/platform.h"

namespace tolvane::testing {

// The text of the RunError the operation throws; "(no error)" when none.
inline std::string ErrorOf(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const RunError& error) {
        return error.what();
    }
    return "(no error)";
}

inline std::string ErrorOf(void (*operation)(const std::string&), const std::string& path) {
    return ErrorOf([&] { operation(path); });
}

inline void OpenSource(const std::string& path) {
    platform::SourceFile file;
    file.Open(path);
}

// One line appended to an output, as the run appends each.
inline void AppendLine(const std::string& path) { platform::AppendAndClose(platform::SystemName(path), "line\r\n", 6); }

}  // namespace tolvane::testing
