// SPDX-License-Identifier: MIT
#include "tools/plhost/playlist_text.h"

#include <algorithm>

#include "host/windows_api.h"
#include "tools/plhost/ansi_line.h"
#include "util/ascii.h"
#include "util/byte_scan.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// Decodes a playlist that arrives in blocks into numbered lines. Feed holds back the first three
// bytes until Start can pick the encoding from them; Decode then gives bytes, or UTF-16 units
// joined across blocks, to a line splitter. The splitter calls AnsiLine, Utf8Line or WideLine,
// which drop leading marks, convert to the wanted form and count the line. Finish has to follow
// the last Feed, as it hands on a last line without a break and decodes a file too short for Feed
// to start on.
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr wchar_t kWideBom = L'\xFEFF';

std::string ReplacedMessage() {
  return "characters that code page " + std::to_string(util::AnsiCodePage()) +
         " cannot hold were replaced";
}

}  // namespace

PlaylistDecoder::PlaylistDecoder(LineSink on_line, NoticeSink on_notice, LineForm form)
    : on_line_(std::move(on_line)), on_notice_(std::move(on_notice)), form_(form) {}

void PlaylistDecoder::Feed(std::string_view block) {
  if (!started_) {
    // A byte order mark is told by at most three bytes.
    const std::size_t take = std::min(block.size(), 3 - std::min<std::size_t>(head_.size(), 3));
    // Blocks may be of any size: with one byte held and ten arriving, two are taken here and eight
    // stay in the block.
    head_.append(block.substr(0, take));
    block.remove_prefix(take);
    if (head_.size() < 3) return;
    Start(head_);
  }
  Decode(block);
}

void PlaylistDecoder::Finish() {
  // A file of fewer than three bytes, an empty one too, gets its encoding only here; FF FE alone
  // is still told as UTF-16.
  if (!started_) Start(head_);
  if (encoding_ == TextEncoding::kUtf16Le || encoding_ == TextEncoding::kUtf16Be) {
    wide_.Finish([this](std::wstring_view line) { WideLine(line); });
    if (!odd_byte_.empty()) on_notice_(TextNotice::kOddUtf16Length);
    odd_byte_.clear();
  } else {
    bytes_.Finish([this](std::string_view line) {
      encoding_ == TextEncoding::kUtf8 ? Utf8Line(line) : AnsiLine(line);
    });
  }
}

void PlaylistDecoder::Start(std::string_view head) {
  started_ = true;
  std::string_view rest = head;
  if (head.starts_with(kUtf8Bom)) {
    encoding_ = TextEncoding::kUtf8;
    rest.remove_prefix(kUtf8Bom.size());
  } else if (head.starts_with(kUtf16LeBom) || head.starts_with(kUtf16BeBom)) {
    encoding_ = head.starts_with(kUtf16BeBom) ? TextEncoding::kUtf16Be : TextEncoding::kUtf16Le;
    rest.remove_prefix(2);
  }
  // `head` is a view of head_ in both calls, so the rest is copied before head_ is cleared.
  const std::string held(rest);
  head_.clear();
  head_.shrink_to_fit();
  Decode(held);
}

void PlaylistDecoder::Decode(std::string_view bytes) {
  switch (encoding_) {
    case TextEncoding::kAnsi:
      if (!nul_seen_ && util::FindByte(bytes, '\0') != std::string_view::npos) {
        nul_seen_ = true;
        on_notice_(TextNotice::kNulWithoutBom);
      }
      bytes_.Feed(bytes, [this](std::string_view line) { AnsiLine(line); });
      return;
    case TextEncoding::kUtf8:
      bytes_.Feed(bytes, [this](std::string_view line) { Utf8Line(line); });
      return;
    case TextEncoding::kUtf16Le:
    case TextEncoding::kUtf16Be:
      break;
  }
  const bool big_endian = encoding_ == TextEncoding::kUtf16Be;
  units_.clear();
  units_.reserve((bytes.size() + 1) / 2);
  std::size_t i = 0;
  auto unit = [big_endian](unsigned char first, unsigned char second) {
    return static_cast<wchar_t>(big_endian ? first << 8 | second : second << 8 | first);
  };
  // Feed passes an empty block on when the head used it up; a held byte then waits for the next
  // one. In little endian, FF FE 41 leaves 41 held, and a next block that starts with 00 completes
  // the unit 0x0041.
  if (!odd_byte_.empty() && !bytes.empty()) {
    units_.push_back(
        unit(static_cast<unsigned char>(odd_byte_[0]), static_cast<unsigned char>(bytes[0])));
    odd_byte_.clear();
    i = 1;
  }
  for (; i + 1 < bytes.size(); i += 2) {
    units_.push_back(
        unit(static_cast<unsigned char>(bytes[i]), static_cast<unsigned char>(bytes[i + 1])));
  }
  if (i < bytes.size()) odd_byte_.assign(1, bytes[i]);
  wide_.Feed(std::wstring_view(units_), [this](std::wstring_view line) { WideLine(line); });
}

// Start has removed the file's first mark, so a second one right behind it is dropped and told
// here too. A line of marks alone becomes empty and is still numbered.
std::string_view PlaylistDecoder::WithoutMarks(std::string_view line) {
  if (!line.starts_with(kUtf8Bom)) return line;
  while (line.starts_with(kUtf8Bom)) line.remove_prefix(kUtf8Bom.size());
  if (!inner_mark_seen_) {
    inner_mark_seen_ = true;
    on_notice_(TextNotice::kInnerByteOrderMark);
  }
  return line;
}

std::wstring_view PlaylistDecoder::WithoutMarks(std::wstring_view line) {
  if (line.empty() || line.front() != kWideBom) return line;
  while (!line.empty() && line.front() == kWideBom) line.remove_prefix(1);
  if (!inner_mark_seen_) {
    inner_mark_seen_ = true;
    on_notice_(TextNotice::kInnerByteOrderMark);
  }
  return line;
}

void PlaylistDecoder::AnsiLine(std::string_view line) {
  line = WithoutMarks(line);
  if (form_ == LineForm::kUtf8 && !util::IsAscii(line) && !IsUtf8(line)) {
    on_line_(++number_, util::ToUtf8(line, CP_ACP), {});
    return;
  }
  on_line_(++number_, line, {});
}

void PlaylistDecoder::Utf8Line(std::string_view line) {
  line = WithoutMarks(line);
  // ASCII is the same bytes in every ANSI code page.
  if (util::IsAscii(line) || form_ == LineForm::kUtf8) {
    on_line_(++number_, line, {});
    return;
  }
  bool replaced = false;
  const std::string ansi = util::WideToAnsiReplacing(util::Utf8ToWide(line), &replaced);
  // Invalid bytes take precedence: a line that also has characters the code page lacks gets this
  // one message.
  if (!IsUtf8(line)) {
    on_line_(++number_, ansi, "bytes that are not UTF-8 were replaced");
  } else {
    on_line_(++number_, ansi, replaced ? ReplacedMessage() : std::string());
  }
}

void PlaylistDecoder::WideLine(std::wstring_view line) {
  line = WithoutMarks(line);
  if (form_ == LineForm::kUtf8) {
    on_line_(++number_, util::WideToUtf8(line), {});
    return;
  }
  bool replaced = false;
  const std::string ansi = util::WideToAnsiReplacing(line, &replaced);
  // The temporary message lives until the sink returns, so the view the sink gets of it stays
  // valid during the call.
  on_line_(++number_, ansi, replaced ? ReplacedMessage() : std::string());
}

const char* EncodingName(TextEncoding encoding) noexcept {
  switch (encoding) {
    case TextEncoding::kUtf8:
      return "UTF-8";
    case TextEncoding::kUtf16Le:
      return "UTF-16 LE";
    case TextEncoding::kUtf16Be:
      return "UTF-16 BE";
    case TextEncoding::kAnsi:
      break;
  }
  return "ANSI";
}

}  // namespace jek::plhost
