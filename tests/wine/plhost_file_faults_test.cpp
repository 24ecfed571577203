// SPDX-License-Identifier: MIT
// plhost's promise about files when a file operation fails: each call of
// each kind that convert and adapt make (open, read, write, flush, close,
// replace, rename, delete) is made to fail in turn, the way the allocation
// sweeps fail each request, and the command is run in this process. After
// every run IN is unchanged, OUT holds its old bytes (absent when it was) or
// the whole new text, no other file of the folder is created, changed or
// removed (a temporary file only when a message tells of it), the exit status
// says what happened and every message about OUT is true.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/windows_api.h"
#include "tools/plhost/file_system.h"
#include "tools/plhost/run_plhost.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

constexpr std::array kOperations = {
    FileOperation::kOpen,  FileOperation::kRead,    FileOperation::kWrite,  FileOperation::kFlush,
    FileOperation::kClose, FileOperation::kReplace, FileOperation::kRename, FileOperation::kDelete};

const char* NameOf(FileOperation operation) {
  constexpr std::array<const char*, 8> kNames = {"open",  "read",    "write",  "flush",
                                                 "close", "replace", "rename", "delete"};
  return kNames[static_cast<std::size_t>(operation)];
}

// The system's calls, but the `fail_at`-th call of `failing` fails with
// `error` (a close closes all the same and then says it failed). Counts the
// calls of each kind.
class FailingFiles : public FileSystem {
 public:
  // With `then_delete`, the first removal fails too (removals come only
  // after another failure).
  FailingFiles(std::optional<FileOperation> failing, int fail_at, bool then_delete = false)
      : failing_(failing), fail_at_(fail_at), then_delete_(then_delete) {}

  HANDLE Open(const std::wstring& path, DWORD access, DWORD share, DWORD disposition,
              DWORD flags) override {
    if (Due(FileOperation::kOpen, ERROR_ACCESS_DENIED)) return INVALID_HANDLE_VALUE;
    return FileSystem::Open(path, access, share, disposition, flags);
  }
  bool Read(HANDLE file, void* buffer, DWORD size, DWORD* got) override {
    return !Due(FileOperation::kRead, ERROR_READ_FAULT) &&
           FileSystem::Read(file, buffer, size, got);
  }
  bool Write(HANDLE file, const void* bytes, DWORD size, DWORD* written) override {
    return !Due(FileOperation::kWrite, ERROR_DISK_FULL) &&
           FileSystem::Write(file, bytes, size, written);
  }
  bool Flush(HANDLE file) override {
    return !Due(FileOperation::kFlush, ERROR_WRITE_FAULT) && FileSystem::Flush(file);
  }
  bool Close(HANDLE file) override {
    const bool closed = FileSystem::Close(file);
    return !Due(FileOperation::kClose, ERROR_WRITE_FAULT) && closed;
  }
  bool Replace(const std::wstring& from, const std::wstring& to) override {
    return !Due(FileOperation::kReplace, ERROR_ACCESS_DENIED) && FileSystem::Replace(from, to);
  }
  bool Rename(const std::wstring& from, const std::wstring& to) override {
    return !Due(FileOperation::kRename, ERROR_ACCESS_DENIED) && FileSystem::Rename(from, to);
  }
  bool Delete(HANDLE file) override {
    return !Due(FileOperation::kDelete, ERROR_ACCESS_DENIED) && FileSystem::Delete(file);
  }

  int Calls(FileOperation operation) const {
    const auto found = calls_.find(operation);
    return found == calls_.end() ? 0 : found->second;
  }

 private:
  bool Due(FileOperation operation, DWORD error) {
    const int call = ++calls_[operation];
    const bool due = (operation == failing_ && call == fail_at_) ||
                     (then_delete_ && operation == FileOperation::kDelete && call == 1);
    if (!due) return false;
    SetLastError(error);
    return true;
  }

  std::optional<FileOperation> failing_;
  int fail_at_;
  bool then_delete_;
  std::map<FileOperation, int> calls_;
};

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Every file of `folder` with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] = Bytes(entry.path());
  }
  return files;
}

const std::string kLossless =
    "#EXTM3U\r\n#EXTINF:245,Nina Simone - Feeling Good \r\nC:\\Music\\Feeling Good.mp3\r\n"
    "D:\\Incoming\\track.mp3\r\n";
const std::string kOld = "#EXTM3U\r\nC:\\old\\kept.mp3\r\n";
const std::string kOther = "not a playlist of this run\r\n";

struct CommandRun {
  int status = 0;
  std::string err;
  std::map<std::string, std::string> after;
};

// Runs plhost's `command` IN OUT in a fresh `folder` (OUT existing when
// `out_exists`), with standard error in a file beside it.
CommandRun RunIn(const fs::path& folder, const std::string& command, bool out_exists,
                 FileSystem& files) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  Put(folder / "in.m3u", kLossless);
  Put(folder / "other.m3u", kOther);
  if (out_exists) Put(folder / "out.m3u", kOld);
  const fs::path err_file = folder.string() + ".stderr";
  CommandRun run;
  {
    HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    HANDLE saved = GetStdHandle(STD_ERROR_HANDLE);
    SetStdHandle(STD_ERROR_HANDLE, err);
    const FileSystemInUse in_use(files);
    run.status = RunPlhost({command, (folder / "in.m3u").string(), (folder / "out.m3u").string()});
    SetStdHandle(STD_ERROR_HANDLE, saved);
    CloseHandle(err);
  }
  run.err = Bytes(err_file);
  fs::remove(err_file);
  run.after = Snapshot(folder);
  return run;
}

// Adds to `broken` each file left in the folder after `run` besides IN, OUT
// and the other file, but for a temporary file that could not be removed,
// told with its name.
void AddFilesLeft(const CommandRun& run, std::vector<std::string>& broken) {
  for (const auto& [name, bytes] : run.after) {
    if (name == "in.m3u" || name == "other.m3u" || name == "out.m3u") continue;
    if (run.err.find("cannot remove this run's temporary file") != std::string::npos &&
        run.err.find(name) != std::string::npos) {
      continue;
    }
    broken.push_back("'" + name + "' was left in the folder");
  }
}

// What breaks the promise in `run`; empty when nothing does.
std::vector<std::string> Broken(const CommandRun& run, bool out_exists,
                                const std::string& new_text) {
  std::vector<std::string> broken;
  const auto has = [&run](const std::string& name) { return run.after.contains(name); };
  if (!has("in.m3u") || run.after.at("in.m3u") != kLossless) broken.emplace_back("IN changed");
  if (!has("other.m3u") || run.after.at("other.m3u") != kOther) {
    broken.emplace_back("another file changed");
  }
  const bool replaced = has("out.m3u") && run.after.at("out.m3u") == new_text;
  const bool as_it_was =
      out_exists ? has("out.m3u") && run.after.at("out.m3u") == kOld : !has("out.m3u");
  if (!replaced && !as_it_was) broken.emplace_back("OUT is neither the new text nor as it was");
  if (replaced && run.status == 2) broken.emplace_back("exit status 2, but OUT was replaced");
  if (as_it_was && run.status == 0) broken.emplace_back("exit status 0, but OUT was not written");
  const bool said_unchanged =
      run.err.find(out_exists ? "left as it was" : "not written") != std::string::npos ||
      run.err.find(out_exists ? "left as it is" : "no file was changed") != std::string::npos;
  if (!replaced && !said_unchanged) {
    broken.emplace_back("no message says OUT was " +
                        std::string(out_exists ? "left as it was" : "not written"));
  }
  if (replaced && run.err.find("left as it was") != std::string::npos) {
    broken.emplace_back("says OUT was left as it was, but it was replaced");
  }
  AddFilesLeft(run, broken);
  return broken;
}

struct Scenario {
  const char* command;
  bool out_exists;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.command << (scenario.out_exists ? " onto an old OUT" : " to a new OUT");
}

class FileFaultSweep : public ::testing::TestWithParam<Scenario> {};

TEST_P(FileFaultSweep, EachFailingFileOperationKeepsThePromise) {
  const Scenario scenario = GetParam();
  const fs::path folder = fs::current_path() / "plhost-file-faults" /
                          (std::string(scenario.command) + (scenario.out_exists ? "-old" : "-new"));
  // A run without a fault: the new text, and how many calls of each kind.
  FailingFiles counting(std::nullopt, 0);
  const CommandRun clean = RunIn(folder, scenario.command, scenario.out_exists, counting);
  ASSERT_LE(clean.status, 1) << clean.err;
  ASSERT_TRUE(clean.after.contains("out.m3u")) << clean.err;
  const std::string new_text = clean.after.at("out.m3u");
  int faults = 0;
  int deletes = 0;
  for (const FileOperation operation : kOperations) {
    for (int n = 1; n <= counting.Calls(operation); ++n) {
      for (const bool then_delete : {false, true}) {
        FailingFiles failing(operation, n, then_delete);
        const CommandRun run = RunIn(folder, scenario.command, scenario.out_exists, failing);
        for (const std::string& broken : Broken(run, scenario.out_exists, new_text)) {
          ADD_FAILURE() << scenario.command << " with " << NameOf(operation) << " call " << n
                        << (then_delete ? " and the first removal" : "") << " failing: " << broken
                        << "\nstandard error:\n"
                        << run.err;
        }
        deletes += failing.Calls(FileOperation::kDelete);
        ++faults;
      }
    }
  }
  // Every kind that replacing a file needs was met and failed at least once.
  for (const FileOperation operation :
       {FileOperation::kOpen, FileOperation::kRead, FileOperation::kWrite, FileOperation::kFlush,
        FileOperation::kClose}) {
    EXPECT_GT(counting.Calls(operation), 0) << NameOf(operation);
  }
  EXPECT_GT(counting.Calls(scenario.out_exists ? FileOperation::kReplace : FileOperation::kRename),
            0);
  EXPECT_GT(faults, 0);
  EXPECT_GT(deletes, 0) << "no failure led to a removal";
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Commands, FileFaultSweep,
                         ::testing::Values(Scenario{"convert", true}, Scenario{"convert", false},
                                           Scenario{"adapt", true}, Scenario{"adapt", false}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.command) +
                                  (param_info.param.out_exists ? "_onto_an_old_out"
                                                               : "_to_a_new_out");
                         });

// The system's calls, but before the first read `addition` is appended to
// `file`: IN grows once plhost has opened it.
class GrowingFiles : public FileSystem {
 public:
  GrowingFiles(fs::path file, std::string addition)
      : file_(std::move(file)), addition_(std::move(addition)) {}

  bool Read(HANDLE file, void* buffer, DWORD size, DWORD* got) override {
    if (!grown_) {
      grown_ = true;
      std::ofstream(file_, std::ios::binary | std::ios::app) << addition_;
    }
    return FileSystem::Read(file, buffer, size, got);
  }

 private:
  fs::path file_;
  std::string addition_;
  bool grown_ = false;
};

// An IN that grows while it is read is read as it was when it was opened:
// nothing of what was added is reported as a line, one line says it
// changed, and OUT is as it was.
TEST(ChangingInput, WhatIsAddedWhileINIsReadIsNotRead) {
  for (const char* command : {"convert", "adapt"}) {
    const fs::path folder = fs::current_path() / "plhost-growing-input" / command;
    GrowingFiles growing(folder / "in.m3u", "# added while it was read\r\nC:\\added.mp3\r\n");
    const CommandRun run = RunIn(folder, command, true, growing);
    EXPECT_EQ(run.status, 1) << command;
    EXPECT_EQ(run.err.find("in.m3u:"), std::string::npos) << command << ":\n" << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << command << ":\n" << run.err;
    EXPECT_NE(run.err.find("changed while plhost read it (" + std::to_string(kLossless.size()) +
                           " bytes when it was opened, "),
              std::string::npos)
        << command << ":\n"
        << run.err;
    EXPECT_EQ(run.after.at("out.m3u"), kOld) << command;
    fs::remove_all(folder);
  }
}

}  // namespace
}  // namespace jek::plhost
