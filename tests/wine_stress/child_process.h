/* SPDX-License-Identifier: MIT */
// Running a Windows program as a child process and taking what it printed,
// and a folder of files for it that goes away afterwards.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace jek::stress {

struct ChildResult {
  uint32_t exit_code = 0;
  std::string out;         // standard output, byte for byte
  std::string err;         // standard error, byte for byte
  bool timed_out = false;  // ended after ChildOptions::time_limit_ms
};

// What a child is given besides its arguments.
struct ChildOptions {
  static constexpr uint32_t kNoLimit = 0xFFFFFFFF;  // INFINITE
  std::string input;                                // its standard input, byte for byte
  std::string folder;                               // its current folder; empty: this process's
  uint32_t time_limit_ms = kNoLimit;                // ended (exit code ERROR_TIMEOUT) past it
};

// `path` as a Windows program names it: slashes turned into backslashes and a
// Unix absolute path put on Wine's Z: drive (a UNC path stays as it is).
// Throws std::bad_alloc.
std::string WindowsPath(std::string path);

// Runs `program` with `arguments` (each quoted; none may hold a quote) and
// waits for it. Standard input is empty. Throws std::runtime_error when the
// program cannot be started.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments);
// The same with `options`.
ChildResult RunChild(const std::string& program, const std::vector<std::string>& arguments,
                     const ChildOptions& options);

// A new folder under the user's temporary folder; removed with its files
// when the object goes. Throws std::runtime_error when it cannot be made.
class TempFolder {
 public:
  TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  ~TempFolder();

  // Writes `bytes` to a file of the folder and gives its full path.
  std::string Write(const std::string& name, std::string_view bytes);
  // The full path of a file of the folder that need not exist.
  std::string PathOf(const std::string& name) const { return path_ + "\\" + name; }

 private:
  std::string path_;
  std::vector<std::string> files_;
};

}  // namespace jek::stress
