/* SPDX-License-Identifier: MIT */
// The rules of docs/abi.md, by their labels: Rule::K4 is **[K4]** there. The
// list is read from the document when the build is configured
// (rule_labels.cmake), so a check that names a rule the document does not
// define does not build; every FAIL line names the rule it found broken.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jek::check {

enum class Rule : uint8_t {
#define JEK_RULE(label) label,
#include "checker/rule_labels.inc"
#undef JEK_RULE
};

// "K4": the label as the document writes it, without its brackets.
std::string_view LabelOf(Rule rule) noexcept;

// The rule whose label is `label` ("K4"); none when the document defines no
// such rule.
std::optional<Rule> RuleLabelled(std::string_view label) noexcept;

// "[K4] " and `what`: a failure as a FAIL line shows it.
std::string RuleFailure(Rule rule, std::string_view what);

}  // namespace jek::check
