# SPDX-License-Identifier: MIT
cmake_minimum_required(VERSION 3.25)
# Runs one case of validator_host under the emulator in a fresh folder and
# holds the validator's report to it.
#   EMULATOR: a list joined with '|'; HOST, VALIDATOR: the programs
#   CASE: the case; STATUS: its exit status
#   LINE: a pattern the one line of the report must match, on standard
#         error and in the log alike
#   STDOUT_REGEX: a pattern the host's standard output must match
#   NOTES: set for a case whose line is a note (JEK_VALIDATOR_NOTES)
#   PLUGIN: the plug-in the validator checks; GATE: set when that is the
#           gate, for the case that holds a call inside the plug-in
string(REPLACE "|" ";" emulator "${EMULATOR}")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}/gate")
set(log "${SCRATCH}/report.log")
set(ENV{JEK_VALIDATOR_LOG} "${log}")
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
