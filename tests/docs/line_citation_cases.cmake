# SPDX-License-Identifier: MIT
# The matcher of line_citations.cmake against the cases of
# line_citation_cases.txt: each case line is "cites: TEXT" or "clean: TEXT",
# and the matcher must call TEXT a citation exactly when it says "cites".
# Run with -DCASES=line_citation_cases.txt.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/line_citations.cmake)

jek_lines_of("${CASES}" lines)
set(problems)
set(cases 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^(cites|clean): (.*)$")
    set(expected ${CMAKE_MATCH_1})
    set(text "${CMAKE_MATCH_2}")
    math(EXPR cases "${cases} + 1")
    jek_cites_a_source_line("${text}" cites)
    if(cites AND expected STREQUAL "clean")
      list(APPEND problems "taken for a citation: ${text}")
    elseif(NOT cites AND expected STREQUAL "cites")
      list(APPEND problems "not seen as a citation: ${text}")
    endif()
  endif()
endforeach()
if(cases EQUAL 0)
  list(APPEND problems "${CASES} holds no case")
endif()
if(problems)
  list(JOIN problems "\n" text)
  message(FATAL_ERROR "${text}")
endif()
