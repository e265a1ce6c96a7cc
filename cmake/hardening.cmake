# Release builds on Linux carry the hardening Debian builds its packages with
# (`dpkg-buildflags` with hardening=+all: a strong stack protector, fortified
# libc calls, read-only relocations bound at start, position-independent
# executables) and the stack clash and control-flow protection that later
# Debian releases add to it. Other builds stay as they are, apart from PIE:
# the sanitizers and the fuzzer bring their own instrumentation, and
# _FORTIFY_SOURCE wants an optimised build. Linux programs only: neither the
# Windows (mingw) nor the WebAssembly build.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux" OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
endif()

include(CheckCXXCompilerFlag)
include(CheckPIESupported)

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(LANGUAGES CXX)

set(TOLVANE_HARDENING_COMPILE_OPTIONS
    -fstack-protector-strong
    -fstack-clash-protection
    -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -Wformat -Werror=format-security)
# Control-flow protection: CET on x86, branch protection on 64-bit Arm.
check_cxx_compiler_flag(-fcf-protection TOLVANE_HAS_CF_PROTECTION)
check_cxx_compiler_flag(-mbranch-protection=standard TOLVANE_HAS_BRANCH_PROTECTION)
if(TOLVANE_HAS_CF_PROTECTION)
    list(APPEND TOLVANE_HARDENING_COMPILE_OPTIONS -fcf-protection)
elseif(TOLVANE_HAS_BRANCH_PROTECTION)
    list(APPEND TOLVANE_HARDENING_COMPILE_OPTIONS -mbranch-protection=standard)
endif()

add_compile_options("$<$<CONFIG:Release>:${TOLVANE_HARDENING_COMPILE_OPTIONS}>")
add_link_options("$<$<CONFIG:Release>:LINKER:-z,relro,-z,now>")
