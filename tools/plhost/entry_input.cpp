// SPDX-License-Identifier: MIT
#include "tools/plhost/entry_input.h"

#include <utility>

#include "tools/plhost/playlist_stream.h"

namespace jek::plhost {
namespace {

constexpr std::size_t kMarkSize = 2;

bool StartsWithUtf16Mark(std::string_view bytes) {
  return bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

}  // namespace

EntryInput::EntryInput(LineSink on_line) : on_line_(std::move(on_line)) {}

void EntryInput::Feed(std::string_view block) {
  if (started_) {
    Pass(block);
    return;
  }
  head_.append(block);
  if (head_.size() >= kMarkSize) Start();
}

void EntryInput::Finish() {
  if (!started_) Start();
  if (utf16_) {
    utf16_->Finish();
  } else {
    bytes_.Finish(on_line_);
  }
}

void EntryInput::Start() {
  started_ = true;
  if (StartsWithUtf16Mark(head_)) {
    // (The decoder tells no problem in the UTF-8 form: a line is converted
    // to the code page, and checked, as write checks any line.)
    utf16_.emplace(
        [this](int64_t, std::string_view text, std::string_view) { on_line_(text); },
        [this](TextNotice notice) { WarnOfNotice("<stdin>", notice, utf16_->encoding()); },
        LineForm::kUtf8);
  }
  const std::string head = std::move(head_);
  head_.clear();
  Pass(head);
}

void EntryInput::Pass(std::string_view bytes) {
  if (utf16_) {
    utf16_->Feed(bytes);
  } else {
    bytes_.Feed(bytes, on_line_);
  }
}

}  // namespace jek::plhost
