#include "tools/plhost/worker_link.h"

#include <charconv>

#include "host/windows_api.h"
#include "tools/plhost/command_line.h"
#include "tools/plhost/interruption.h"

namespace jek::plhost {
namespace {

HANDLE record_file = INVALID_HANDLE_VALUE;

HANDLE HandleOf(const std::string& text) {
  uintptr_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    throw UsageError("--worker takes two handles, not '" + text + "'");
  }
  return reinterpret_cast<HANDLE>(value);  // NOLINT(performance-no-int-to-ptr): a handle's value
}

}  // namespace

void LinkWorker(const std::string& link) {
  const std::size_t comma = link.find(',');
  if (comma == std::string::npos)
    throw UsageError("--worker takes two handles, not '" + link + "'");
  HANDLE stop = HandleOf(link.substr(0, comma));
  record_file = HandleOf(link.substr(comma + 1));
  InterruptWhenSet(stop);
}

void RecordTotals(int64_t entries, int64_t lost) noexcept {
  if (record_file == INVALID_HANDLE_VALUE) return;
  char line[64];
  char* end = std::to_chars(line, line + 30, entries).ptr;
  *end++ = ' ';
  end = std::to_chars(end, line + 62, lost).ptr;
  *end++ = '\n';
  DWORD written = 0;
  WriteFile(record_file, line, static_cast<DWORD>(end - line), &written, nullptr);
}

std::string WorkerLink(void* stop, void* record) {
  return std::to_string(reinterpret_cast<uintptr_t>(stop)) + "," +
         std::to_string(reinterpret_cast<uintptr_t>(record));
}

}  // namespace jek::plhost
