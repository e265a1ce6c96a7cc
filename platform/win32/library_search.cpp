// Where a Windows program may load libraries from. Without care the loader
// also looks in the program's folder and the current one, so a library
// planted beside a downloaded tolvane.exe, under the name of one that the
// common dialogs load, would run inside it.
#include "platform/platform.h"

#include <windows.h>

#include <cstddef>

namespace tolvane::platform {

void RestrictLibrarySearch() {
    // Every later LoadLibrary in the process, ours and the system
    // libraries' own, searches the system folder alone.
    ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

}  // namespace tolvane::platform

// The libraries the program imports are loaded before main runs. The load
// configuration's DependentLoadFlags gives the loader the same restriction
// for those imports (Windows 10 1607 and later). The linker finds this
// record by its name and points the image's load configuration entry at it.
// The 64-bit layout of the record up to the field that holds those flags;
// the headers of the cross compiler still call it Reserved1.
namespace {

struct LoadConfiguration {
    DWORD Size;
    DWORD TimeDateStamp;
    WORD MajorVersion;
    WORD MinorVersion;
    DWORD GlobalFlagsClear;
    DWORD GlobalFlagsSet;
    DWORD CriticalSectionDefaultTimeout;
    ULONGLONG DeCommitFreeBlockThreshold;
    ULONGLONG DeCommitTotalFreeThreshold;
    ULONGLONG LockPrefixTable;
    ULONGLONG MaximumAllocationSize;
    ULONGLONG VirtualMemoryThreshold;
    ULONGLONG ProcessAffinityMask;
    DWORD ProcessHeapFlags;
    WORD CSDVersion;
    WORD DependentLoadFlags;
    ULONGLONG EditList;
    ULONGLONG SecurityCookie;
    ULONGLONG SEHandlerTable;
    ULONGLONG SEHandlerCount;
};

static_assert(offsetof(LoadConfiguration, DependentLoadFlags) == 0x4E, "the loader reads the flags at 0x4E");
static_assert(sizeof(LoadConfiguration) == sizeof(IMAGE_LOAD_CONFIG_DIRECTORY64), "the record of the headers");

}  // namespace

extern "C" {
// Read only by the loader: the name is the one the linker looks for.
[[gnu::used]] extern const LoadConfiguration _load_config_used;
[[gnu::used]] const LoadConfiguration _load_config_used = {
    .Size = sizeof(LoadConfiguration),
    .DependentLoadFlags = LOAD_LIBRARY_SEARCH_SYSTEM32,
};
}
