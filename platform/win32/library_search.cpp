// Where a Windows program may load libraries from. Without care the loader
// also looks in the program's folder and the current one, so a library
// planted beside a downloaded tolvane.exe, under the name of one that the
// common dialogs load, would run inside it.
//
// The libraries the programs import, loaded before main runs, are safe
// already: all of them are Known DLLs, which the system always takes from
// its own folder, except comctl32.dll, which the manifest's dependency on
// the common controls version 6 takes from the side-by-side store.
// scripts/check-release keeps it so. Everything loaded later, by us or by
// the system libraries (the file dialogs load many), goes through the search
// restricted here.
#include "platform/platform.h"

#include <windows.h>

namespace tolvane::platform {

void RestrictLibrarySearch() { ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32); }

}  // namespace tolvane::platform
