# SPDX-License-Identifier: MIT
# The labels of the rules of docs/abi.md (each written there as **[X16]**),
# read when the build is configured: RULE_DOC names the document, RULE_OUTPUT
# the list it becomes, one JEK_RULE(X16) a rule in the order of the document.
# checker/rule.h makes it the Rule enumeration, so that a check can name no
# rule the document does not define.
file(READ "${RULE_DOC}" rule_doc)
string(REGEX MATCHALL "\\*\\*\\[[A-Z][0-9]+\\]\\*\\*" rule_markers "${rule_doc}")
set(rule_list "// Generated from docs/abi.md by checker/rule_labels.cmake; do not edit.\n")
set(rule_seen)
foreach(marker IN LISTS rule_markers)
  string(REGEX REPLACE "^\\*\\*\\[([A-Z][0-9]+)\\]\\*\\*$" "\\1" label "${marker}")
  if(label IN_LIST rule_seen)
    message(FATAL_ERROR "${RULE_DOC} defines the rule [${label}] twice")
  endif()
  list(APPEND rule_seen ${label})
  string(APPEND rule_list "JEK_RULE(${label})\n")
endforeach()
if(NOT rule_seen)
  message(FATAL_ERROR "${RULE_DOC} defines no rule")
endif()
file(CONFIGURE OUTPUT "${RULE_OUTPUT}" CONTENT "${rule_list}" @ONLY)
