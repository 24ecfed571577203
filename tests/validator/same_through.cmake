# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Runs a host twice under the emulator, from the current folder: once with
# the plug-in itself, once through the validator put in its place, and holds
# the second run to the first: the same status and standard output, and the
# validator says nothing (no line on standard error, no log).
#   EMULATOR, PLAIN, THROUGH, ARGS: lists joined with '|' (PLAIN and THROUGH
#   the command up to ARGS); INPUT: a file fed to standard input
#   SCRATCH: a fresh folder for the log
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(log "${SCRATCH}/report.log")
set(ENV{JEK_VALIDATOR_LOG} "${log}")
foreach(run PLAIN THROUGH)
  string(REPLACE "|" ";" command "${${run}}")
  string(REPLACE "|" ";" args "${ARGS}")
  set(input)
  if(INPUT)
    set(input INPUT_FILE ${INPUT})
  endif()
  execute_process(COMMAND ${emulator} ${command} ${args} ${input}
                  RESULT_VARIABLE status_${run} OUTPUT_VARIABLE out_${run} ERROR_VARIABLE err_${run})
endforeach()
if(NOT status_THROUGH STREQUAL status_PLAIN)
  message(FATAL_ERROR "exit status ${status_THROUGH} through the validator, ${status_PLAIN} without\n${err_THROUGH}")
endif()
if(NOT out_THROUGH STREQUAL out_PLAIN)
  message(FATAL_ERROR "standard output differs through the validator:\n${out_THROUGH}\nwithout it:\n${out_PLAIN}")
endif()
if(err_THROUGH MATCHES "validator: ")
  message(FATAL_ERROR "the validator reported:\n${err_THROUGH}")
endif()
if(EXISTS "${log}")
  file(READ "${log}" report)
  message(FATAL_ERROR "the validator wrote a report:\n${report}")
endif()
if(out_PLAIN STREQUAL "")
  message(FATAL_ERROR "the host printed nothing: nothing was compared")
endif()
