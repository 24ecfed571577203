/* SPDX-License-Identifier: MIT */
// What every check of a plug-in's interface is given: the plug-in's file,
// the check's manager (published for the whole run), a way to load the
// plug-in under it, and the list of what differed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "checker/check_memory.h"
#include "checker/rule.h"
#include "host/host_text.h"
#include "host/plugin.h"

namespace jek::check {

class CheckContext {
 public:
  // A context for checking the plug-in at `plugin`, whose manager has been
  // published for the whole run under `publication`.
  CheckContext(std::filesystem::path plugin,
               std::shared_ptr<const host::PublishedManager> publication)
      : plugin_(std::move(plugin)), publication_(std::move(publication)) {}

  const std::filesystem::path& PluginFile() const noexcept { return plugin_; }
  static CheckMemory& Memory() noexcept { return CheckMemory::Instance(); }

  // The plug-in loaded under the check's manager. Throws host::LoadError.
  host::Plugin Load() const;

  // A host record with RefCount 1 (null for empty bytes), or a null variable,
  // freed through the check's manager. Throws std::bad_alloc when no memory.
  static host::HostText Text(std::string_view bytes);
  static host::HostText Var();

  // Records that `what` differed, as a break of `rule`, unless `ok`; returns
  // `ok`. Every failure names the rule of docs/abi.md it found broken.
  bool Expect(Rule rule, bool ok, const std::string& what);
  // Expect(rule, actual == expected), saying both values when they differ
  // (long texts from where they first differ, cut to a readable length).
  bool ExpectText(Rule rule, std::string_view actual, std::string_view expected,
                  const std::string& what);
  bool ExpectNumber(Rule rule, int64_t actual, int64_t expected, const std::string& what);

  // Frees the check will cause on purpose (a foreign record given up).
  void AllowRefusedFrees(int64_t count) noexcept { allowed_refused_frees_ += count; }
  int64_t AllowedRefusedFrees() const noexcept { return allowed_refused_frees_; }

  const std::vector<std::string>& Failures() const noexcept { return failures_; }

 private:
  std::filesystem::path plugin_;
  std::shared_ptr<const host::PublishedManager> publication_;
  std::vector<std::string> failures_;
  int64_t allowed_refused_frees_ = 0;
};

// At most this many bytes of a text are shown in a failure.
inline constexpr std::size_t kShownBytes = 48;

// Bytes as a readable C-like literal (util::CLiteral); a text longer than kShownBytes cut after
// that many, with its length said: "#EXTM3U\r\n#EXTINF:..."... (4096 bytes).
std::string ShownLiteral(std::string_view bytes);

// "`actual` where `expected` was due" for two texts that differ; texts longer
// than kShownBytes shown from a little before the first byte they differ in.
std::string TextDifference(std::string_view actual, std::string_view expected);

}  // namespace jek::check
