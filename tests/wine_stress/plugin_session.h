/* SPDX-License-Identifier: MIT */
// The plug-in as the stress tests drive it: loaded by the host library under
// the tracking manager, called through the structured-exception guard, and
// observed only through what a host can see (the fetch exports, Time, the
// records it holds itself).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_text.h"
#include "host/plugin.h"
#include "host/published_manager.h"
#include "tests/support/tracking_memory.h"

namespace jek::stress {

// The tracking manager. It is published once for the whole process (the
// place holds one publication) on the first call of Publication().
testing::TrackingMemory& Memory() noexcept;
// The publication every Session loads under. Throws PublishError.
const std::shared_ptr<const host::PublishedManager>& Publication();

// The plug-in file (this build's, or --plugin), with a Unix path turned into
// Wine's Z: drive.
std::string PluginPath();

// A new record with `bytes` and RefCount 1 from the tracking manager (null
// for empty bytes). Throws std::bad_alloc.
host::HostText Text(std::string_view bytes);

// How an exported call ended: it returned, or raised an error whose class name
// and message the host read through the error object.
struct Outcome {
  bool raised = false;
  std::string class_name;
  std::string message;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};
std::ostream& operator<<(std::ostream& out, const Outcome& outcome);

Outcome Returned();
Outcome Raised(std::string class_name, std::string message);
// The error of a failed obtain or resize.
Outcome OutOfMemory();
// The error of a refused free.
Outcome InvalidPointer();

// Runs `call` and reports how it ended; a PluginException is the raised
// error. Other exceptions pass on.
Outcome Attempt(const std::function<void()>& call);

// Success when `value` is null, or a record of the tracking manager whose
// block is live and big enough for Length + 9 bytes, with Length >= 1,
// RefCount >= 1 and the terminator in place.
::testing::AssertionResult IsValidRecord(const char* value);

// What a host observes of the plug-in's state: OutPath, OutTitle and SaveText
// fetched with Out_1, Out_2 and OutSave (their values and bytes), and Time.
struct Observed {
  std::string path, title, save;
  const char* path_record = nullptr;
  const char* title_record = nullptr;
  const char* save_record = nullptr;
  int32_t duration = 0;
};

// One loaded plug-in. The constructor loads it under Publication() (throws
// LoadError or PublishError); the destructor unloads it. Every call helper
// throws PluginException for an error the plug-in raised.
class Session {
 public:
  Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  const host::Plugin& Plugin() const noexcept { return plugin_; }
  // Unloads now; the kept records stay with the session.
  void Unload() noexcept { plugin_.Unload(); }

  // The session's extension record, ".m3u".
  char* Ext() const noexcept { return ext_.Get(); }
  // A new record that the session holds until it is destroyed.
  char* Keep(std::string_view bytes);

  void In(char* line, uint32_t strip_ext = 1, uint32_t use_ext_inf = 1) const;
  void InSave(char* path, char* title) const;
  void PlayLitsInfo(int32_t duration) const;
  void Clear() const;
  int32_t Time() const;
  // Fetches OutPath, OutTitle and SaveText into host variables, copies them
  // and lets the variables go again (fetching allocates nothing), and checks
  // each fetched record with IsValidRecord.
  Observed Observe() const;

 private:
  host::Plugin plugin_;
  host::HostText ext_;
  std::vector<host::HostText> kept_;
};

// Live blocks of the tracking manager when a test starts; at its end every
// block must have been freed exactly once: live blocks back to the start,
// no free refused (a double free is a refused free too).
class BlockBalance {
 public:
  BlockBalance() noexcept;
  // Expects the balance; `refused` is the number of refused frees the test
  // caused on purpose.
  void Expect(int64_t refused = 0) const;
  int64_t Baseline() const noexcept { return live_; }

 private:
  int64_t live_;
  int64_t refused_;
};

}  // namespace jek::stress
