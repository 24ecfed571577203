// SPDX-License-Identifier: MIT
// A collection's worker (worker_link.h) run in this process, with Ctrl-C
// made to come at a chosen point of a file's run: right after the file's
// OUT was put in place (the rename done), before the worker reports the
// file. What the worker reports of the file must be what happened to it:
// OUT in place, so its run's status, not "interrupted".
//
// Ctrl-C, once noted, stays noted for the process: each case needs a
// process of its own, which ctest gives it (one test a run of the program).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/windows_api.h"
#include "tools/plhost/file_system.h"
#include "tools/plhost/interruption.h"
#include "tools/plhost/run_plhost.h"
#include "tools/plhost/worker_link.h"

namespace jek::plhost {
namespace {

namespace fs = std::filesystem;

const std::string kPlaylist =
    "#EXTM3U\r\n#EXTINF:245,Nina Simone - Feeling Good \r\nC:\\Music\\Feeling Good.mp3\r\n"
    "D:\\Incoming\\track.mp3\r\n";
const std::string kOld = "#EXTM3U\r\nC:\\old\\kept.mp3\r\n";

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The system's calls, but once OUT is put in place (the rename or the
// replacement done), `stop` is set, as the parent does at Ctrl-C, and the
// call returns only once the worker has noted it.
class InterruptedAfterCommit : public FileSystem {
 public:
  explicit InterruptedAfterCommit(HANDLE stop) : stop_(stop) {}
  bool Replace(const std::wstring& from, const std::wstring& to) override {
    return Interrupting(FileSystem::Replace(from, to));
  }
  bool Rename(const std::wstring& from, const std::wstring& to) override {
    return Interrupting(FileSystem::Rename(from, to));
  }
  bool interrupted() const { return interrupted_; }

 private:
  bool Interrupting(bool done) {
    if (!done) return false;
    SetEvent(stop_);
    while (!InterruptionNoted()) SwitchToThread();
    interrupted_ = true;
    return true;
  }
  HANDLE stop_;
  bool interrupted_ = false;
};

struct Case {
  const char* command;
  bool out_exists;
  const char* said;  // a line the run says of OUT, once it is written
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.command << (c.out_exists ? " onto an old OUT" : " to a new OUT");
}

class CtrlCAfterCommit : public ::testing::TestWithParam<Case> {};

TEST_P(CtrlCAfterCommit, TheFileIsReportedWithItsRunsStatus) {
  ASSERT_FALSE(InterruptionNoted()) << "Ctrl-C was noted before this case: it needs a process of "
                                       "its own (--gtest_filter one case)";
  const Case c = GetParam();
  const fs::path folder = fs::current_path() / "plhost-worker" /
                          (std::string(c.command) + (c.out_exists ? "-old" : "-new"));
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path in = folder / "in.m3u";
  const fs::path out = folder / "out.m3u";
  std::ofstream(in, std::ios::binary) << kPlaylist;
  if (c.out_exists) std::ofstream(out, std::ios::binary) << kOld;

  // Standard input: one request, then its end. RECORD: a pipe read here.
  HANDLE input_read = nullptr, input_write = nullptr, record_read = nullptr, record_write = nullptr;
  ASSERT_TRUE(CreatePipe(&input_read, &input_write, nullptr, 0));
  ASSERT_TRUE(CreatePipe(&record_read, &record_write, nullptr, 0));
  const std::string request = WorkerRequest(in.string(), out.string());
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(input_write, request.data(), static_cast<DWORD>(request.size()), &written,
                        nullptr));
  CloseHandle(input_write);
  HANDLE stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(stop, nullptr);
  const fs::path err_file = folder.string() + ".stderr";
  const fs::path out_file = folder.string() + ".stdout";
  HANDLE err = CreateFileW(err_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE std_out = CreateFileW(out_file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  const HANDLE saved[] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                          GetStdHandle(STD_ERROR_HANDLE)};
  SetStdHandle(STD_INPUT_HANDLE, input_read);
  SetStdHandle(STD_OUTPUT_HANDLE, std_out);
  SetStdHandle(STD_ERROR_HANDLE, err);
  InterruptedAfterCommit files(stop);
  int status = 0;
  {
    const FileSystemInUse in_use(files);
    status =
        RunPlhost({"--progress", "never", "--worker", WorkerLink(stop, record_write), c.command});
  }
  SetStdHandle(STD_INPUT_HANDLE, saved[0]);
  SetStdHandle(STD_OUTPUT_HANDLE, saved[1]);
  SetStdHandle(STD_ERROR_HANDLE, saved[2]);
  for (HANDLE h : {input_read, record_write, err, std_out, stop}) CloseHandle(h);
  std::string record;
  char block[256];
  DWORD got = 0;
  while (ReadFile(record_read, block, sizeof block, &got, nullptr) && got > 0) {
    record.append(block, got);
  }
  CloseHandle(record_read);
  const std::string messages = Bytes(err_file);

  ASSERT_TRUE(files.interrupted()) << "OUT was never put in place:\n" << messages;
  EXPECT_EQ(status, 130) << "the worker goes on after Ctrl-C:\n" << messages;
  ASSERT_EQ(record.find('\n'), record.size() - 1) << "not one RECORD line: '" << record << "'";
  WorkerRecord parsed;
  ASSERT_TRUE(ParseWorkerRecord(record.substr(0, record.size() - 1), &parsed)) << record;
  EXPECT_EQ(parsed.status, 0) << "OUT was put in place, but the file is reported with status "
                              << parsed.status << ":\n"
                              << messages;
  EXPECT_EQ(parsed.entries, 2) << record;
  EXPECT_EQ(parsed.err_end, messages.size()) << record;
  EXPECT_EQ(messages.find("interrupted"), std::string::npos) << "a false message: OUT was written\n"
                                                             << messages;
  EXPECT_NE(messages.find(c.said), std::string::npos) << messages;
  EXPECT_EQ(Bytes(in), kPlaylist);
  const std::string written_out = Bytes(out);
  EXPECT_NE(written_out, kOld);
  EXPECT_NE(written_out.find("C:\\Music\\Feeling Good.mp3\r\n"), std::string::npos) << written_out;
  fs::remove(err_file);
  fs::remove(out_file);
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Commands, CtrlCAfterCommit,
                         ::testing::Values(Case{"convert", false, "2 lines taken as entries"},
                                           Case{"convert", true, "2 lines taken as entries"},
                                           Case{"adapt", false, "2 entries written to"}),
                         [](const auto& param_info) {
                           return std::string(param_info.param.command) +
                                  (param_info.param.out_exists ? "_onto_an_old_out"
                                                               : "_to_a_new_out");
                         });

}  // namespace
}  // namespace jek::plhost
