# SPDX-License-Identifier: MIT
# What a source line number written into a document looks like, for the
# checks in this folder. A document names functions and tests; a line number
# moves with every edit above it, so no document should carry one.
#
# jek_cites_a_source_line(TEXT OUT_VAR) sets OUT_VAR to TRUE when TEXT, one
# line of a document, cites a line of a source file in one of these ways:
#   name.cpp:123             a file name and a line, as a compiler prints it
#   `name.cpp` 123, name.cpp lines 12-14, `name.cpp` branch on 42
#                            a file name followed by a line or lines
#   line 123 of `name.cpp`   a line, then the file it lies in
#   name.cpp(123), `name.cpp` at line 123, `name.cpp`: line 123, name.cpp#L123
#                            the other ways a compiler or a reader writes them
# and to FALSE otherwise. A line of a playlist or of a command's output
# ("line 7 took its place") names no source file and is no citation.

set(JEK_SOURCE_EXTENSIONS "(c|cc|cpp|cxx|h|hpp|inc|cmake|py|sh|mjs|js|def|rc|txt|json|md)")

function(jek_cites_a_source_line text out_var)
  set(ext "${JEK_SOURCE_EXTENSIONS}")
  set(cites FALSE)
  if(text MATCHES "[A-Za-z0-9_]\\.${ext}`?:[0-9]"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext}`,? (lines? )?[0-9]"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext},? lines? [0-9]"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext}`? branch(es)? on [0-9]"
     OR text MATCHES "[Ll]ines? [0-9]+(-[0-9]+)? (of|in) `?[^ ]*[A-Za-z0-9_]\\.${ext}"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext}`?\\([0-9]"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext}`?:? (at |on )?lines? [0-9]"
     OR text MATCHES "[A-Za-z0-9_]\\.${ext}#L[0-9]")
    set(cites TRUE)
  endif()
  set(${out_var} ${cites} PARENT_SCOPE)
endfunction()

# jek_lines_of(FILE OUT_VAR): the lines of FILE as a list, one element a line,
# empty lines kept so that an element's index is its line number less one.
# Semicolons, which would split a list element, are read as commas.
function(jek_lines_of file out_var)
  file(READ "${file}" content)
  string(REPLACE ";" "," content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(${out_var} "${lines}" PARENT_SCOPE)
endfunction()
