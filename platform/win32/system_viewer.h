// The system's own viewers, which the window offers after a run: the map
// opened with the program the system opens its kind of file with (a
// picture viewer or a browser), and the folder that holds it in Explorer.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tolvane::platform {

// Opens the file `path` (UTF-8; a relative name from the current folder)
// with the program the system opens its kind with. Where that fails (no
// program for the kind, the file gone), the system tells the user in a box
// of its own over `owner`.
void OpenWithSystemViewer(HWND owner, const std::string& path);

// Opens the folder that holds the file `path` in the system's file manager.
void OpenFolderOf(HWND owner, const std::string& path);

namespace testing {

// For tests only, in the platform layer of the tests' own (as the file
// faults of platform/file_faults.h): from now on what the two calls above
// would hand to the shell is kept, each as the full path of the file or
// folder, and nothing is opened. The programs' own build has neither.
void KeepViewerRequests();
const std::vector<std::string>& KeptViewerRequests();

}  // namespace testing

}  // namespace tolvane::platform
