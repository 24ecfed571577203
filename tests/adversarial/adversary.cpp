// SPDX-License-Identifier: MIT
#include "tests/adversarial/adversary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/memory_functions.h"
#include "host/windows_api.h"
#include "util/lines.h"

namespace jek::adversary {

// Gives the suites one set of options, one published manager and a temporary folder for each run
// of plhost. The options live in a function-local static that main fills before the tests start
// and the tests then read. A test writes its input into a Scratch, passes it to RunPlhost as the
// child's folder, and must read the results back before the Scratch is destroyed.
SuiteOptions& Options() noexcept {
  static SuiteOptions options;
  return options;
}

std::string ReplayCommand(const std::string& arguments) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // Outside a running test there is no test info, and the filter is left empty.
  const std::string filter =
      test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
  return std::string(JEK_ADVERSARY_REPLAY) + " --gtest_filter=" + filter + " " + arguments;
}

const std::shared_ptr<const host::PublishedManager>& SharedManager() {
  static const auto manager = host::PublishedManager::Publish(host::SizeClassMemory());
  return manager;
}

Scratch::Scratch() {
  // Cases run on several threads at once, each with its own Scratch, so the count must be atomic
  // to keep their names apart.
  static std::atomic<int> counter{0};
  // A folder that this constructor makes: Wine gives a process id again, so
  // an earlier process of this one's id may have left a folder of the same
  // name, with its files (an OUT that a case then finds in its way).
  do {
    path_ = std::filesystem::temp_directory_path() /
            ("jek_adversary_" + std::to_string(GetCurrentProcessId()) + "_" +
             std::to_string(counter.fetch_add(1)));
  } while (!std::filesystem::create_directories(path_));
}

Scratch::~Scratch() {
  // A failed removal lands here instead of being thrown: an exception leaving a destructor would
  // end the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void Scratch::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream file(path_ / name, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open shows here too. The stream makes no folders, so those in `name` must exist
  // already.
  if (!file) throw std::runtime_error("cannot write " + name);
}

std::optional<std::string> Scratch::Read(const std::string& name) const {
  std::ifstream file(path_ / name, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::map<std::string, std::string> Scratch::Files() const {
  std::map<std::string, std::string> files;
  // Does not go down into subfolders.
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    const std::string name = entry.path().filename().string();
    files[name] = Read(name).value_or("");
  }
  return files;
}

stress::ChildResult RunPlhost(const Scratch& folder, const std::vector<std::string>& arguments,
                              const std::string& input) {
  stress::ChildOptions options;
  options.input = input;
  options.folder = folder.path().string();
  options.time_limit_ms = kTimeLimitMs;
  return stress::RunChild(stress::WindowsPath(JEK_PLHOST_EXE), arguments, options);
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::string_view rest = text;
  while (!rest.empty()) lines.emplace_back(util::TakeFeedLine(rest));
  return lines;
}

}  // namespace jek::adversary
