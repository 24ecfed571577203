# SPDX-License-Identifier: MIT
# AddressSanitizer and UndefinedBehaviorSanitizer for everything in the build.
add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
add_link_options(-fsanitize=address,undefined)
