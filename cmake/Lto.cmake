# SPDX-License-Identifier: MIT
# Link-time optimisation for the optimised builds of a linked program and the
# static libraries it is made of, so that calls between them can be inlined
# across translation units. Debug and sanitizer builds stay as they are.
include(CheckIPOSupported)
check_ipo_supported(RESULT JEK_LTO_SUPPORTED OUTPUT JEK_LTO_MESSAGE LANGUAGES CXX)

# jek_enable_lto(PROGRAM target LIBRARIES lib...): the program's link and
# every listed library are optimised together in Release and RelWithDebInfo.
# The program's link warns as its compilation does, and warnings stay errors:
# with LTO the optimiser's warnings appear only there.
function(jek_enable_lto)
  cmake_parse_arguments(LTO "" "PROGRAM" "LIBRARIES" ${ARGN})
  if(NOT JEK_LTO_SUPPORTED)
    message(STATUS "No link-time optimisation for ${LTO_PROGRAM}: ${JEK_LTO_MESSAGE}")
    return()
  endif()
  foreach(target ${LTO_PROGRAM} ${LTO_LIBRARIES})
    set_target_properties(${target} PROPERTIES INTERPROCEDURAL_OPTIMIZATION_RELEASE ON
                                               INTERPROCEDURAL_OPTIMIZATION_RELWITHDEBINFO ON)
  endforeach()
  target_link_options(${LTO_PROGRAM} PRIVATE
    $<$<CONFIG:Release,RelWithDebInfo>:-Wall -Wextra -Werror>)
endfunction()
