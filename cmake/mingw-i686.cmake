# SPDX-License-Identifier: MIT
# Cross build of the 32-bit Windows DLL and its tests with MinGW-w64 (i686).
# The -posix variant is needed: GoogleTest's sources only cross-build with it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(JEK_MINGW_PREFIX i686-w64-mingw32)
set(CMAKE_C_COMPILER ${JEK_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${JEK_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${JEK_MINGW_PREFIX}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${JEK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every Windows program the build runs (the tests, and gtest's discovery of
# them) goes through Wine, in a prefix inside the build tree that the script
# makes on first use.
set(CMAKE_CROSSCOMPILING_EMULATOR
    "${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh;${CMAKE_BINARY_DIR}/wineprefix")
