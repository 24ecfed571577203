// SPDX-License-Identifier: MIT
#include "checker/check_child.h"

#include <mutex>
#include <string_view>
#include <system_error>
#include <vector>

#include "checker/report_channel.h"
#include "host/unique_resource.h"
#include "util/lines.h"

namespace jek::check {
namespace {

using host::UniqueHandle;
using host::UniqueKernelHandle;

// The child's environment: this process's, with the channel's entry in
// place of any the environment held already.
std::vector<wchar_t> ChildEnvironment(const ReportChannel& channel) {
  std::vector<wchar_t> block;
  if (wchar_t* strings = GetEnvironmentStringsW()) {
    for (const wchar_t* entry = strings; *entry != L'\0';) {
      const std::wstring_view text(entry);
      if (!ReportChannel::IsChannelEntry(text)) {
        block.insert(block.end(), text.begin(), text.end());
        block.push_back(L'\0');
      }
      entry += text.size() + 1;
    }
    FreeEnvironmentStringsW(strings);
  }
  const std::wstring own = channel.EnvironmentEntry();
  block.insert(block.end(), own.begin(), own.end());
  block.push_back(L'\0');
  block.push_back(L'\0');
  return block;
}

// A file of the temporary folder that goes when its last handle closes, for
// the child's standard output and error.
UniqueHandle OutputFile() {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"jek", 0, name) == 0) {
    return UniqueHandle();
  }
  return UniqueHandle(CreateFileW(
      name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

// The last line of text that is not empty in the file's last few bytes, cut
// to 200 bytes.
std::string LastLine(HANDLE file) {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file, &size) || size.QuadPart == 0) return {};
  constexpr LONGLONG kTail = 4096;
  const LONGLONG from = size.QuadPart > kTail ? size.QuadPart - kTail : 0;
  std::string tail(static_cast<std::size_t>(size.QuadPart - from), '\0');
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(from);
  at.OffsetHigh = static_cast<DWORD>(from >> 32);
  DWORD got = 0;
  if (!ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &got, &at)) return {};
  tail.resize(got);
  std::string_view rest = tail;
  std::string_view last;
  while (!rest.empty()) {
    const std::string_view line = util::TakeFeedLine(rest);
    if (!line.empty()) last = line;
  }
  return std::string(last.substr(0, 200));
}

// A job whose processes end when its last handle closes, so that none of
// them outlives the check, not even when plhost itself is ended.
UniqueKernelHandle KillingJob() {
  UniqueKernelHandle job(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (job.valid() && !SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits,
                                              sizeof limits)) {
    job.Close();
  }
  return job;
}

// The handles the child inherits, and no other: those of its channel and of
// its output file, listed for CreateProcessW and inheritable for as long as
// the child is being started.
class InheritedHandles {
 public:
  explicit InheritedHandles(std::vector<HANDLE> handles) : handles_(std::move(handles)) {
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    storage_.resize(size);
    auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    if (!InitializeProcThreadAttributeList(list, 1, 0, &size)) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }
    list_ = list;
    if (!UpdateProcThreadAttribute(list_, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                   handles_.size() * sizeof(HANDLE), nullptr, nullptr)) {
      throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
    }
    for (HANDLE handle : handles_) {
      SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    }
  }
  InheritedHandles(const InheritedHandles&) = delete;
  InheritedHandles& operator=(const InheritedHandles&) = delete;
  ~InheritedHandles() {
    for (HANDLE handle : handles_) SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
    if (list_ != nullptr) DeleteProcThreadAttributeList(list_);
  }

  LPPROC_THREAD_ATTRIBUTE_LIST list() const noexcept { return list_; }

 private:
  std::vector<HANDLE> handles_;
  std::vector<unsigned char> storage_;
  LPPROC_THREAD_ATTRIBUTE_LIST list_ = nullptr;
};

struct StartedChild {
  uint32_t error = 0;  // GetLastError when it could not be started
  UniqueKernelHandle process;
};

// Starts the child suspended, puts it in `job` and lets it run. Children are
// started one at a time, so that none inherits another's handles even where
// Windows does not keep to the list.
StartedChild StartChild(std::wstring& command, HANDLE job, const ReportChannel& channel,
                        HANDLE output) {
  static std::mutex starting;
  const std::lock_guard hold(starting);
  StartedChild started;
  std::vector<wchar_t> environment = ChildEnvironment(channel);
  // Standard input is nothing to read: the child gets no handle of plhost's
  // own.
  const UniqueHandle nothing(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, 0, nullptr));
  if (!nothing.valid()) {
    started.error = GetLastError();
    return started;
  }
  try {
    const InheritedHandles inherited({channel.handle(), output, nothing.get()});
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = nothing.get();
    startup.StartupInfo.hStdOutput = output;
    startup.StartupInfo.hStdError = output;
    startup.lpAttributeList = inherited.list();
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(
            nullptr, command.data(), nullptr, nullptr, TRUE,
            CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT | EXTENDED_STARTUPINFO_PRESENT,
            environment.data(), nullptr, &startup.StartupInfo, &process)) {
      started.error = GetLastError();
      return started;
    }
    started.process = UniqueKernelHandle(process.hProcess);
    const UniqueKernelHandle thread(process.hThread);
    // Windows before 8 puts no job inside another: where plhost runs in a
    // job, its checks run without one, and only their own processes are
    // ended.
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(thread.get());
  } catch (const std::system_error& error) {
    started.error = static_cast<uint32_t>(error.code().value());
  }
  return started;
}

}  // namespace

ChildOutcome RunChild(std::wstring command, std::chrono::milliseconds limit, HANDLE stop) {
  ChildOutcome outcome;
  const UniqueKernelHandle job = KillingJob();
  const UniqueHandle output = OutputFile();
  ReportChannel channel;
  try {
    channel = ReportChannel::Create();
  } catch (const std::system_error& error) {
    outcome.start_error = static_cast<uint32_t>(error.code().value());
    return outcome;
  }
  if (!job.valid() || !output.valid()) {
    outcome.start_error = GetLastError();
    return outcome;
  }
  const StartedChild started = StartChild(command, job.get(), channel, output.get());
  if (started.error != 0) {
    outcome.start_error = started.error;
    return outcome;
  }
  const HANDLE child = started.process.get();
  const HANDLE waits[] = {child, stop};
  const DWORD woke = WaitForMultipleObjects(stop == nullptr ? 1 : 2, waits, FALSE,
                                            static_cast<DWORD>(limit.count()));
  outcome.timed_out = woke == WAIT_TIMEOUT;
  outcome.interrupted = woke == WAIT_OBJECT_0 + 1;
  // Whatever of the job still runs: the child at the limit or at Ctrl-C,
  // the processes the plug-in started in any case.
  const DWORD ended = outcome.timed_out ? ERROR_TIMEOUT : ERROR_CANCELLED;
  TerminateJobObject(job.get(), ended);
  if (woke != WAIT_OBJECT_0) TerminateProcess(child, ended);
  WaitForSingleObject(child, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(child, &code);
  outcome.exit_code = code;
  outcome.report = channel.Read();
  outcome.last_output = LastLine(output.get());
  return outcome;
}

}  // namespace jek::check
