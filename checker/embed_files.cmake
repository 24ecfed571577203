# SPDX-License-Identifier: MIT
# With EMBED_OUTPUT (a header), EMBED_NAMES (a|b) and EMBED_FILES (x|y) set, include()d:
# writes a header with one `inline constexpr std::string_view NAME` for each
# file, holding its bytes exactly (every byte escaped), so that the check's
# golden texts are the files themselves, not copies of them.
string(REPLACE "|" ";" EMBED_NAMES "${EMBED_NAMES}")
string(REPLACE "|" ";" EMBED_FILES "${EMBED_FILES}")
list(LENGTH EMBED_NAMES count)
math(EXPR last "${count} - 1")
set(text "// Generated from the files named below; edit those, not this.\n#pragma once\n\n#include <string_view>\n\nnamespace jek::check {\n")
foreach(i RANGE ${last})
  list(GET EMBED_NAMES ${i} name)
  list(GET EMBED_FILES ${i} file)
  file(READ "${file}" hex HEX)
  # Twenty-four bytes a line, each line a literal of its own.
  string(LENGTH "${hex}" digits)
  set(escaped "")
  set(at 0)
  while(at LESS digits)
    string(SUBSTRING "${hex}" ${at} 48 piece)
    string(REGEX REPLACE "(..)" "\\\\x\\1" piece "${piece}")
    if(at GREATER 0)
      string(APPEND escaped "\"\n    \"")
    endif()
    string(APPEND escaped "${piece}")
    math(EXPR at "${at} + 48")
  endwhile()
  get_filename_component(shown "${file}" NAME)
  string(APPEND text "\n// ${shown}\ninline constexpr std::string_view ${name} =\n    \"${escaped}\";\n")
endforeach()
string(APPEND text "\n}  // namespace jek::check\n")
file(WRITE "${EMBED_OUTPUT}.new" "${text}")
file(COPY_FILE "${EMBED_OUTPUT}.new" "${EMBED_OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${EMBED_OUTPUT}.new")
