#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the stand-in SDK in FOLDER: FOLDER/include (the headers of this
# folder) and FOLDER/lib with kernel32.lib and msvcrt.lib (import libraries
# made by llvm-dlltool, msvcrt.lib with the entry point of crt_startup.c),
# and oldnames.lib, which clang-cl's /MD names as a default library: empty
# here, for the stand-in's headers declare no old POSIX names.
# A build then finds them as with Microsoft's tools, through INCLUDE and LIB.
#   make-sdk.sh FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
mkdir -p "$out/lib"
rm -rf "$out/include"
cp -R "$here/include" "$out/include"
llvm-dlltool-14 -m i386 -k -d "$here/kernel32.def" -l "$out/lib/kernel32.lib"
llvm-dlltool-14 -m i386 -d "$here/msvcrt.def" -l "$out/lib/msvcrt_imports.lib"
INCLUDE=$out/include clang-14 --target=i686-pc-windows-msvc -std=c99 -Wall -Wextra -Werror \
  -c "$here/crt_startup.c" -o "$out/lib/crt_startup.obj"
llvm-lib-14 /out:"$out/lib/msvcrt.lib" "$out/lib/msvcrt_imports.lib" "$out/lib/crt_startup.obj"
rm "$out/lib/msvcrt_imports.lib" "$out/lib/crt_startup.obj"
echo 'typedef int unit;' | clang-14 --target=i686-pc-windows-msvc -x c -c - -o "$out/lib/oldnames.obj"
llvm-lib-14 /out:"$out/lib/oldnames.lib" "$out/lib/oldnames.obj"
rm "$out/lib/oldnames.obj"
