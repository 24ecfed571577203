// SPDX-License-Identifier: MIT
#include "tests/reliability/state_checks.h"

#include <gtest/gtest.h>

#include "tests/reliability/model/record_audit.h"

namespace jek::reliability {

// The handles are copied without taking references, so the list leaves the RefCounts it is used to
// check unchanged. An empty field keeps its place in the list.
std::vector<HostString> StateTexts(const PluginState& state) {
  return {state.LineText,  state.OutPath, state.OutTitle, state.SaveText,
          state.WorkTitle, state.ExtText, state.SavePath, state.SaveTitle};
}

void ExpectSoundRecords(const testing::TrackingMemory& memory, const PluginState& state,
                        const std::vector<HostString>& host, int64_t live_before) {
  // The list has one entry per holder, not per record. A record held by both `OutPath` and `host`
  // is listed twice, to be matched against a RefCount of 2, yet counts as one block in the leak
  // check.
  std::vector<HostString> holders = StateTexts(state);
  holders.insert(holders.end(), host.begin(), host.end());
  EXPECT_EQ(
      model::AuditRecords(holders, [&](const void* block) { return memory.BlockSize(block); }), "");
  EXPECT_EQ(memory.LiveBlocks() - live_before,
            static_cast<int64_t>(model::DistinctRecords(holders)))
      << "a block is alive that nobody holds";
}

std::string MessageOf(const PluginError& error) { return std::string(View(error.Message())); }

void ExpectOutcome(const model::ModelRun& run, const std::optional<PluginError>& error,
                   const PluginState& state) {
  // A raised error and a missing one are both judged before the state, and neither ends the check,
  // so one failure report can show a wrong error together with a wrong state.
  if (run.convert_error) {
    if (!error) {
      ADD_FAILURE() << "no conversion error raised";
    } else {
      EXPECT_EQ(error->Kind(), ErrorKind::ConvertError);
      EXPECT_EQ(MessageOf(*error), *run.convert_error);
    }
  } else if (error) {
    ADD_FAILURE() << "raised " << ClassNameOf(error->Kind()) << ": " << MessageOf(*error);
  }
  const model::StateSnapshot actual = model::Snapshot(state);
  EXPECT_EQ(actual, run.Final()) << model::Difference(run.Final(), actual);
}

void ExpectOutOfMemory(const std::optional<PluginError>& error) {
  if (!error) {
    ADD_FAILURE() << "a failed block request was swallowed";
    // Without this return the checks below would dereference an empty optional.
    return;
  }
  EXPECT_EQ(error->Kind(), ErrorKind::OutOfMemory);
  EXPECT_EQ(MessageOf(*error), "Out of memory");
}

}  // namespace jek::reliability
