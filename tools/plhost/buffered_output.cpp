#include "tools/plhost/buffered_output.h"

#include <utility>

#include "tools/plhost/file_io.h"
#include "util/console.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {}  // namespace

BufferedOutput::BufferedOutput(HANDLE handle, std::string name, uint32_t code_page)
    : handle_(handle),
      name_(std::move(name)),
      code_page_(code_page),
      console_(util::IsConsole(handle)) {
  held_.reserve(kBlockSize);
}

void BufferedOutput::Append(std::string_view bytes) {
  appended_ += bytes.size();
  if (held_.size() + bytes.size() < kBlockSize) {
    held_.append(bytes);
    return;
  }
  if (!held_.empty()) {
    // A console is given whole lines, so that no character is cut in two.
    std::size_t end = held_.size();
    if (console_) {
      const std::size_t feed = held_.rfind('\n');
      end = feed == std::string::npos ? 0 : feed + 1;
    }
    Write(std::string_view(held_).substr(0, end));
    held_.erase(0, end);
  }
  if (!console_ && bytes.size() >= kBlockSize) {
    Write(bytes);
  } else {
    held_.append(bytes);
  }
}

void BufferedOutput::Flush() {
  Write(held_);
  held_.clear();
}

void BufferedOutput::Write(std::string_view bytes) {
  if (bytes.empty()) return;
  if (console_) {
    const std::wstring wide =
        code_page_ == CP_UTF8 ? host::Utf8ToWide(bytes) : host::Widen(bytes, code_page_);
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      const DWORD chunk = rest.size() > 0x4000 ? 0x4000 : static_cast<DWORD>(rest.size());
      DWORD written = 0;
      if (!WriteConsoleW(handle_, rest.data(), chunk, &written, nullptr) || written == 0) {
        ThrowFileError("cannot write " + name_);
      }
      rest.remove_prefix(written);
    }
    return;
  }
  while (!bytes.empty()) {
    const DWORD chunk = bytes.size() > kBlockSize ? kBlockSize : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!Files().Write(handle_, bytes.data(), chunk, &written) || written == 0) {
      ThrowFileError("cannot write " + name_);
    }
    bytes.remove_prefix(written);
  }
}

BufferedOutput& StandardOutput() {
  static BufferedOutput output(GetStdHandle(STD_OUTPUT_HANDLE), "standard output", CP_UTF8);
  return output;
}

}  // namespace jek::plhost
