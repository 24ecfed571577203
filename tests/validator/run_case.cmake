# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Runs one case of validator_host under the emulator in a fresh folder and
# holds the validator's report to it.
#   EMULATOR: a list joined with '|'; HOST, VALIDATOR: the programs
#   CASE: the case; STATUS: its exit status
#   LINE: a pattern the one line of the validator on standard error must
#         match; NEXT: a pattern for a second line, when there is one
#   STDOUT_REGEX: a pattern the host's standard output must match
#   NOTES: the value of JEK_VALIDATOR_NOTES, when it is set
#   PLUGIN: the plug-in the validator checks (JEK_VALIDATOR_PLUGIN), unset
#           when empty; GATE: set when that is the gate, for the case that
#           holds a call inside the plug-in
#   LAYOUT: where the validator is loaded from: its build folder, or a
#           folder of its own holding it as JEK_PL_M3U.dll, "alone" or
#           "twice" (also as JEK_PL_M3U.real.dll)
#   LOG: what JEK_VALIDATOR_LOG names:
#     file       a file in a writable folder (the default): the log holds
#                the one line LINE matches, as standard error does
#     hint       the same, but the line is no break and the log stays unmade
#     folder     a folder; no_folder: a file in a folder that is not there;
#     held       a file the case holds open, shared with none; removed: a
#                file in a folder that the case removes: each time the log
#                stays as it was
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/gate")
if(NOT LOG)
  set(LOG file)
endif()
set(log "${SCRATCH}/report.log")
if(LOG STREQUAL "folder")
  set(log "${SCRATCH}/logs")
  file(MAKE_DIRECTORY "${log}")
elseif(LOG STREQUAL "no_folder")
  set(log "${SCRATCH}/none/report.log")
elseif(LOG STREQUAL "removed")
  set(log "${SCRATCH}/logs/report.log")
  file(MAKE_DIRECTORY "${SCRATCH}/logs")
endif()
set(ENV{JEK_VALIDATOR_LOG} "${log}")
set(ENV{JEK_VALIDATOR_PLUGIN} "${PLUGIN}")
if(DEFINED NOTES)
  set(ENV{JEK_VALIDATOR_NOTES} "${NOTES}")
endif()
if(GATE)
  set(ENV{JEK_GATE_EXPORT} In)
  set(ENV{JEK_GATE_CALL} 1)
  set(ENV{JEK_GATE_DIR} gate)
endif()
set(validator "${VALIDATOR}")
if(LAYOUT)
  set(validator "${SCRATCH}/layout/JEK_PL_M3U.dll")
  file(MAKE_DIRECTORY "${SCRATCH}/layout")
  file(COPY_FILE "${VALIDATOR}" "${validator}" ONLY_IF_DIFFERENT)
  if(LAYOUT STREQUAL "twice")
    file(COPY_FILE "${VALIDATOR}" "${SCRATCH}/layout/JEK_PL_M3U.real.dll")
  endif()
endif()
execute_process(COMMAND ${emulator} ${HOST} ${validator} ${CASE}
                WORKING_DIRECTORY "${SCRATCH}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "${STATUS}")
  message(FATAL_ERROR "${CASE}: exit status ${status}, expected ${STATUS}\nstdout:\n${out}\nstderr:\n${err}")
endif()
# The validator's lines of standard error, each whole: a ';' of a line is
# carried as another character while they are a list.
string(ASCII 1 semicolon)
string(REPLACE ";" "${semicolon}" err_carried "${err}")
string(REGEX MATCHALL "validator: [^\n]*" said "${err_carried}")
set(count 1)
if(NEXT)
  set(count 2)
endif()
list(LENGTH said said_count)
if(NOT said_count EQUAL count)
  message(FATAL_ERROR "${CASE}: ${said_count} lines of the validator on standard error, expected ${count}:\n${err}")
endif()
list(GET said 0 first)
string(REPLACE "${semicolon}" ";" first "${first}")
if(NOT first MATCHES "^validator: ${LINE}$")
  message(FATAL_ERROR "${CASE}: the validator says\n  ${first}\nnot\n  validator: ${LINE}")
endif()
if(NEXT)
  list(GET said 1 second)
  string(REPLACE "${semicolon}" ";" second "${second}")
  if(NOT second MATCHES "^validator: ${NEXT}$")
    message(FATAL_ERROR "${CASE}: the validator's next line is\n  ${second}\nnot\n  validator: ${NEXT}")
  endif()
endif()
if(LOG STREQUAL "file")
  if(NOT EXISTS "${log}")
    message(FATAL_ERROR "${CASE}: no report at ${log}\nstderr:\n${err}")
  endif()
  file(READ "${log}" report)
  if(NOT report STREQUAL "${first}\n")
    message(FATAL_ERROR "${CASE}: the log holds\n${report}\nnot the line of standard error alone\n${first}")
  endif()
elseif(LOG STREQUAL "folder")
  file(GLOB made "${log}/*")
  if(made)
    message(FATAL_ERROR "${CASE}: the log's folder now holds ${made}")
  endif()
elseif(LOG STREQUAL "held")
  file(SIZE "${log}" size)
  if(NOT size EQUAL 0)
    message(FATAL_ERROR "${CASE}: the log held by another was written")
  endif()
elseif(EXISTS "${log}")
  file(READ "${log}" report)
  message(FATAL_ERROR "${CASE}: the validator wrote a log:\n${report}")
endif()
# The file that shows at load that a log can be made is gone again.
file(GLOB_RECURSE probes "${SCRATCH}/*.probe")
if(probes)
  message(FATAL_ERROR "${CASE}: left behind ${probes}")
endif()
if(STDOUT_REGEX AND NOT out MATCHES "${STDOUT_REGEX}")
  message(FATAL_ERROR "${CASE}: standard output\n${out}\ndoes not match ${STDOUT_REGEX}")
endif()
