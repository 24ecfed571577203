// SPDX-License-Identifier: MIT
#include "tests/reliability/model/reference_text.h"

namespace jek::model {
namespace {

bool IsDelimiter(char c) { return c == '\\' || c == ':'; }

}  // namespace

int32_t ReferenceTextPos(std::string_view pattern, std::string_view s) {
  if (pattern.empty() || s.empty()) return 0;
  // The bound keeps s[start + k] in range and skips the loop when the pattern is longer than the
  // text, which then counts as absent.
  for (std::size_t start = 0; start + pattern.size() <= s.size(); ++start) {
    bool match = true;
    for (std::size_t k = 0; k < pattern.size() && match; ++k) match = s[start + k] == pattern[k];
    if (match) return static_cast<int32_t>(start + 1);
  }
  return 0;
}

Span ReferenceTextCopy(std::string_view s, int64_t index, int64_t count) {
  // Raising the index to 1 does not shorten the count: index -2 with count 3 still gives the first
  // three bytes.
  const int64_t first = index < 1 ? 1 : index;
  Span span;
  if (first > static_cast<int64_t>(s.size())) return span;
  span.offset = static_cast<std::size_t>(first - 1);
  for (int64_t position = first;
       position <= static_cast<int64_t>(s.size()) && static_cast<int64_t>(span.length) < count;
       ++position) {
    ++span.length;
  }
  // A zero or negative count ends here with no bytes; resetting the offset makes every empty
  // result equal to Span{}.
  if (span.length == 0) span.offset = 0;
  return span;
}

ByteRole RoleAt(std::string_view s, std::size_t i, const LeadBytes& lead) {
  ByteRole role = ByteRole::Single;
  // The scan restarts at byte 0 because a trail byte may itself have a lead value: four equal lead
  // bytes read Lead, Trail, Lead, Trail. `i` must lie inside `s`.
  for (std::size_t at = 0; at <= i; ++at) {
    if (role == ByteRole::Lead) {
      role = ByteRole::Trail;
    } else if (lead[static_cast<unsigned char>(s[at])] && at + 1 < s.size()) {
      role = ByteRole::Lead;
    } else {
      role = ByteRole::Single;
    }
  }
  return role;
}

Span ReferenceFileNamePart(std::string_view path, const LeadBytes& lead) {
  std::size_t name_start = 0;
  std::size_t at = 0;
  while (at < path.size()) {
    const char first = path[at];
    if (lead[static_cast<unsigned char>(first)] && at + 1 < path.size()) {
      if (IsDelimiter(first) && !IsDelimiter(path[at + 1])) name_start = at + 1;
      // Stepping over the pair keeps a backslash in second place from being tested as a delimiter
      // itself.
      at += 2;
    } else {
      if (IsDelimiter(first)) name_start = at + 1;
      at += 1;
    }
  }
  // A path that ends in a delimiter, or is empty, has no name.
  if (name_start == path.size()) return Span{};
  return Span{name_start, path.size() - name_start};
}

std::string ReferenceAsciiLower(std::string_view s) {
  std::string lowered(s);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

}  // namespace jek::model
