/* SPDX-License-Identifier: MIT */
// What the adversarial suites of plhost share: plhost run as a child in a
// folder of its own with a time limit, the files it leaves there, and the
// options of a run (--seed=N, --cases=N, --size=N, --every-way after
// GoogleTest's own flags; scripts/adversarial-long.sh passes long ones) and
// the command that replays a failure.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/published_manager.h"
#include "tests/wine_stress/child_process.h"

namespace jek::adversary {

struct SuiteOptions {
  uint64_t seed = 1;       // the first case's seed: the same cases on every run unless given
  int cases = 60;          // generated playlists a suite tries, seeds seed, seed + 1, ...
  int size = 40;           // lines a generated playlist holds at most
  bool every_way = false;  // every way of misbehaving of each export, not one
};

// The options in force.
SuiteOptions& Options() noexcept;

// The command line that runs the current test alone again, under Wine from
// the build tree, with `arguments` (the suite options) after the filter.
std::string ReplayCommand(const std::string& arguments);

// The manager the suites load plug-ins in this process under: a process
// publishes one, so they share it.
const std::shared_ptr<const host::PublishedManager>& SharedManager();

// A folder under the temporary folder, removed with everything in it when
// the object goes. Throws std::runtime_error when it cannot be made.
class Scratch {
 public:
  Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  ~Scratch();

  const std::filesystem::path& path() const noexcept { return path_; }
  // Writes `bytes` to the file `name` of the folder.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of the file `name`; none when there is no such file.
  std::optional<std::string> Read(const std::string& name) const;
  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Files() const;

 private:
  std::filesystem::path path_;
};

// Milliseconds after which one plhost command counts as a hang: a guard only.
// A command on the small inputs of the suites takes a fraction of a second,
// so that no command that ends reaches it, however slow or loaded the machine.
inline constexpr uint32_t kTimeLimitMs = 240000;

// Runs the built plhost.exe with `arguments` in `folder`, `input` on its
// standard input, ended past kTimeLimitMs.
stress::ChildResult RunPlhost(const Scratch& folder, const std::vector<std::string>& arguments,
                              const std::string& input = {});

// The lines of `text` without their line breaks ("\n", "\r\n").
std::vector<std::string> LinesOf(const std::string& text);

}  // namespace jek::adversary
