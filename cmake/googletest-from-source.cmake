# GoogleTest for the cross-built tests (Windows, arm64, WebAssembly), built
# from the sources Debian ships in /usr/src/googletest (the package
# `googletest`): the Linux x86-64 libraries of libgtest-dev cannot be linked
# into those programs.
# find_package(GTest) is redirected to this build, under the target names
# FindGTest gives.
if(DEFINED TOLVANE_BUILD_TESTS AND NOT TOLVANE_BUILD_TESTS)
    return()
endif()

set(TOLVANE_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources to cross-build")
if(NOT EXISTS ${TOLVANE_GOOGLETEST_SOURCE}/CMakeLists.txt)
    message(FATAL_ERROR "No GoogleTest sources in ${TOLVANE_GOOGLETEST_SOURCE} (apt-get install googletest)")
endif()

set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
if(EMSCRIPTEN)
    # WebAssembly programs here run without threads.
    set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
endif()

include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR ${TOLVANE_GOOGLETEST_SOURCE} OVERRIDE_FIND_PACKAGE)
FetchContent_MakeAvailable(GTest)

foreach(library gtest gtest_main)
    if(TARGET ${library} AND NOT TARGET GTest::${library})
        add_library(GTest::${library} ALIAS ${library})
    endif()
endforeach()
