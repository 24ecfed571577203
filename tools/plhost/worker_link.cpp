// SPDX-License-Identifier: MIT
#include "tools/plhost/worker_link.h"

#include <charconv>
#include <cstdio>

#include "host/windows_api.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/planned_out.h"

namespace jek::plhost {
namespace {

// Holds both ends of the exchange between a parent process and its worker. RunWorker reads
// requests from standard input, passes each to run_file and answers with one record line, while
// WorkerLink, WorkerRequest and ParseWorkerRecord write and read the same texts for the parent.
// These three variables carry one file's totals from RecordTotals, called during the run, to
// WriteRecord after it. RunWorker clears them before each run, so a run that ends early reports
// zeros and not the totals of the file before.
int64_t file_entries = 0;
int64_t file_lost = 0;
bool file_whole = false;

// The number must fill the whole text: "12x", an empty text, a value too large for a pointer and
// 0, the null handle, all throw.
HANDLE HandleOf(const std::string& text) {
  uintptr_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value == 0) {
    throw UsageError("--worker takes two handles, not '" + text + "'");
  }
  return reinterpret_cast<HANDLE>(value);  // NOLINT(performance-no-int-to-ptr): a handle's value
}

// Reads exactly `size` bytes of standard input into `bytes`; false at its
// end.
bool ReadInput(std::size_t size, std::string* bytes) {
  bytes->assign(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    DWORD read = 0;
    // A pipe may hand over fewer bytes than asked for, so the loop asks again for the rest, at
    // most 64 KiB a call.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - got, 0x10000));
    if (!ReadFile(GetStdHandle(STD_INPUT_HANDLE), bytes->data() + got, chunk, &read, nullptr) ||
        read == 0) {
      return false;
    }
    got += read;
  }
  return true;
}

// The next request of standard input: IN, OUT and what the plan saw of
// OUT; false at its end.
bool NextRequest(std::string* in, std::string* out, std::string* sight) {
  std::string header;
  char c = 0;
  std::string one;
  // The header is read byte by byte because nothing here keeps bytes read ahead: any taken past
  // the line feed would be missing from the names.
  while (ReadInput(1, &one)) {
    c = one[0];
    if (c == '\n') break;
    header += c;
  }
  // Input that ends before a line feed, even in the middle of a header, counts as the end of the
  // requests.
  if (c != '\n') return false;
  std::size_t in_size = 0, out_size = 0, sight_size = 0;
  if (std::sscanf(header.c_str(), "%zu %zu %zu", &in_size, &out_size, &sight_size) != 3) {
    return false;
  }
  return ReadInput(in_size, in) && ReadInput(out_size, out) && ReadInput(sight_size, sight);
}

// Where the worker's writes into `handle` (a file of the parent's) end.
uint64_t End(HANDLE handle) {
  LARGE_INTEGER at{};
  LARGE_INTEGER zero{};
  return SetFilePointerEx(handle, zero, &at, FILE_CURRENT) ? static_cast<uint64_t>(at.QuadPart) : 0;
}

void WriteRecord(HANDLE record, int status) {
  const std::string line =
      std::to_string(status) + " " + std::to_string(file_entries) + " " +
      std::to_string(file_lost) + " " + std::to_string(End(GetStdHandle(STD_OUTPUT_HANDLE))) + " " +
      std::to_string(End(GetStdHandle(STD_ERROR_HANDLE))) + " " + (file_whole ? "1" : "0") + "\n";
  DWORD written = 0;
  WriteFile(record, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

}  // namespace

int RunWorker(Options options, int (*run_file)(const Options& options)) {
  const std::size_t comma = options.worker.find(',');
  if (comma == std::string::npos) {
    throw UsageError("--worker takes two handles, not '" + options.worker + "'");
  }
  HANDLE stop = HandleOf(options.worker.substr(0, comma));
  HANDLE record = HandleOf(options.worker.substr(comma + 1));
  InterruptWhenSet(stop);
  std::string in, out, sight;
  while (NextRequest(&in, &out, &sight)) {
    if (!BeginNextRun()) return kExitInterrupted;
    options.files = out.empty() ? std::vector<std::string>{in} : std::vector<std::string>{in, out};
    file_entries = 0;
    file_lost = 0;
    file_whole = false;
    SetPlannedOut(sight);
    const int status = run_file(options);
    // The flush comes before the record, which gives standard output's file position: bytes still
    // buffered would not be counted in this file's part.
    StandardOutput().Flush();
    WriteRecord(record, status);
    // Tested only after the record is written, so that a file whose run finished is still
    // reported.
    if (WasInterrupted()) return kExitInterrupted;
    if (status == kExitFailed || status == kExitInterrupted) return status;
  }
  return kExitOk;
}

void RecordTotals(int64_t entries, int64_t lost) noexcept {
  file_entries = entries;
  file_lost = lost;
  file_whole = true;
}

std::string WorkerLink(void* stop, void* record) {
  return std::to_string(reinterpret_cast<uintptr_t>(stop)) + "," +
         std::to_string(reinterpret_cast<uintptr_t>(record));
}

// For "a.m3u" with no OUT and no sight this gives "5 0 0", a line feed and "a.m3u"; the sizes are
// bytes, as NextRequest reads them.
std::string WorkerRequest(const std::string& in, const std::string& out, const std::string& sight) {
  return std::to_string(in.size()) + " " + std::to_string(out.size()) + " " +
         std::to_string(sight.size()) + "\n" + in + out + sight;
}

bool ParseWorkerRecord(const std::string& line, WorkerRecord* record) {
  long long entries = 0, lost = 0;
  unsigned long long out_end = 0, err_end = 0;
  int status = 0, whole = 0;
  if (std::sscanf(line.c_str(), "%d %lld %lld %llu %llu %d", &status, &entries, &lost, &out_end,
                  &err_end, &whole) != 6) {
    return false;
  }
  *record = {status, entries, lost, out_end, err_end, whole == 1};
  return true;
}

}  // namespace jek::plhost
