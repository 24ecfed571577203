# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Runs a host under the emulator with the validator's log in a fresh folder
# and holds the validator's report to what the test expects, one of two
# ways:
# - a case of validator_host (CASE set): run once, in SCRATCH; the report
#   is one line, the same on standard error and in the log.
#     HOST, VALIDATOR: the programs; CASE: the case; STATUS: its exit status
#     LINE: a pattern the one line of the report must match
#     STDOUT_REGEX: a pattern the host's standard output must match
#     NOTES: set for a case whose line is a note (JEK_VALIDATOR_NOTES)
#     PLUGIN: the plug-in the validator checks; GATE: set when that is the
#             gate, for the case that holds a call inside the plug-in
# - a host run twice (PLAIN and THROUGH set), from the current folder: once
#   with the plug-in itself, once through the validator put in its place;
#   the second run is held to the first: the same status and standard
#   output, and the validator says nothing (no line on standard error, no
#   log).
#     PLAIN, THROUGH, ARGS: lists joined with '|' (PLAIN and THROUGH the
#     command up to ARGS); INPUT: a file fed to standard input
# Both: EMULATOR, a list joined with '|'; SCRATCH, the fresh folder.
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
set(log "${SCRATCH}/report.log")
set(ENV{JEK_VALIDATOR_LOG} "${log}")

if(DEFINED CASE)
  file(MAKE_DIRECTORY "${SCRATCH}/gate")
  set(ENV{JEK_VALIDATOR_PLUGIN} "${PLUGIN}")
  if(NOTES)
    set(ENV{JEK_VALIDATOR_NOTES} 1)
  endif()
  if(GATE)
    set(ENV{JEK_GATE_EXPORT} In)
    set(ENV{JEK_GATE_CALL} 1)
    set(ENV{JEK_GATE_DIR} gate)
  endif()
  execute_process(COMMAND ${emulator} ${HOST} ${VALIDATOR} ${CASE}
                  WORKING_DIRECTORY "${SCRATCH}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "${STATUS}")
    message(FATAL_ERROR "${CASE}: exit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
  endif()
  if(NOT EXISTS "${log}")
    message(FATAL_ERROR "${CASE}: no report at ${log}\nstderr:\n${err}")
  endif()
  file(STRINGS "${log}" lines)
  list(LENGTH lines count)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${CASE}: ${count} lines in the report, expected one:\n${lines}")
  endif()
  if(NOT lines MATCHES "^validator: ${LINE}$")
    message(FATAL_ERROR "${CASE}: the report says\n  ${lines}\nnot\n  validator: ${LINE}")
  endif()
  string(FIND "${err}" "${lines}" on_stderr)
  if(on_stderr EQUAL -1)
    message(FATAL_ERROR "${CASE}: the report's line is not on standard error:\n${err}")
  endif()
  if(STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
    message(FATAL_ERROR "${CASE}: standard output\n${out}\ndoes not match ${STDOUT_REGEX}")
  endif()
  return()
endif()

if(NOT DEFINED PLAIN OR NOT DEFINED THROUGH)
  message(FATAL_ERROR "validator_run.cmake: neither CASE nor PLAIN and THROUGH given")
endif()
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
