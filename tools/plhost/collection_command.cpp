#include "tools/plhost/collection_command.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/plugin.h"
#include "host/windows_api.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/collection_plan.h"
#include "tools/plhost/commands.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/control_event.h"
#include "tools/plhost/file_io.h"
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
  bool started = false;
  bool ended = false;
  int status = kExitInterrupted;  // not done
  int64_t entries = 0;
  int64_t lost = 0;
  Handle process;
  Handle out;     // the worker's standard output (read's entries)
  Handle err;     // its standard error
  Handle record;  // its RECORD line (worker_link.h)
};

// A temporary file for a worker's output, removed once closed.
Handle WorkerFile(const std::wstring& folder, std::size_t index, const wchar_t* what) {
  const std::wstring name = folder + L"plhost-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(index) + L"-" + what + L".tmp";
  HANDLE file =
      CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    throw FileError("cannot create a worker's file " + Quoted(host::WideToUtf8(name)) + ": " +
                    host::SystemErrorText(GetLastError()));
  }
  return Handle(file);
}

// All of `file`, from its start.
std::string ReadAll(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  std::string text;
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) text.append(block, got);
  return text;
}

// Copies `file` from its start to standard output, block by block.
void CopyToOutput(HANDLE file) {
  SetFilePointer(file, 0, nullptr, FILE_BEGIN);
  BufferedOutput& out = StandardOutput();
  char block[65536];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0) {
    out.Append(std::string_view(block, got));
  }
  out.Flush();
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

// The worker's command line for `file`.
std::wstring WorkerCommand(const Options& options, const std::string& plugin_path,
                           const CollectionFile& file, const std::string& link) {
  std::vector<std::string> args{
      "--plugin", plugin_path, "--strip-ext", std::to_string(options.strip_ext), "--progress",
      "never",    "--worker",  link,          CommandName(options.command)};
  if (options.command != Command::kAdapt) {
    args.insert(args.end(), {"--use-extinf", std::to_string(options.use_ext_inf)});
  }
  if (options.json && options.command == Command::kRead) args.emplace_back("--json");
  if (options.force) args.emplace_back("--force");
  args.insert(args.end(), {"--", file.in});
  if (!file.out.empty()) args.push_back(file.out);
  std::wstring line = Quote(host::ModuleFileName(nullptr));
  for (const std::string& arg : args) line += L" " + Quote(host::Utf8ToWide(arg));
  return line;
}

void Inheritable(HANDLE handle, bool yes) {
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, yes ? HANDLE_FLAG_INHERIT : 0);
}

class Pool {
 public:
  Pool(const Options& options, const std::string& plugin_path,
       const std::vector<CollectionFile>& files)
      : options_(options), plugin_path_(plugin_path), files_(files), results_(files.size()) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    stop_ = Handle(CreateEventW(&inherit, TRUE, FALSE, nullptr));
    nul_ = Handle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                              OPEN_EXISTING, 0, nullptr));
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

  // Runs every file, `jobs` at a time, calling `report(i)` for each file in
  // the order of `files` once it and every file before it ended. Returns
  // false when Ctrl-C stopped the run (`report` is not called for the files
  // after the first that did not end).
  template <class Report>
  bool Run(std::size_t jobs, Report&& report) {
    const ControlEvent control;
    std::size_t next_start = 0, next_report = 0;
    std::vector<std::size_t> running;
    bool interrupted = false;
    for (;;) {
      while (!interrupted && running.size() < jobs && next_start < order_.size()) {
        running.push_back(Start(order_[next_start++]));
      }
      if (running.empty()) break;
      std::vector<HANDLE> waits{control.get()};
      for (std::size_t i : running) waits.push_back(results_[i].process.value);
      const DWORD woke =
          WaitForMultipleObjects(static_cast<DWORD>(waits.size()), waits.data(), FALSE, INFINITE);
      if (woke == WAIT_OBJECT_0 && !interrupted) {
        // Each worker takes it as its own Ctrl-C and ends within a moment.
        interrupted = true;
        SetEvent(stop_.value);
        continue;
      }
      if (woke == WAIT_OBJECT_0) {
        WaitForMultipleObjects(static_cast<DWORD>(waits.size() - 1), waits.data() + 1, FALSE,
                               INFINITE);
      }
      for (auto it = running.begin(); it != running.end();) {
        if (WaitForSingleObject(results_[*it].process.value, 0) != WAIT_OBJECT_0) {
          ++it;
          continue;
        }
        End(*it);
        it = running.erase(it);
      }
      while (next_report < results_.size() && results_[next_report].ended) report(next_report++);
    }
    return !interrupted;
  }

  FileResult& result(std::size_t i) { return results_[i]; }

 private:
  std::size_t Start(std::size_t i) {
    FileResult& r = results_[i];
    r.out = WorkerFile(temp_folder_, i, L"out");
    r.err = WorkerFile(temp_folder_, i, L"err");
    r.record = WorkerFile(temp_folder_, i, L"record");
    std::wstring command =
        WorkerCommand(options_, plugin_path_, files_[i], WorkerLink(stop_.value, r.record.value));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul_.value;
    startup.hStdOutput = r.out.value;
    startup.hStdError = r.err.value;
    // Only this worker's files go to it (the parent starts one at a time).
    for (HANDLE h : {r.out.value, r.err.value, r.record.value}) Inheritable(h, true);
    PROCESS_INFORMATION process{};
    const BOOL made = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                     CREATE_SUSPENDED, nullptr, nullptr, &startup, &process);
    const DWORD error = GetLastError();
    for (HANDLE h : {r.out.value, r.err.value, r.record.value}) Inheritable(h, false);
    if (!made) {
      throw FileError("cannot start a worker for " + Quoted(files_[i].in) + ": " +
                      host::SystemErrorText(error));
    }
    if (job_.value != INVALID_HANDLE_VALUE) AssignProcessToJobObject(job_.value, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);
    r.process = Handle(process.hProcess);
    r.started = true;
    return i;
  }

  void End(std::size_t i) {
    FileResult& r = results_[i];
    DWORD code = kExitFailed;
    GetExitCodeProcess(r.process.value, &code);
    r.status = static_cast<int>(code);
    r.ended = true;
    const std::string record = ReadAll(r.record.value);
    // The last line counts.
    const std::size_t start = record.rfind('\n', record.size() >= 2 ? record.size() - 2 : 0);
    const std::string line = record.substr(start == std::string::npos ? 0 : start + 1);
    long long entries = 0, lost = 0;
    if (std::sscanf(line.c_str(), "%lld %lld", &entries, &lost) == 2) {
      r.entries = entries;
      r.lost = lost;
    }
    r.record = Handle();
    r.process = Handle();
  }

  const Options& options_;
  const std::string& plugin_path_;
  const std::vector<CollectionFile>& files_;
  std::vector<FileResult> results_;
  std::vector<std::size_t> order_;
  Handle stop_, nul_, job_;
  std::wstring temp_folder_;
};

// The worker's standard error, each line after "[IN] ".
std::string Prefixed(const std::string& in, const std::string& text) {
  std::string out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    out += "[" + ShownName(in) + "] " + text.substr(at, end - at);
    if (!out.ends_with('\n')) out += '\n';
    at = end;
  }
  return out;
}

std::size_t DefaultJobs() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return std::max<std::size_t>(1, system.dwNumberOfProcessors);
}

int Worst(int a, int b) {
  auto rank = [](int s) { return s == kExitInterrupted ? 3 : s == kExitFailed ? 2 : s; };
  return rank(a) >= rank(b) ? a : b;
}

}  // namespace

int RunCollection(const Options& options, const std::string& plugin_path) {
  const std::vector<CollectionFile> files = PlanCollection(options);
  if (files.empty()) {
    // Only folders were given, and none holds a playlist: nothing to do.
    std::string folders;
    for (const std::string& folder : options.files)
      folders += (folders.empty() ? "" : ", ") + Quoted(folder);
    WriteErr("plhost: no playlist in " + folders +
             " (the playlists of a folder are its *.m3u files" +
             (options.command == Command::kAdapt ? " and *.m3u8 files" : "") +
             ", in any folder below it)\n");
    return kExitSomeFailed;
  }
  MakeOutFolders(files);
  const std::size_t jobs =
      std::min(std::max<std::size_t>(1, files.size()),
               options.jobs > 0 ? static_cast<std::size_t>(options.jobs) : DefaultJobs());
  // One JSON document for read --json: every file's object as read --json
  // prints it, in "playlists", then the report.
  const bool json_read = options.json && options.command == Command::kRead;
  if (json_read) WriteOut("{\"playlists\": [\n");
  bool first_playlist = true;
  Pool pool(options, plugin_path, files);
  const bool finished = pool.Run(jobs, [&](std::size_t i) {
    FileResult& r = pool.result(i);
    if (options.command == Command::kRead && r.status != kExitFailed) {
      if (json_read) {
        if (!first_playlist) WriteOut(",\n");
        first_playlist = false;
      } else {
        WriteOut("[" + ShownName(files[i].in) + "]\n");
      }
      CopyToOutput(r.out.value);
    }
    r.out = Handle();
    WriteErr(Prefixed(files[i].in, ReadAll(r.err.value)));
    r.err = Handle();
  });
  // The report.
  int status = kExitOk;
  int64_t entries = 0, lost = 0;
  std::vector<std::string> with_losses, refused, not_done;
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  for (std::size_t i = 0; i < files.size(); ++i) {
    const FileResult& r = pool.result(i);
    const int file_status = r.ended ? r.status : kExitInterrupted;
    status = Worst(status, file_status);
    entries += r.entries;
    lost += r.lost;
    if (file_status == kExitSomeFailed) with_losses.push_back(files[i].in);
    if (file_status == kExitFailed) refused.push_back(files[i].in);
    if (file_status != kExitOk && file_status != kExitSomeFailed && file_status != kExitFailed) {
      not_done.push_back(files[i].in);
    }
    nlohmann::ordered_json row{{"in", files[i].in}};
    if (!files[i].out.empty()) row["out"] = files[i].out;
    row["status"] = file_status;
    row["entries"] = r.entries;
    row["lines_lost"] = r.lost;
    results.push_back(row);
  }
  if (!finished) status = kExitInterrupted;
  const std::size_t done = files.size() - with_losses.size() - refused.size() - not_done.size();
  if (options.json) {
    nlohmann::ordered_json report{{"files", files.size()},
                                  {"done", done},
                                  {"lines_lost_in", with_losses.size()},
                                  {"refused", refused.size()},
                                  {"not_done", not_done.size()},
                                  {"entries", entries},
                                  {"lines_lost", lost},
                                  {"status", status},
                                  {"results", results}};
    WriteOut((json_read ? "],\n\"report\": " : "") + report.dump() + (json_read ? "}\n" : "\n"));
  }
  const auto names = [](const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& name : list) out += (out.empty() ? "" : ", ") + Quoted(name);
    return out;
  };
  std::string text = "plhost: " + Counted(static_cast<int64_t>(files.size()), "file", "files") +
                     ": " + std::to_string(done) + " done, " + std::to_string(with_losses.size()) +
                     " with lines lost, " + std::to_string(refused.size()) + " refused";
  if (!not_done.empty()) text += ", " + std::to_string(not_done.size()) + " not done";
  text += "; " + Counted(entries, "entry", "entries") + ", " + Counted(lost, "line", "lines") +
          " that gave no entry or were left out\n";
  if (!with_losses.empty()) text += "plhost: with lines lost: " + names(with_losses) + "\n";
  if (!refused.empty()) text += "plhost: refused: " + names(refused) + "\n";
  if (!finished) text += "plhost: interrupted; not done: " + names(not_done) + "\n";
  WriteErr(text);
  return status;
}

}  // namespace jek::plhost
