# SPDX-License-Identifier: MIT
# The 32-bit Windows build: static runtime, so that the DLL and the test
# programs need nothing but system DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)

# Every file of this build imports functions that exist from Windows Vista
# (6.0) on: the DLL slim reader/writer locks and one-time initialisation, the
# programs GetTickCount64 through the static runtime. Their headers say so.
add_link_options(-Wl,--major-os-version,6 -Wl,--minor-os-version,0
                 -Wl,--major-subsystem-version,6 -Wl,--minor-subsystem-version,0)

# Every Windows header in the project is seen with these, set once here:
# WIN32_LEAN_AND_MEAN leaves out the rarely used parts of the API (sockets,
# cryptography, OLE) that slow the build and clash with standard names;
# STRICT gives every handle kind its own type, so that passing an HMODULE
# where an HWND is meant does not compile.
add_compile_definitions(WIN32_LEAN_AND_MEAN STRICT)

# Reproducible files: no link time stamps in the PE headers, and no build
# paths in the objects or their debug information. The trees get fixed
# absolute names, so that a debugger shows a source file as
# /src/JEK_PL_M3U/plugin/boundary/exports.cpp; the build tree lies inside the source
# tree, so it is mapped last, which takes precedence.
# Link-time optimisation compiles once more at the link, so the maps are link
# options too: without them the optimised units of the DLL record the build
# folder (and its length moves code), and two folders give two DLLs.
set(JEK_PREFIX_MAPS -ffile-prefix-map=${PROJECT_SOURCE_DIR}=/src/JEK_PL_M3U
                    -ffile-prefix-map=${PROJECT_BINARY_DIR}=/build/JEK_PL_M3U)
add_link_options(-Wl,--no-insert-timestamp ${JEK_PREFIX_MAPS})
add_compile_options(${JEK_PREFIX_MAPS})
