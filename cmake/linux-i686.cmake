# SPDX-License-Identifier: MIT
# 32-bit x86 Linux with the system's GCC (g++-multilib): the portable code and
# its tests with 32-bit pointers and size_t, as the Windows DLL has them, but
# natively, so that the sanitizers can watch them (preset native-asan32).
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
