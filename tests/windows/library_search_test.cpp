// Libraries are loaded from the system folder only, once the program has
// restricted the search: a library of the right name beside the program is
// passed over, while the system's own still load.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/platform.h"

namespace tolvane {
namespace {

// Built beside the test program (tests/windows/planted_library.cpp).
constexpr const wchar_t* kPlantedLibrary = L"tolvane_planted_library.dll";

// Puts the default search back for the tests that run after this one.
struct DefaultSearchAfterwards {
    ~DefaultSearchAfterwards() { ::SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_DEFAULT_DIRS); }
};

TEST(LibrarySearch, ALibraryBesideTheProgramIsPassedOverOnceRestricted) {
    DefaultSearchAfterwards restore;

    // The loader's default finds the planted library: the fixture works.
    HMODULE planted = ::LoadLibraryW(kPlantedLibrary);
    ASSERT_NE(planted, nullptr) << "the planted library is not beside the test program";
    ::FreeLibrary(planted);

    platform::RestrictLibrarySearch();
    planted = ::LoadLibraryW(kPlantedLibrary);
    const DWORD error = ::GetLastError();
    EXPECT_EQ(planted, nullptr);
    EXPECT_EQ(error, static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    if (planted != nullptr) ::FreeLibrary(planted);

    // What the common dialogs load still comes from the system folder.
    HMODULE system = ::LoadLibraryW(L"version.dll");
    EXPECT_NE(system, nullptr);
    if (system != nullptr) ::FreeLibrary(system);
}

}  // namespace
}  // namespace tolvane
