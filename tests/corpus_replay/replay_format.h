/* SPDX-License-Identifier: MIT */
// What the two corpus replays share: how a file is cut into lines, which read
// settings each file is read with, and the one text form in which both print
// what they read and wrote, so that the two outputs can be compared byte for
// byte. The native replay reads through the portable reader, the Windows one
// through the DLL; nothing here knows which.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace jek::replay {

// The lines of `bytes`: each ends at a line feed, and a carriage return just
// before it goes with the break; any other byte, a lone CR and NUL included,
// is part of its line. A last line without a line feed counts when it is not
// empty. The views point into `bytes`.
std::vector<std::string_view> SplitLines(std::string_view bytes);

// One way of reading a file: the two flags passed with every line.
struct ReadSettings {
  uint8_t strip_ext;
  uint8_t use_ext_inf;
};

// Every file is read once with each of these, in this order.
std::span<const ReadSettings> AllReadSettings() noexcept;

// The extension passed with every line and entry.
inline constexpr std::string_view kExtension = ".m3u";

// The paths listed in the file at `list_path`, one a line, in order. Throws
// std::runtime_error when it cannot be read.
std::vector<std::string> ReadPathList(const std::string& list_path);

// The bytes of the file at `path`. Throws std::runtime_error when it cannot
// be read.
std::string ReadFileBytes(const std::string& path);

// Writes `bytes` to the file at `path`, as they are. Throws
// std::runtime_error when it cannot be written.
void WriteFileBytes(const std::string& path, std::string_view bytes);

// Builds the output text and counts what went into it. Every text is printed
// with bytes outside printable ASCII, the backslash and the double quote as
// \xNN, so that the output is one line per item whatever the input holds.
class ReplayOutput {
 public:
  // Starts a file of `line_count` lines.
  void File(std::string_view path, std::size_t bytes, std::size_t line_count);
  // Starts one reading of the current file.
  void Reading(const ReadSettings& settings);
  // An entry complete after line `line` (1-based).
  void Entry(int64_t line, int32_t duration, std::string_view title, std::string_view path);
  // A line whose call raised, with the error's message.
  void Error(int64_t line, std::string_view message);
  // The whole text the entries just read were written back to.
  void Written(std::string_view text);
  // The totals: files, lines (counted once per file) and entries (all readings).
  void Summary();

  const std::string& Text() const noexcept { return text_; }
  // A one-line account of the totals, for people.
  std::string Totals() const;

 private:
  std::string text_;
  int64_t files_ = 0;
  int64_t lines_ = 0;
  int64_t entries_ = 0;
  int64_t errors_ = 0;
};

// Reads `lines` with `settings`, handing each entry and raised line to `out`
// in line order, writes the entries back and returns the text written.
using ReadAndWrite = std::function<std::string(const std::vector<std::string_view>& lines,
                                               const ReadSettings& settings, ReplayOutput& out)>;

// The replay itself: every file listed in the file at `list_path`, in order,
// read with each of AllReadSettings() through `read_and_write`; the output
// written to `out_path` and its totals to standard error after `name`.
// Throws std::runtime_error when a file cannot be read or written, and what
// `read_and_write` throws.
void RunReplay(std::string_view name, const std::string& list_path, const std::string& out_path,
               const ReadAndWrite& read_and_write);

}  // namespace jek::replay
