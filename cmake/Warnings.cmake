# SPDX-License-Identifier: MIT
# Warnings are errors on every build, the 32-bit one included.
function(jek_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror -Wshadow
                                           -Wconversion -Wno-sign-conversion)
endfunction()
