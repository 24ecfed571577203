# The 32-bit Windows build: static runtime, so that the DLL and the test
# programs need nothing but system DLLs.
add_link_options(-static -static-libgcc -static-libstdc++)
