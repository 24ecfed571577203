/* SPDX-License-Identifier: MIT */
// The channel on which a check's process gives plhost check its line: a
// block of shared memory that the parent makes for that one process, which
// inherits its handle and learns its number from its environment. Nothing a
// plug-in writes to standard output or error reaches it, so that no output
// of the plug-in can pass for a check's verdict.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::check {

class ReportChannel {
 public:
  // No channel: Write does nothing, Read gives nothing.
  ReportChannel() noexcept = default;
  ReportChannel(ReportChannel&& other) noexcept;
  ReportChannel& operator=(ReportChannel&& other) noexcept;
  ReportChannel(const ReportChannel&) = delete;
  ReportChannel& operator=(const ReportChannel&) = delete;
  ~ReportChannel();

  // The parent's side: a channel for one child, with nothing written yet;
  // its handle is not inheritable until the caller makes it so for the
  // child's start. Throws std::system_error when Windows cannot make one.
  static ReportChannel Create();
  // The child's side: the channel its environment names, which this
  // process's children (the plug-in's) neither inherit nor find named; no
  // channel when the environment names none.
  static ReportChannel FromEnvironment();

  bool valid() const noexcept { return view_ != nullptr; }
  HANDLE handle() const noexcept { return mapping_.get(); }
  // The child's environment entry that names the channel, "NAME=VALUE".
  std::wstring EnvironmentEntry() const;
  // Whether the environment entry `entry` names a channel.
  static bool IsChannelEntry(std::wstring_view entry) noexcept;

  // The child's side: gives `line` (cut when longer than the channel holds)
  // in place of whatever was given before. Touches no heap: called from
  // the filter of an exception that no handler took.
  void Write(const char* line, std::size_t size) noexcept;
  // The parent's side: the line the child gave, if it gave one.
  std::optional<std::string> Read() const;

 private:
  struct Block;
  host::UniqueKernelHandle mapping_;
  Block* view_ = nullptr;
};

}  // namespace jek::check
