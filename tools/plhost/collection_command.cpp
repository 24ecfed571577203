// SPDX-License-Identifier: MIT
#include "tools/plhost/collection_command.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/plugin.h"
#include "host/windows_api.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/collection_plan.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/control_event.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/out_folders.h"
#include "tools/plhost/planned_out.h"
#include "tools/plhost/progress_line.h"
#include "tools/plhost/worker_link.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// A kernel handle, closed with it.
struct Handle {
  HANDLE value = INVALID_HANDLE_VALUE;
  Handle() = default;
  explicit Handle(HANDLE h) : value(h == nullptr ? INVALID_HANDLE_VALUE : h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  Handle(Handle&& other) noexcept : value(other.value) { other.value = INVALID_HANDLE_VALUE; }
  Handle& operator=(Handle&& other) noexcept {
    std::swap(value, other.value);
    return *this;
  }
  ~Handle() {
    if (value != INVALID_HANDLE_VALUE) CloseHandle(value);
  }
};

// What became of one file of the collection.
struct FileResult {
  bool ended = false;
  int status = kExitInterrupted;  // not done
  int64_t entries = 0;
  int64_t lost = 0;
  bool whole = false;      // its run got as far as its totals: read printed all it prints
  std::size_t worker = 0;  // whose output files hold its part
  uint64_t out_begin = 0, out_end = 0, err_begin = 0, err_end = 0;
  std::string note;  // plhost's own line about it, after the worker's
};

// A worker's standard output or error: a temporary file of the parent's,
// which the worker writes through the handle it inherits and the parent
// reads through a handle of its own (a file pointer of its own); removed
// once both are closed.
struct WorkerOutput {
  Handle write;
  Handle read;
  uint64_t end = 0;  // where the part of the worker's last file ended
};

WorkerOutput MakeOutput(const std::wstring& folder, std::size_t worker, const wchar_t* what) {
  const std::wstring name = folder + L"plhost-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(worker) + L"-" + what + L".tmp";
  const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  WorkerOutput output;
  output.write =
      Handle(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (output.write.value != INVALID_HANDLE_VALUE) {
    output.read =
        Handle(CreateFileW(name.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr));
  }
  if (output.read.value == INVALID_HANDLE_VALUE) {
    throw FileError("cannot create a worker's file " + Quoted(util::WideToUtf8(name)) + ": " +
                    host::SystemErrorText(GetLastError()));
  }
  return output;
}

// Calls `take(block)` for the bytes of `file` from `begin` to `end`.
template <class Take>
void ReadPart(HANDLE file, uint64_t begin, uint64_t end, Take&& take) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(begin);
  if (!SetFilePointerEx(file, at, nullptr, FILE_BEGIN)) return;
  std::string block(65536, '\0');
  while (begin < end) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<uint64_t>(end - begin, block.size()));
    if (!ReadFile(file, block.data(), want, &got, nullptr) || got == 0) return;
    take(std::string_view(block.data(), got));
    begin += got;
  }
}

uint64_t SizeOf(HANDLE file) {
  LARGE_INTEGER size{};
  return GetFileSizeEx(file, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
}

// `argument` quoted as CommandLineToArgvW takes it back.
std::wstring Quote(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t slashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++slashes;
      continue;
    }
    out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, L'\\');
  return out + L"\"";
}

const char* CommandName(Command command) {
  return command == Command::kRead ? "read" : command == Command::kConvert ? "convert" : "adapt";
}

// A worker's command line: the command and its options, the files to come
// on its standard input (worker_link.h).
std::wstring WorkerCommand(const Options& options, const std::string& plugin_path,
                           const std::string& link) {
  std::vector<std::string> args{
      "--plugin", plugin_path, "--strip-ext", std::to_string(options.strip_ext), "--progress",
      "never",    "--worker",  link,          CommandName(options.command)};
  if (options.command != Command::kAdapt) {
    args.insert(args.end(), {"--use-extinf", std::to_string(options.use_ext_inf)});
  }
  if (options.json && options.command == Command::kRead) args.emplace_back("--json");
  if (options.force) args.emplace_back("--force");
  std::wstring line = Quote(util::ModuleFileName(nullptr));
  for (const std::string& arg : args) line += L" " + Quote(util::Utf8ToWide(arg));
  return line;
}

void Inheritable(HANDLE handle, bool yes) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, yes ? HANDLE_FLAG_INHERIT : 0);
}

// Why a file's worker gave no report of it. A worker exits with 0 or 1 only
// after its report (a run that ended so reported), so such a status tells
// nothing of how it ended: under Wine, a worker killed by a signal shows 0.
std::string EndedEarlyText(DWORD code) {
  if (code == kExitOk || code == kExitSomeFailed) {
    return "its worker process ended before it was done, with no report of it and no exit "
           "status that tells why (killed, or ended by a fault)";
  }
  return "its worker process ended before it was done, with no report of it (exit status " +
         std::to_string(code) + ")";
}

// plhost's own line after a file refused whose OUT's folder, there when
// the run began, is gone: the worker's message names only the system's
// error.
std::string GoneFolderNote(const CollectionFile& file, int status) {
  if (status != kExitFailed || file.out.empty()) return {};
  const std::optional<std::string> gone = GoneFolderText(file.out);
  return gone ? "plhost: " + *gone + "\n" : std::string();
}

// One worker process and its channels.
struct Worker {
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  Handle process;
  Handle input;   // the write end of its standard input
  Handle record;  // the read end of its RECORD pipe
  WorkerOutput out, err;
  std::thread reader;        // of `record`
  std::size_t file = kNone;  // the file it runs
  bool alive = true;
};

// What a worker's reader thread hands the main thread: a RECORD line, or
// the end of the pipe (the worker ended).
struct WorkerEvent {
  std::size_t worker;
  bool ended;
  std::string line;
};

class Pool {
 public:
  Pool(const Options& options, const std::string& plugin_path,
       const std::vector<CollectionFile>& files)
      : options_(options), plugin_path_(plugin_path), files_(files), results_(files.size()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    stop_ = Handle(CreateEventW(&inherit, TRUE, FALSE, nullptr));
    wake_ = Handle(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    // Workers end with plhost, however it ends.
    job_ = Handle(CreateJobObjectW(nullptr, nullptr));
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (job_.value != INVALID_HANDLE_VALUE) {
      SetInformationJobObject(job_.value, JobObjectExtendedLimitInformation, &limits,
                              sizeof limits);
    }
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    temp_folder_ = length > 0 && length <= MAX_PATH ? std::wstring(temp, length) : L".\\";
    // The largest first: the longest runs start soonest.
    order_.resize(files.size());
    std::iota(order_.begin(), order_.end(), std::size_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [&](std::size_t a, std::size_t b) { return files[a].size > files[b].size; });
  }
  Pool(const Pool&) = delete;
  Pool& operator=(const Pool&) = delete;
  ~Pool() {
    // Workers that still run when plhost throws are ended here (and with
    // the job, however plhost ends).
    for (auto& worker : workers_) {
      worker->input = Handle();
      if (worker->alive) TerminateProcess(worker->process.value, kExitInterrupted);
      if (worker->reader.joinable()) worker->reader.join();
    }
  }

  // Runs every file on at most `jobs` workers, calling `report(i)` for each
  // file in the order of `files` once it and every file before it ended,
  // and after Ctrl-C, once every worker ended, for each file left (those
  // never begun among them). Returns false when Ctrl-C stopped the run.
  // `tick()` is called after each wake, and every `tick_ms` (INFINITE:
  // only on a wake).
  template <class Report, class Tick>
  bool Run(std::size_t jobs, Report&& report, Tick&& tick, DWORD tick_ms) {
    const ControlEvent control;
    while (workers_.size() < jobs && next_ < order_.size()) {
      // Without any worker nothing can be done: that ends the run.
      if (!TryStartWorker()) {
        if (workers_.empty()) throw FileError(start_failure_);
        break;
      }
    }
    std::size_t next_report = 0;
    while (Alive() > 0) {
      tick();
      const HANDLE waits[] = {control.get(), wake_.value};
      const DWORD woke = WaitForMultipleObjects(2, waits, FALSE, tick_ms);
      if (woke == WAIT_OBJECT_0 && !interrupted_) {
        // Each worker takes it as its own Ctrl-C and ends within a moment;
        // one without a file ends at the end of its input.
        interrupted_ = true;
        SetEvent(stop_.value);
        for (auto& worker : workers_) worker->input = Handle();
      }
      for (const WorkerEvent& event : TakeEvents()) Take(event);
      while (next_report < results_.size() && results_[next_report].ended) report(next_report++);
    }
    NoteNotRun();
    // A file never begun (Ctrl-C came first) holds up no file after it.
    while (next_report < results_.size()) report(next_report++);
    return !interrupted_;
  }

  const FileResult& result(std::size_t i) const { return results_[i]; }
  const Worker& worker(std::size_t i) const { return *workers_[i]; }

 private:
  std::size_t Alive() const {
    return static_cast<std::size_t>(std::count_if(
        workers_.begin(), workers_.end(), [](const auto& worker) { return worker->alive; }));
  }

  std::vector<WorkerEvent> TakeEvents() {
    const std::lock_guard<std::mutex> lock(mutex_);
    std::vector<WorkerEvent> events(events_.begin(), events_.end());
    events_.clear();
    return events;
  }

  void Post(WorkerEvent event) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(event));
    }
    SetEvent(wake_.value);
  }

  // Hands the next file to worker `w`, or ends its input when none is left.
  void GiveWork(std::size_t w) {
    Worker& worker = *workers_[w];
    if (interrupted_ || next_ >= order_.size()) {
      worker.input = Handle();
      return;
    }
    const std::size_t i = order_[next_++];
    worker.file = i;
    results_[i].worker = w;
    const std::string request = WorkerRequest(files_[i].in, files_[i].out, files_[i].sight);
    DWORD written = 0;
    // A worker that ended meanwhile is told by its reader thread.
    WriteFile(worker.input.value, request.data(), static_cast<DWORD>(request.size()), &written,
              nullptr);
  }

  void Take(const WorkerEvent& event) {
    Worker& worker = *workers_[event.worker];
    if (!event.ended) {
      WorkerRecord record;
      if (worker.file == Worker::kNone || !ParseWorkerRecord(event.line, &record)) return;
      FileResult& r = results_[worker.file];
      r.ended = true;
      r.status = record.status;
      r.entries = record.entries;
      r.lost = record.lost;
      r.whole = record.whole;
      r.note = GoneFolderNote(files_[worker.file], record.status);
      r.out_begin = worker.out.end;
      r.out_end = worker.out.end = record.out_end;
      r.err_begin = worker.err.end;
      r.err_end = worker.err.end = record.err_end;
      worker.file = Worker::kNone;
      // After a file that ended with 2 or 130 the worker ends itself.
      if (record.status == kExitOk || record.status == kExitSomeFailed) GiveWork(event.worker);
      return;
    }
    WaitForSingleObject(worker.process.value, INFINITE);
    DWORD code = kExitFailed;
    GetExitCodeProcess(worker.process.value, &code);
    if (worker.file != Worker::kNone) {
      // It ended before it reported its file: what it wrote is told, and
      // how it ended.
      FileResult& r = results_[worker.file];
      r.ended = true;
      r.status = code == kExitOk || code == kExitSomeFailed ? kExitFailed : static_cast<int>(code);
      r.err_begin = worker.err.end;
      r.err_end = SizeOf(worker.err.read.value);
      if (code != kExitInterrupted) {
        r.note = "plhost: " + EndedEarlyText(code) + "\n";
      }
      worker.file = Worker::kNone;
    }
    worker.alive = false;
    if (worker.reader.joinable()) worker.reader.join();
    if (!interrupted_ && next_ < order_.size()) TryStartWorker();
  }

  // Starts a worker, trying once more when the system refuses (a process
  // that died while it was being made, say). Whether one started; when
  // none did, start_failure_ says why, and the workers that run take the
  // files left.
  bool TryStartWorker() {
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        StartWorker();
        return true;
      } catch (const FileError& error) {
        start_failure_ = error.what();
      }
    }
    return false;
  }

  // The files no worker took, once none is left to take them (no new one
  // could be started): refused, with the reason. After Ctrl-C they are
  // files not done instead.
  void NoteNotRun() {
    if (interrupted_ || start_failure_.empty()) return;
    for (; next_ < order_.size(); ++next_) {
      FileResult& r = results_[order_[next_]];
      r.ended = true;
      r.status = kExitFailed;
      r.note = "plhost: not run: " + start_failure_ + "\n";
    }
  }

  static HANDLE Pipe(HANDLE* write) {
    HANDLE read = nullptr;
    if (!CreatePipe(&read, write, nullptr, 0)) {
      throw FileError("cannot make a worker's pipe: " + host::SystemErrorText(GetLastError()));
    }
    return read;
  }

  void StartWorker() {
    const std::size_t w = workers_.size();
    auto worker = std::make_unique<Worker>();
    worker->out = MakeOutput(temp_folder_, w, L"out");
    worker->err = MakeOutput(temp_folder_, w, L"err");
    HANDLE input_write = nullptr;
    const Handle child_input(Pipe(&input_write));
    worker->input = Handle(input_write);
    HANDLE record_write = nullptr;
    worker->record = Handle(Pipe(&record_write));
    const Handle child_record(record_write);
    std::wstring command =
        WorkerCommand(options_, plugin_path_, WorkerLink(stop_.value, child_record.value));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_input.value;
    startup.hStdOutput = worker->out.write.value;
    startup.hStdError = worker->err.write.value;
    // Only this worker's ends go to it (the parent starts one at a time).
    const HANDLE given[] = {child_input.value, child_record.value, worker->out.write.value,
                            worker->err.write.value};
    for (HANDLE h : given) Inheritable(h, true);
    PROCESS_INFORMATION process{};
    const BOOL made = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    for (HANDLE h : given) Inheritable(h, false);
    if (!made) throw FileError("cannot start a worker process: " + host::SystemErrorText(error));
    if (job_.value != INVALID_HANDLE_VALUE) AssignProcessToJobObject(job_.value, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    worker->process = Handle(process.hProcess);
    worker->reader = std::thread([this, w, pipe = worker->record.value] {
      std::string pending;
      char block[512];
      DWORD got = 0;
      while (ReadFile(pipe, block, sizeof block, &got, nullptr) && got > 0) {
        pending.append(block, got);
        for (std::size_t end = pending.find('\n'); end != std::string::npos;
             end = pending.find('\n')) {
          Post({w, false, pending.substr(0, end)});
          pending.erase(0, end + 1);
        }
      }
      Post({w, true, {}});
    });
    workers_.push_back(std::move(worker));
    GiveWork(w);
  }

  const Options& options_;
  const std::string& plugin_path_;
  const std::vector<CollectionFile>& files_;
  std::vector<FileResult> results_;
  std::vector<std::size_t> order_;
  std::size_t next_ = 0;       // the next of order_ to hand out
  std::string start_failure_;  // why the last worker that was to start did not
  std::vector<std::unique_ptr<Worker>> workers_;
  bool interrupted_ = false;
  Handle stop_, wake_, job_;
  std::wstring temp_folder_;
  std::mutex mutex_;
  std::deque<WorkerEvent> events_;
};

// Writes a worker's standard error, each line after "[IN] "; a line cut
// between two blocks waits for its end.
class PrefixedLines {
 public:
  explicit PrefixedLines(const std::string& in) : prefix_("[" + ShownName(in) + "] ") {}
  void Add(std::string_view text) {
    pending_ += text;
    const std::size_t last = pending_.rfind('\n');
    if (last == std::string::npos) return;
    Write(std::string_view(pending_).substr(0, last + 1));
    pending_.erase(0, last + 1);
  }
  void Finish() {
    if (!pending_.empty()) Write(pending_ + "\n");
    pending_.clear();
  }
  // The last line written, without its line feed and prefix.
  const std::string& last() const { return last_; }

 private:
  void Write(std::string_view lines) {
    std::string out;
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find('\n', at) + 1;
      out += prefix_;
      out += lines.substr(at, end - at);
      last_.assign(lines.substr(at, end - 1 - at));
      at = end;
    }
    WriteErr(out);
  }
  std::string prefix_;
  std::string pending_;
  std::string last_;
};

// The element of read --json's "playlists" for a file whose run did not
// print it whole: its name, its exit status and why, in plhost's words (its
// last message).
std::string ErrorElement(const std::string& in, int status, bool begun,
                         const std::string& last_message) {
  std::string why = last_message;
  if (why.starts_with("plhost: ")) why.erase(0, 8);
  if (why.empty()) {
    why = begun ? "not read whole (exit status " + std::to_string(status) + ")"
                : "not read: interrupted before its turn";
  }
  const nlohmann::ordered_json element{{"playlist", in}, {"status", status}, {"error", why}};
  return element.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::size_t DefaultJobs() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max<std::size_t>(1, system.dwNumberOfProcessors);
}

// The line for folder INs that hold no playlist.
std::string NoPlaylistText(const std::vector<std::string>& folders, Command command) {
  std::string names;
  for (const std::string& folder : folders) names += (names.empty() ? "" : ", ") + Quoted(folder);
  return "plhost: no playlist in " + names + " (the playlists of a folder are its *.m3u files" +
         (command == Command::kAdapt ? " and *.m3u8 files" : "") + ", in any folder below it)\n";
}

int Worst(int a, int b) {
  auto rank = [](int s) { return s == kExitInterrupted ? 3 : s == kExitFailed ? 2 : s; };
  return rank(a) >= rank(b) ? a : b;
}

// How many workers run `files` files: --jobs, or one a core, and no more
// than there are files.
std::size_t JobsFor(const Options& options, std::size_t files) {
  return std::min(std::max<std::size_t>(1, files),
                  options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : DefaultJobs());
}

// Prints what the run of each file gave, file by file in the order of the
// collection: what read printed (when it printed it whole), then the
// worker's standard error, each line after "[IN] ". For read --json, each
// file is an element of "playlists": its object as read --json prints it,
// or else an element that says why not (ErrorElement).
class FilePrinter {
 public:
  FilePrinter(const Options& options, const std::vector<CollectionFile>& files, const Pool& pool)
      : read_(options.command == Command::kRead),
        json_read_(options.json && read_),
        files_(files),
        pool_(pool) {}

  void Print(std::size_t i) {
    const FileResult& r = pool_.result(i);
    const Worker& worker = pool_.worker(r.worker);
    const bool printed =
        json_read_ ? r.whole
                   : read_ && r.ended && r.status != kExitFailed && r.status != kExitInterrupted;
    if (json_read_) {
      if (!first_) WriteOut(",\n");
      first_ = false;
    }
    if (printed) {
      if (!json_read_) WriteOut("[" + ShownName(files_[i].in) + "]\n");
      BufferedOutput& out = StandardOutput();
      ReadPart(worker.out.read.value, r.out_begin, r.out_end,
               [&](std::string_view block) { out.Append(block); });
      out.Flush();
    }
    PrefixedLines lines(files_[i].in);
    if (r.ended) {
      ReadPart(worker.err.read.value, r.err_begin, r.err_end,
               [&](std::string_view block) { lines.Add(block); });
    }
    lines.Add(r.note);
    lines.Finish();
    if (json_read_ && !printed) {
      WriteOut(ErrorElement(files_[i].in, r.status, r.ended, lines.last()));
    }
  }

 private:
  const bool read_;
  const bool json_read_;
  const std::vector<CollectionFile>& files_;
  const Pool& pool_;
  bool first_ = true;  // no element of "playlists" printed yet
};

// The progress line's detail across the collection: the files done, their
// entries and share of the `total_bytes`, and the first file not done yet,
// whose lines come next.
std::string ProgressDetail(const Pool& pool, const std::vector<CollectionFile>& files,
                           uint64_t total_bytes) {
  std::size_t done = 0, first_open = files.size();
  int64_t entries_done = 0;
  uint64_t bytes_done = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileResult& r = pool.result(i);
    if (!r.ended) {
      first_open = std::min(first_open, i);
      continue;
    }
    ++done;
    entries_done += r.entries;
    bytes_done += files[i].size;
  }
  std::string detail = std::to_string(done) + " of " + std::to_string(files.size()) + " files, " +
                       Counted(entries_done, "entry", "entries");
  if (total_bytes != 0) detail += " (" + std::to_string(bytes_done * 100 / total_bytes) + "%)";
  if (first_open < files.size()) detail += "; next " + Quoted(files[first_open].in);
  return detail;
}

// What the files of a collection came to, for the report.
struct CollectionTally {
  int status = kExitOk;  // the worst of the files' statuses
  int64_t entries = 0, lost = 0;
  std::vector<std::string> with_losses, refused, not_done;           // the INs of each kind
  nlohmann::ordered_json results = nlohmann::ordered_json::array();  // a row a file

  std::size_t done(std::size_t files) const {
    return files - with_losses.size() - refused.size() - not_done.size();
  }
};

// Tallies the results of `files` in `pool`; a run that did not finish (Ctrl-C)
// ends with kExitInterrupted.
CollectionTally TallyOf(const Pool& pool, const std::vector<CollectionFile>& files, bool finished) {
  CollectionTally tally;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileResult& r = pool.result(i);
    const int file_status = r.ended ? r.status : kExitInterrupted;
    tally.status = Worst(tally.status, file_status);
    tally.entries += r.entries;
    tally.lost += r.lost;
    if (file_status == kExitSomeFailed) tally.with_losses.push_back(files[i].in);
    if (file_status == kExitFailed) tally.refused.push_back(files[i].in);
    if (file_status != kExitOk && file_status != kExitSomeFailed && file_status != kExitFailed) {
      tally.not_done.push_back(files[i].in);
    }
    nlohmann::ordered_json row{{"in", files[i].in}};
    if (!files[i].out.empty()) row["out"] = files[i].out;
    row["status"] = file_status;
    row["entries"] = r.entries;
    row["lines_lost"] = r.lost;
    tally.results.push_back(row);
  }
  if (!finished) tally.status = kExitInterrupted;
  return tally;
}

// The report as JSON: for read --json (`json_read`) the end of the one
// document, after "playlists".
std::string JsonReport(const CollectionTally& tally, std::size_t files, bool json_read) {
  const nlohmann::ordered_json report{{"files", files},
                                      {"done", tally.done(files)},
                                      {"lines_lost_in", tally.with_losses.size()},
                                      {"refused", tally.refused.size()},
                                      {"not_done", tally.not_done.size()},
                                      {"entries", tally.entries},
                                      {"lines_lost", tally.lost},
                                      {"status", tally.status},
                                      {"results", tally.results}};
  return (json_read ? "],\n\"report\": " : "") + report.dump() + (json_read ? "}\n" : "\n");
}

// The report's lines on standard error.
std::string ReportText(const CollectionTally& tally, std::size_t files, bool finished) {
  const auto names = [](const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& name : list) out += (out.empty() ? "" : ", ") + Quoted(name);
    return out;
  };
  std::string text = "plhost: " + Counted(static_cast<int64_t>(files), "file", "files") + ": " +
                     std::to_string(tally.done(files)) + " done, " +
                     std::to_string(tally.with_losses.size()) + " with lines lost, " +
                     std::to_string(tally.refused.size()) + " refused";
  if (!tally.not_done.empty()) text += ", " + std::to_string(tally.not_done.size()) + " not done";
  text += "; " + Counted(tally.entries, "entry", "entries") + ", " +
          Counted(tally.lost, "line", "lines") + " that gave no entry or were left out\n";
  if (!tally.with_losses.empty()) {
    text += "plhost: with lines lost: " + names(tally.with_losses) + "\n";
  }
  if (!tally.refused.empty()) text += "plhost: refused: " + names(tally.refused) + "\n";
  if (!finished) text += "plhost: interrupted; not done: " + names(tally.not_done) + "\n";
  return text;
}

}  // namespace

int RunCollection(const Options& options, const std::string& plugin_path) {
  if (options.command != Command::kRead) RequireFolderName(options.into);
  std::vector<CollectionFile> files = PlanCollection(options);
  // A folder without a playlist is told, and makes the run's status 1 at
  // least; with no file at all there is nothing to do.
  const std::vector<std::string> empty_folders = FoldersWithoutPlaylists(options, files);
  if (!empty_folders.empty()) WriteErr(NoPlaylistText(empty_folders, options.command));
  if (files.empty()) return kExitSomeFailed;
  MakeOutFolders(files);
  // Each worker holds its OUT to what it is now: another program's link made
  // meanwhile never leads a worker to write over an IN.
  for (CollectionFile& file : files) {
    if (!file.out.empty()) file.sight = SightOfOut(file.out);
  }
  const std::size_t jobs = JobsFor(options, files.size());
  // One JSON document for read --json: "playlists", then the report.
  const bool json_read = options.json && options.command == Command::kRead;
  if (json_read) WriteOut("{\"playlists\": [\n");
  Pool pool(options, plugin_path, files);
  FilePrinter printer(options, files, pool);
  const char* doing = options.command == Command::kRead      ? "reading "
                      : options.command == Command::kConvert ? "converting "
                                                             : "adapting ";
  uint64_t total_bytes = 0;
  for (const CollectionFile& file : files) total_bytes += file.size;
  std::optional<ProgressLine> progress(
      std::in_place, doing + Counted(static_cast<int64_t>(files.size()), "playlist", "playlists"),
      0, options.progress);
  const auto tick = [&] {
    if (progress->shows()) progress->UpdateWith(ProgressDetail(pool, files, total_bytes));
  };
  const bool finished = pool.Run(
      jobs, [&](std::size_t i) { printer.Print(i); }, tick, progress->shows() ? 200 : INFINITE);
  progress.reset();  // cleared before the report
  CollectionTally tally = TallyOf(pool, files, finished);
  if (!empty_folders.empty()) tally.status = Worst(tally.status, kExitSomeFailed);
  if (options.json) WriteOut(JsonReport(tally, files.size(), json_read));
  WriteErr(ReportText(tally, files.size(), finished));
  return tally.status;
}

}  // namespace jek::plhost
