# SPDX-License-Identifier: MIT
# Fails, naming each place, when a document cites a source line number.
# Run with -DROOT=<the source tree> to read its README.md and docs/*.md, as
# they are when the test runs, or with -DDOCS="a.md;b.md" for other files.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/line_citations.cmake)

if(NOT DEFINED DOCS)
  file(GLOB DOCS "${ROOT}/docs/*.md")
  list(PREPEND DOCS "${ROOT}/README.md")
endif()

set(problems)
foreach(doc IN LISTS DOCS)
  jek_lines_of("${doc}" lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    jek_cites_a_source_line("${line}" cites)
    if(cites)
      list(APPEND problems "${doc}:${number}: ${line}")
    endif()
  endforeach()
endforeach()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "A document cites a source line number; name the function or test instead:\n${text}")
endif()
list(LENGTH DOCS count)
message(STATUS "${count} documents, none citing a source line number")
