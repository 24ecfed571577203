// SPDX-License-Identifier: MIT
#include "tools/plhost/adapt.h"

#include <algorithm>

#include "host/windows_api.h"
#include "tools/plhost/ansi_line.h"
#include "tools/plhost/control_characters.h"
#include "tools/plhost/info_line.h"
#include "util/ascii.h"
#include "util/hex.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

using util::HexDigitValue;
using util::IsAsciiDigit;
using util::IsAsciiLetter;
using util::StartsWithNoCase;
using util::TrimBlanks;

// The length of the UTF-8 character that `bytes` starts with; 0 when they
// start with none.
std::size_t Utf8CharacterLength(std::string_view bytes) noexcept {
  for (std::size_t length = 1; length <= std::min<std::size_t>(4, bytes.size()); ++length) {
    if (IsUtf8(bytes.substr(0, length))) return length;
  }
  return 0;
}

// Bytes that percent escapes gave, as UTF-8: the UTF-8 characters they
// spell as they are, every stretch of other bytes read in the ANSI code
// page (as players wrote file URLs before UTF-8: "M%FCsic" is "Müsic" in
// code page 1252).
std::string EscapedText(std::string_view bytes) {
  if (IsUtf8(bytes)) return std::string(bytes);
  std::string out;
  std::string other;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t length = Utf8CharacterLength(bytes.substr(i));
    if (length == 0) {
      other += bytes[i++];
      continue;
    }
    out += util::ToUtf8(other, CP_ACP);
    other.clear();
    out.append(bytes.substr(i, length));
    i += length;
  }
  return out + util::ToUtf8(other, CP_ACP);
}

// `text` with its percent escapes decoded (see EscapedText); a '%' that
// starts no escape stays as it is.
std::string PercentDecoded(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::string escaped;  // the bytes of the escapes in a row so far
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
        HexDigitValue(text[i + 2]) >= 0) {
      escaped += static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2]));
      i += 2;
      continue;
    }
    out += EscapedText(escaped);
    escaped.clear();
    out += text[i];
  }
  return out + EscapedText(escaped);
}

// The first percent escape of `url` that gives a control character, as it
// stands ("%0D"); empty when none does.
std::string ControlEscape(std::string_view url) {
  for (std::size_t i = 0; i + 2 < url.size(); ++i) {
    if (url[i] != '%' || HexDigitValue(url[i + 1]) < 0 || HexDigitValue(url[i + 2]) < 0) continue;
    if (IsControlCharacter(
            static_cast<char>(HexDigitValue(url[i + 1]) * 16 + HexDigitValue(url[i + 2])))) {
      return std::string(url.substr(i, 3));
    }
  }
  return {};
}

// `url` up to its query or fragment, which name no part of a file's path.
std::string_view WithoutQuery(std::string_view url) noexcept {
  return url.substr(0, url.find_first_of("?#"));
}

// The first escape of a slash ("%2F") in the file URL `url` before its
// query, as it stands; empty when it has none. A slash escaped is a
// character of a name, which no Windows file name holds; unescaped it would
// part the name in two.
std::string EscapedSlash(std::string_view url) {
  const std::string_view path = WithoutQuery(url);
  for (std::size_t i = 0; i + 2 < path.size(); ++i) {
    if (path[i] == '%' && path[i + 1] == '2' && util::AsciiLower(path[i + 2]) == 'f') {
      return std::string(path.substr(i, 3));
    }
  }
  return {};
}

// Why the plug-in would not read `path` back as the path of its own line;
// empty when it would (as far as plhost can tell before asking it).
std::string PathProblem(std::string_view line, std::string_view path) {
  if (path.empty()) return "the file:// URL names no path";
  if (StartsWithNoCase(line, "file:")) {
    if (const std::string slash = EscapedSlash(line); !slash.empty()) {
      return "the file:// URL's escape " + slash +
             " puts a slash inside a name, which no Windows file name holds";
    }
  }
  if (const std::optional<char> control = FirstControlCharacter(path)) {
    const std::string escape = ControlEscape(line);
    const std::string what = escape.empty()
                                 ? ControlCharacterName(*control)
                                 : "a control character (from the escape " + escape + ")";
    return "the path holds " + what + ", which no file name holds";
  }
  if (path.find("#EXTINF:") != std::string_view::npos) {
    return "the path holds #EXTINF:, which makes the plug-in read its line as an #EXTINF: line";
  }
  return {};
}

// Whether `text` is a decimal number ("99999999999", "-3.5"), whatever its
// size: a duration that DurationSeconds refuses is then out of range, not
// no number.
bool IsDecimalNumber(std::string_view text) noexcept {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  const auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), IsAsciiDigit);
  };
  return whole.size() + fraction.size() > 0 && digits(whole) && digits(fraction);
}

bool IsDriveRoot(std::string_view path) noexcept {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':';
}

// Whether `path` starts with a drive in a file URL's spelling: "C:", or the
// older "C|", at the end or before a slash.
bool IsUrlDrive(std::string_view path) noexcept {
  return path.size() >= 2 && IsAsciiLetter(path[0]) && (path[1] == ':' || path[1] == '|') &&
         (path.size() == 2 || path[2] == '/' || path[2] == '\\');
}

// A relative name that the plug-in would not take, given ".\" so that it
// holds a backslash and a full stop and still names the same file.
bool GiveDot(std::string& path) {
  // This looks for backslashes, so forward slashes must be replaced first. "song" becomes ".\song"
  // and "C:song.mp3" becomes "C:.\song.mp3"; a path starting with a backslash or "C:\" is left
  // alone, since a dot there would change what it names.
  const bool has_both = path.find('\\') != std::string::npos && path.find('.') != std::string::npos;
  if (has_both || path.starts_with('\\')) return false;
  if (IsDriveRoot(path)) {
    if (path.size() > 2 && path[2] == '\\') return false;
    path.insert(2, ".\\");
    return true;
  }
  path.insert(0, ".\\");
  return true;
}

// The entry that the #EXTINF: line `number`, read as `info`, starts, its
// fields counted in `tally`: a duration that is no number, or a number out
// of range, stays -1.
AdaptedEntry InfoEntry(int64_t number, const InfoLine& info, AdaptTally& tally) {
  ++tally.info_lines;
  AdaptedEntry entry;
  entry.info_line = number;
  if (info.title) entry.title = std::string(*info.title);
  if (!info.attributes.empty()) ++tally.attributes;
  if (const std::optional<int32_t> seconds = DurationSeconds(info.duration)) {
    entry.duration = *seconds;
    if (info.duration.find('.') != std::string_view::npos) ++tally.rounded;
  } else if (IsDecimalNumber(info.duration)) {
    ++tally.huge_durations;
  } else {
    ++tally.bad_durations;
  }
  return entry;
}

// What a '#' line `text` that is no #EXTINF: line gives: nothing for the
// header, else a line dropped (counted in `tally`), its reason worded by
// whether it `mentions_info`: holds #EXTINF: past its start.
AdaptStep OtherCommentStep(std::string_view text, bool mentions_info, AdaptTally& tally) {
  AdaptStep step;
  if (text == "#EXTM3U") return step;  // the writer writes its own header
  ++tally.other_lines;
  step.kind = AdaptStep::Kind::kDropped;
  step.reason = mentions_info
                    ? "a '#' line that mentions #EXTINF: (only a line that starts with it "
                      "gives a title), which the writer does not write"
                    : "a '#' line other than #EXTM3U and #EXTINF:, which the writer does "
                      "not write";
  return step;
}

// The path that the media line `text` names: a file URL decoded (counted,
// with a query or fragment it drops, in `tally`), any other text as it is.
std::string MediaPath(std::string_view text, AdaptTally& tally) {
  std::optional<std::string> path = FileUrlPath(text);
  if (!path) return std::string(text);
  ++tally.file_urls;
  if (WithoutQuery(text.substr(5)).size() != text.size() - 5) ++tally.url_queries;
  return std::move(*path);
}

// `path` in the form the writer writes: backslashes for its forward slashes,
// ".\" before a relative name the plug-in would not take; each counted in
// `tally`.
void ToWritersPath(std::string& path, AdaptTally& tally) {
  if (path.find('/') != std::string::npos) {
    ++tally.forward_slashes;
    std::replace(path.begin(), path.end(), '/', '\\');
  }
  if (GiveDot(path)) ++tally.dotted;
}

// What the local media line `number` gives, `text` being `line` trimmed and
// `entry` what its #EXTINF: line gave: an entry, or the entry left out for
// a path the plug-in would not read back. Counted in `tally`.
AdaptStep LocalMediaStep(int64_t number, std::string_view line, std::string_view text,
                         AdaptedEntry entry, AdaptTally& tally) {
  ++tally.local_lines;
  entry.line = number;
  if (text.size() != line.size()) ++tally.trimmed;
  entry.path = MediaPath(text, tally);
  AdaptStep step;
  step.reason = PathProblem(text, entry.path);
  if (!step.reason.empty()) {
    step.kind = AdaptStep::Kind::kLeftOut;
    step.entry = std::move(entry);
    return step;
  }
  ToWritersPath(entry.path, tally);
  step.kind = AdaptStep::Kind::kEntry;
  step.entry = std::move(entry);
  return step;
}

}  // namespace

bool IsNetworkUrl(std::string_view line) noexcept {
  const std::size_t at = line.find("://");
  if (at == std::string_view::npos || at < 2 || !IsAsciiLetter(line[0])) return false;
  for (std::size_t i = 1; i < at; ++i) {
    const char c = line[i];
    if (!IsAsciiLetter(c) && !IsAsciiDigit(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return !StartsWithNoCase(line, "file://");
}

bool AdaptedEntry::HoldsInfo() const noexcept {
  // A duration of -1 with a blank or absent title counts as nothing worth reporting when no path
  // follows.
  return duration != -1 || (title && !TrimBlanks(*title).empty());
}

std::optional<std::string> FileUrlPath(std::string_view url) {
  if (!StartsWithNoCase(url, "file:")) return std::nullopt;
  std::string_view rest = WithoutQuery(url.substr(5));
  std::string path;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const std::size_t slash = rest.find('/');
    const std::string_view host = rest.substr(0, slash);
    const std::string_view tail = slash == std::string_view::npos ? "" : rest.substr(slash);
    if (host.empty() || (host.size() == 9 && StartsWithNoCase(host, "localhost"))) {
      path = PercentDecoded(tail);
      // "file://///server/share" names the share "//server/share".
      while (path.starts_with("///")) path.erase(0, 1);
    } else if (std::string drive = PercentDecoded(rest); IsUrlDrive(drive)) {
      // "file://C:/Music/a.mp3": a drive where the host would stand.
      path = std::move(drive);
    } else {
      path = "//" + PercentDecoded(host) + PercentDecoded(tail);
    }
  } else {
    path = PercentDecoded(rest);
  }
  // "/C:/Music" names the drive path "C:/Music", "/C|/Music" too.
  if (path.size() >= 3 && path[0] == '/' &&
      (IsDriveRoot(std::string_view(path).substr(1)) ||
       IsUrlDrive(std::string_view(path).substr(1)))) {
    path.erase(0, 1);
  }
  if (IsUrlDrive(path)) path[1] = ':';
  return path;
}

AdaptStep LineAdapter::Feed(int64_t number, std::string_view line) {
  const std::string_view text = TrimBlanks(line);
  if (text.empty()) return {};
  if (text.front() == '#') {
    const std::optional<InfoLine> info = ParseInfoLine(text);
    if (!info || !StartsWithNoCase(text, "#extinf:")) {
      return OtherCommentStep(text, info.has_value(), tally_);
    }
    AdaptStep step;
    if (info_ && info_->HoldsInfo()) step.superseded = std::move(info_);
    info_ = InfoEntry(number, *info, tally_);
    return step;
  }
  AdaptedEntry entry = info_.value_or(AdaptedEntry{});
  info_.reset();
  if (IsNetworkUrl(text)) {
    ++tally_.network_urls;
    AdaptStep step;
    step.kind = AdaptStep::Kind::kNetworkUrl;
    return step;
  }
  return LocalMediaStep(number, line, text, std::move(entry), tally_);
}

std::optional<AdaptedEntry> LineAdapter::Finish() noexcept {
  std::optional<AdaptedEntry> left = std::move(info_);
  // Moving from an optional leaves it engaged, so without the reset a second call would find a
  // stale entry.
  info_.reset();
  if (left && !left->HoldsInfo()) left.reset();
  return left;
}

}  // namespace jek::plhost
