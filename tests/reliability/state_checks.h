/* SPDX-License-Identifier: MIT */
// Checks shared by the reliability tests: the records that a state and a host
// hold, and the outcome of a call against the model of the rules.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/plugin_state.h"
#include "tests/reliability/model/state_model.h"
#include "tests/support/tracking_memory.h"

namespace jek::reliability {

// The texts of the state record, in field order.
std::vector<HostString> StateTexts(const PluginState& state);

// Fails the current test unless every text of `state` and of `host` is a sound
// record of the tracking manager with a RefCount equal to its holders, and no
// block is alive beyond them and the `live_before` blocks of the test.
void ExpectSoundRecords(const testing::TrackingMemory& memory, const PluginState& state,
                        const std::vector<HostString>& host, int64_t live_before);

// Fails the current test unless the call ended as the model says: the
// conversion error with its message, or no error; and the state is the
// model's last step.
void ExpectOutcome(const model::ModelRun& run, const std::optional<PluginError>& error,
                   const PluginState& state);

// Fails the current test unless `error` is the memory error with its message.
void ExpectOutOfMemory(const std::optional<PluginError>& error);

// The bytes of an error's message.
std::string MessageOf(const PluginError& error);

}  // namespace jek::reliability
