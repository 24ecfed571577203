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

  // Records that `what` differed unless `ok`; returns `ok`.
  bool Expect(bool ok, const std::string& what);
  // Expect(actual == expected), saying both values when they differ.
  bool ExpectText(std::string_view actual, std::string_view expected, const std::string& what);
  bool ExpectNumber(int64_t actual, int64_t expected, const std::string& what);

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

// Bytes as a readable C-like literal: printable ASCII as is, the rest escaped.
std::string Quoted(std::string_view bytes);

}  // namespace jek::check
