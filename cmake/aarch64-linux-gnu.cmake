# Cross-builds for 64-bit ARM Linux (Raspberry Pi OS, Debian arm64) with
# Debian's aarch64-linux-gnu compilers. Programs built here run on this
# machine under qemu-aarch64 (qemu-user), with the arm64 C and C++ libraries
# of the cross compilers as their root.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(TOLVANE_ARM64_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${TOLVANE_ARM64_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOLVANE_ARM64_TRIPLE}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVANE_ARM64_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

if(NOT DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(CMAKE_CROSSCOMPILING_EMULATOR "qemu-aarch64;-L;/usr/${TOLVANE_ARM64_TRIPLE}"
        CACHE STRING "Runs a cross-built arm64 program on this machine")
endif()
