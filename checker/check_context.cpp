// SPDX-License-Identifier: MIT
#include "checker/check_context.h"

#include <algorithm>

#include "checker/plugin_file.h"
#include "util/quoting.h"
#include "util/text_codes.h"

namespace jek::check {

host::Plugin CheckContext::Load() const {
  // The plug-in gets the publication without a share in it: a check stopped by
  // an access violation never destroys the plug-in it loaded, and the run must
  // still withdraw the publication when it ends.
  std::shared_ptr<const host::PublishedManager> unowned(std::shared_ptr<void>(),
                                                        publication_.get());
  try {
    return host::Plugin(plugin_.wstring(), std::move(unowned));
  } catch (const host::LoadError& error) {
    if (error.code() == 0) throw;  // a missing export, named in the message
    throw host::LoadError("cannot load the plug-in '" + util::WideToUtf8(plugin_.wstring()) +
                              "': " + LoadFailureReason(error.code()),
                          error.code());
  }
}

host::HostText CheckContext::Text(std::string_view bytes) {
  return host::HostText(CheckMemory::Functions(), bytes);
}

host::HostText CheckContext::Var() { return host::HostText(CheckMemory::Functions()); }

bool CheckContext::Expect(Rule rule, bool ok, const std::string& what) {
  if (!ok) failures_.push_back(RuleFailure(rule, what));
  return ok;
}

bool CheckContext::ExpectText(Rule rule, std::string_view actual, std::string_view expected,
                              const std::string& what) {
  return actual == expected || Expect(rule, false, what + ": " + TextDifference(actual, expected));
}

bool CheckContext::ExpectNumber(Rule rule, int64_t actual, int64_t expected,
                                const std::string& what) {
  return Expect(
      rule, actual == expected,
      what + ": " + std::to_string(actual) + " where " + std::to_string(expected) + " was due");
}

namespace {

// Bytes shown before the first difference of two long texts.
constexpr std::size_t kBytesBeforeDifference = 8;

// `bytes` from `from` on, as ShownLiteral shows it, with what was left out said.
std::string Excerpt(std::string_view bytes, std::size_t from) {
  const std::string_view shown = bytes.substr(std::min(from, bytes.size()), kShownBytes);
  std::string text = (from > 0 ? "..." : "") + util::CLiteral(shown);
  if (from + shown.size() < bytes.size()) text += "...";
  return text + " (" + std::to_string(bytes.size()) + (bytes.size() == 1 ? " byte)" : " bytes)");
}

}  // namespace

std::string ShownLiteral(std::string_view bytes) {
  return bytes.size() <= kShownBytes ? util::CLiteral(bytes) : Excerpt(bytes, 0);
}

std::string TextDifference(std::string_view actual, std::string_view expected) {
  if (actual.size() <= kShownBytes && expected.size() <= kShownBytes) {
    return ShownLiteral(actual) + " where " + ShownLiteral(expected) + " was due";
  }
  std::size_t differ = 0;
  while (differ < actual.size() && differ < expected.size() && actual[differ] == expected[differ]) {
    ++differ;
  }
  const std::size_t from = differ > kBytesBeforeDifference ? differ - kBytesBeforeDifference : 0;
  return "from byte " + std::to_string(differ) + " on, " + Excerpt(actual, from) + " where " +
         Excerpt(expected, from) + " was due";
}

}  // namespace jek::check
