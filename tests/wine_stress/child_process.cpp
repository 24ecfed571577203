// SPDX-License-Identifier: MIT
#include "tests/wine_stress/child_process.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::stress {
namespace {

using host::UniqueHandle;

// A file the child inherits as one of its standard handles.
HANDLE InheritableFile(const std::string& path, DWORD access, DWORD disposition) {
  // The TRUE marks the handle inheritable; CreateProcessA passes on only handles marked this way,
  // and only when its own inherit flag is set too.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE file = CreateFileA(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                            disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
  return file;
}

// Binary mode keeps CR LF pairs as they were written. A file that cannot be opened yields an empty
// string, not an error.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  // Runs after the slashes are turned: "/tmp/a" is "\tmp\a" by now and becomes "Z:\tmp\a", while
  // "//srv/x" is "\\srv\x" and stays. Relative and drive paths get no prefix.
  if (path.starts_with('\\') && !path.starts_with("\\\\")) path.insert(0, "Z:");
  return path;
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments) {
  return RunChild(program, arguments, ChildOptions{});
}

ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options) {
  TempFolder folder;
  const std::string out_path = folder.PathOf("out"), err_path = folder.PathOf("err");
  // With no input the child reads from the NUL device, so it meets end of file at once.
  const std::string in_path = options.input.empty() ? "NUL" : folder.Write("in", options.input);
  ChildResult result;
  {
    // These handles live only in this block, so they are closed before the output files are read
    // and deleted below. They are opened without FILE_SHARE_DELETE, so deleting while one is open
    // would fail.
    const UniqueHandle in(InheritableFile(in_path, GENERIC_READ, OPEN_EXISTING));
    const UniqueHandle out(InheritableFile(out_path, GENERIC_WRITE, CREATE_ALWAYS));
    const UniqueHandle err(InheritableFile(err_path, GENERIC_WRITE, CREATE_ALWAYS));
    // With no application name passed, Windows takes the program from the first token of the
    // command line; the quotes keep a path with spaces in one piece.
    std::string command = "\"" + program + "\"";
    for (const std::string& argument : arguments) command += " \"" + argument + "\"";

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = in.get();
    startup.hStdOutput = out.get();
    startup.hStdError = err.get();
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        options.folder.empty() ? nullptr : options.folder.c_str(), &startup,
                        &process)) {
      throw std::runtime_error("cannot start " + program);
    }
    const host::UniqueKernelHandle child(process.hProcess), thread(process.hThread);
    if (WaitForSingleObject(child.get(), options.time_limit_ms) != WAIT_OBJECT_0) {
      result.timed_out = true;
      TerminateProcess(child.get(), ERROR_TIMEOUT);
      // TerminateProcess only starts the ending. Without this second wait the exit code could
      // still read STILL_ACTIVE.
      WaitForSingleObject(child.get(), INFINITE);
    }
    DWORD code = 0;
    GetExitCodeProcess(child.get(), &code);
    result.exit_code = code;
  }
  result.out = ReadWhole(out_path);
  result.err = ReadWhole(err_path);
  // These two paths came from PathOf, so files_ does not list them; left in place, they would keep
  // ~TempFolder from removing the folder.
  DeleteFileA(out_path.c_str());
  DeleteFileA(err_path.c_str());
  return result;
}

TempFolder::TempFolder() {
  static std::atomic<int> counter{0};
  char base[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw std::runtime_error("no temporary folder");
  // A folder that an earlier process of the same id left (one that crashed)
  // is passed over.
  do {
    path_ = std::string(base, length) + "jek_stress_" + std::to_string(GetCurrentProcessId()) +
            "_" + std::to_string(counter.fetch_add(1));
  } while (!CreateDirectoryA(path_.c_str(), nullptr) && GetLastError() == ERROR_ALREADY_EXISTS);
  // The loop also ends on errors other than an existing name, so this tells a created folder from
  // a failed one.
  if (GetFileAttributesA(path_.c_str()) == INVALID_FILE_ATTRIBUTES) {
    throw std::runtime_error("cannot make " + path_);
  }
}

TempFolder::~TempFolder() {
  for (const std::string& file : files_) DeleteFileA(file.c_str());
  RemoveDirectoryA(path_.c_str());
}

std::string TempFolder::Write(const std::string& name, std::string_view bytes) {
  std::string path = PathOf(name);
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
  files_.push_back(path);
  return path;
}

}  // namespace jek::stress
