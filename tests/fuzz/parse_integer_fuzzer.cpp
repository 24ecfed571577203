// SPDX-License-Identifier: MIT
// Checks ParseInteger and TryParseInteger against the reference reading of the
// integer syntax (tests/reliability/model/reference_integer.h): the same texts
// accepted, the same values, and for every other text the conversion error
// with the message "'<text>' is not a valid integer value" byte for byte. The
// message is a record of the manager that the error gives up again; when its
// block cannot be had, the error is OutOfMemory instead.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "core/host_string.h"
#include "core/text_ops.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/reliability/model/reference_integer.h"
#include "tests/support/tracking_memory.h"

namespace jek::fuzz {
namespace {

using testing::TrackingMemory;

// What ParseInteger did: a value, or an error with its message.
struct Parsed {
  std::optional<int32_t> value;
  std::optional<ErrorKind> error;
  std::string message;
  int32_t message_ref_count = 0;
};

Parsed Parse(std::string_view text) {
  Parsed parsed;
  try {
    parsed.value = ParseInteger(text);
  } catch (const PluginError& e) {
    parsed.error = e.Kind();
    parsed.message = std::string(View(e.Message()));
    parsed.message_ref_count = RefCountOf(e.Message());
  }
  return parsed;
}

void Check(std::string_view text) {
  TrackingMemory& memory = TrackingMemory::Instance();
  const std::optional<int32_t> expected = model::ReferenceParseInteger(text);

  int32_t tried = 0;
  const bool accepted = TryParseInteger(text, tried);
  Require(accepted == expected.has_value(), "TryParseInteger disagrees on validity");
  if (accepted) Require(tried == *expected, "TryParseInteger gives another value");

  const Parsed parsed = Parse(text);
  if (expected) {
    Require(parsed.value == expected, "ParseInteger gives another value or raised");
    Require(ParseInteger(IntegerText(*expected).View()) == *expected,
            "the decimal text of a value does not read back");
  } else {
    Require(parsed.error == ErrorKind::ConvertError, "ParseInteger accepted an invalid text");
    Require(parsed.message == model::ReferenceConvertMessage(text), "wrong conversion message");
    Require(parsed.message_ref_count == 1, "the message is not a record of its own");
  }
  Require(memory.LiveBlocks() == 0, "the conversion error left its message behind");

  // The same call with its one block request failing.
  const int64_t hit_before = memory.FailedRequests();
  memory.FailRequest(1);
  const Parsed starved = Parse(text);
  memory.FailRequest(0);
  const bool hit = memory.FailedRequests() != hit_before;
  if (expected) {
    Require(!hit && starved.value == expected, "a valid text asked for a block");
  } else {
    Require(hit && starved.error == ErrorKind::OutOfMemory && starved.message == "Out of memory",
            "a message that could not be made did not raise OutOfMemory");
  }
  Require(memory.LiveBlocks() == 0 && memory.RogueFrees() == 0 && memory.BadSizes() == 0,
          "blocks left or misused");
}

}  // namespace
}  // namespace jek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const jek::testing::TrackingScope routed;
  jek::fuzz::Check(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
