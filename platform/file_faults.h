// For tests only: makes one file operation of the platform layer fail, as a
// failing disk would, so that a test can make every operation of a run fail
// in turn and look at what the run leaves. Nothing calls these outside the
// tests; while no failure is set, each operation only counts itself.
// Implemented by the POSIX platform layer.
#pragma once

#include <cstdint>
#include <functional>

namespace tolvane::platform::testing {

// From now on, the `nth` file operation (an open, read, write, close, sync,
// rename or lock; counted from 1) fails with the system error `error`. 0:
// none fails. Starts the count afresh.
void FailFileOperation(std::int64_t nth, int error);

// The file operations counted since the last FailFileOperation.
std::int64_t FileOperationsCounted();

// From now on, `action` runs once just before the `nth` file operation
// (counted from 1), standing for another program acting at that moment. 0:
// none. Starts the count afresh.
void RunBeforeFileOperation(std::int64_t nth, std::function<void()> action);

}  // namespace tolvane::platform::testing
