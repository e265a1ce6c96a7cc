// For tests only: makes one file operation of the platform layer fail, as a
// failing disk would, so that a test can make every operation of a run fail
// in turn and look at what the run leaves; while no failure is set, each
// operation only counts itself. These live in a platform library of the
// tests' own (tolvane_platform_faults, built with TOLVANE_FILE_FAULTS for a
// target whose property TOLVANE_FILE_FAULTS is on); in the programs' own
// build of the layer no operation is counted and none of these exists.
#pragma once

#include <cstdint>
#include <functional>

namespace tolvane::platform::testing {

// From now on, the `nth` file operation (an open, read, write, close, sync,
// rename or lock, or the look-up of an output's name before a line;
// counted from 1) fails with the system error `error` (an
// errno value on POSIX, a GetLastError() value on Windows). 0: none fails.
// Starts the count afresh.
void FailFileOperation(std::int64_t nth, int error);

// The file operations counted since the last FailFileOperation.
std::int64_t FileOperationsCounted();

// From now on, `action` runs once just before the `nth` file operation
// (counted from 1), standing for another program acting at that moment. 0:
// none. Starts the count afresh.
void RunBeforeFileOperation(std::int64_t nth, std::function<void()> action);

// Called by the platform layer before each file operation: counts it, and
// gives the error it is to fail with (0: it goes ahead). In the programs'
// build it is a constant 0, which the compiler takes out with its test.
#ifdef TOLVANE_FILE_FAULTS
int FileOperationFault();
#else
constexpr int FileOperationFault() { return 0; }
#endif

}  // namespace tolvane::platform::testing
