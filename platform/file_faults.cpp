// The file faults of a test build (platform/file_faults.h): one count of the
// platform layer's file operations, whatever the system.
#include "platform/file_faults.h"

#include <utility>

namespace tolvane::platform::testing {
namespace {

std::int64_t gOperationsCounted = 0;
std::int64_t gFailingOperation = 0;  // 0: none
int gFailingError = 0;
std::int64_t gActionBefore = 0;  // 0: none

std::function<void()>& ActionBefore() {
    static std::function<void()> action;
    return action;
}

}  // namespace

void FailFileOperation(std::int64_t nth, int error) {
    gOperationsCounted = 0;
    gFailingOperation = nth;
    gFailingError = error;
}

std::int64_t FileOperationsCounted() { return gOperationsCounted; }

void RunBeforeFileOperation(std::int64_t nth, std::function<void()> action) {
    gOperationsCounted = 0;
    gActionBefore = nth;
    ActionBefore() = std::move(action);
}

int FileOperationFault() {
    ++gOperationsCounted;
    if (gActionBefore != 0 && gOperationsCounted == gActionBefore) {
        gActionBefore = 0;
        ActionBefore()();
    }
    if (gFailingOperation == 0 || gOperationsCounted != gFailingOperation) return 0;
    return gFailingError;
}

}  // namespace tolvane::platform::testing
