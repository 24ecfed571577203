/* SPDX-License-Identifier: MIT */
// A model of the plug-in state as plain byte strings, and of what ReadLine,
// AppendEntry and ClearOutputs do to it by the rules of reading and writing, step by step. Tests
// and fuzzers compare the real state with it: after a call that completes, the
// state must equal the model's last step; after a call that fails for want of
// memory, it must equal one of the steps before (what was assigned before the
// failing operation keeps its new value, nothing is half-made).
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/plugin_state.h"
#include "tests/reliability/model/reference_text.h"

namespace jek::model {

// The fields of PluginState, texts as bytes; equal when every field is.
struct StateSnapshot {
  uint8_t StripExt = 0;
  uint8_t UseExtInf = 0;
  std::string LineText, OutPath, OutTitle, SaveText, WorkTitle, ExtText, SavePath, SaveTitle;
  int32_t PathCount = 0, TitleCount = 0, SaveCount = 0, Duration = 0;
  bool TitleWaiting = false;  // an "#EXTINF:" title waits for its path line

  friend bool operator==(const StateSnapshot&, const StateSnapshot&) = default;
};

// The bytes and numbers of the real state (empty texts as empty strings).
StateSnapshot Snapshot(const PluginState& state);

// The fields in which two snapshots differ, with both values (bytes escaped,
// long texts shortened); empty when they are equal.
std::string Difference(const StateSnapshot& expected, const StateSnapshot& actual);

// Streams a one-line summary of a snapshot, for failure messages.
std::ostream& operator<<(std::ostream& os, const StateSnapshot& s);

// One call of the model: the state before it, then after each assignment in
// the order the rules make them. When the rules raise the conversion error,
// the steps end where it is raised and `convert_error` holds its message.
struct ModelRun {
  std::vector<StateSnapshot> steps;
  std::vector<bool> may_fail;  // per step: whether it may need a block
  std::optional<std::string> convert_error;

  // The state after the call (where the conversion error is raised, if it is).
  const StateSnapshot& Final() const { return steps.back(); }
  // Whether `s` is a state that a failure for want of memory may leave: the
  // state just before one of the steps that may need a block (a text
  // assignment), or the last step when the call raises the conversion error,
  // since making its message needs a block too.
  bool MayBeLeftByMemoryFailure(const StateSnapshot& s) const;
};

// ReadLine(line, ext, strip, use_ext_inf), with `lead` as the lead-byte set that
// derived titles are read with (none: a single-byte code page).
ModelRun ModelReadLine(const StateSnapshot& before, std::string_view line, std::string_view ext,
                       uint8_t strip, uint8_t use_ext_inf, const LeadBytes& lead = LeadBytes{});

// AppendEntry(path, title, ext).
ModelRun ModelAppendEntry(const StateSnapshot& before, std::string_view path,
                          std::string_view title, std::string_view ext);

// ClearOutputs.
ModelRun ModelClearOutputs(const StateSnapshot& before);

}  // namespace jek::model
