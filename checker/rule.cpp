// SPDX-License-Identifier: MIT
#include "checker/rule.h"

#include <array>

namespace jek::check {
namespace {

// Turns rules into labels and back through one table, generated from the included label list; a
// rule's numeric value is its index there, so the enumeration must keep the list's order.
constexpr std::array kLabels = {
#define JEK_RULE(label) std::string_view(#label),
#include "checker/rule_labels.inc"
#undef JEK_RULE
};

}  // namespace

std::string_view LabelOf(Rule rule) noexcept { return kLabels[static_cast<std::size_t>(rule)]; }

std::optional<Rule> RuleLabelled(std::string_view label) noexcept {
  for (std::size_t i = 0; i < kLabels.size(); ++i) {
    if (kLabels[i] == label) return static_cast<Rule>(i);
  }
  // An unknown label gives no rule; case must match.
  return std::nullopt;
}

std::string RuleFailure(Rule rule, std::string_view what) {
  std::string text = "[";
  text += LabelOf(rule);
  text += "] ";
  text += what;
  return text;
}

}  // namespace jek::check
