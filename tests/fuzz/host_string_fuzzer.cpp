// SPDX-License-Identifier: MIT
// Runs the host-string operations on a few variables that share records with
// each other in every way (a text appended to itself, a part taken from the
// variable's own text, a record held by several variables, constants), and
// compares each variable with a std::string that follows the same operations.
// Now and then a block request fails: the operation must raise "Out of
// memory" and leave its variable exactly as it was. After every operation
// every record must be sound with a RefCount equal to its holders, and at the
// end nothing may be left.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/host_string.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_session.h"
#include "tests/reliability/model/constant_text.h"
#include "tests/reliability/model/record_audit.h"
#include "tests/reliability/model/reference_text.h"
#include "tests/support/text_model.h"
#include "tests/support/tracking_memory.h"

namespace jek::fuzz {
namespace {

using testing::Concat;
using testing::TextLower;
using testing::TrackingMemory;

constexpr std::size_t kVariables = 4;
constexpr int kMostOperations = 200;
// Texts do not grow beyond this, so that doubling cannot run away.
constexpr int32_t kLongestText = 1 << 16;
// FromBytes, TextLower, Assign, AppendPartsGrowing, Concat, Release.
constexpr uint8_t kOperations = 6;
// AppendPartsGrowing: the only operation that may make a failed request good.
constexpr uint8_t kGrowingAppend = 3;

class Session {
 public:
  explicit Session(FuzzInput& input) : in_(input) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() {
    for (HostString& v : vars_) Release(&v);
  }

  void Run();

 private:
  // A text to pass: another variable's value (maybe the target's own), a
  // constant, or null.
  HostString PickValue();
  // Bytes to pass: from the input, or a slice of some variable's text.
  std::string_view PickBytes();
  void Step();
  // After an operation on variable `target`; `allowed` are the texts it may
  // hold when the operation failed.
  void Check(std::size_t target, const std::vector<std::string>* allowed);

  FuzzInput& in_;
  std::array<HostString, kVariables> vars_{};
  std::array<std::string, kVariables> model_;
  std::array<int32_t, kVariables> block_size_{};  // what AppendPartsGrowing keeps
  std::deque<model::ConstantText> constants_;
};

HostString Session::PickValue() {
  const uint8_t pick = in_.Byte();
  if (pick < 192) return vars_[pick % kVariables];
  if (pick < 250) return constants_.emplace_back(in_.NextLine()).Value();
  return {};
}

std::string_view Session::PickBytes() {
  const uint8_t pick = in_.Byte();
  if (pick < 128) return in_.NextLine();
  const std::string_view own = View(vars_[pick % kVariables]);
  const model::Span span = model::ReferenceTextCopy(own, in_.Byte(), in_.Byte());
  return own.substr(span.offset, span.length);
}

// The expected bytes of a value, read before the operation changes anything.
std::string BytesOf(HostString s) { return std::string(View(s)); }

// Runs the operation `operation` on the variable `v` with the texts it
// reads, `values` or `parts`; `size` is the block size the growing append
// keeps for `v`.
void Apply(int operation, HostString* v, int32_t& size, const std::vector<HostString>& values,
           const std::vector<std::string_view>& parts) {
  switch (operation) {
    case 0:
      FromBytes(v, parts[0]);
      break;
    case 1: {
      HostString lowered = TextLower(parts[0]);
      std::swap(*v, lowered);
      Release(&lowered);
      break;
    }
    case 2:
      Assign(v, values[0]);
      break;
    case kGrowingAppend: {
      if (parts.size() == 1) AppendPartsGrowing(v, size, {parts[0]});
      if (parts.size() == 2) AppendPartsGrowing(v, size, {parts[0], parts[1]});
      if (parts.size() == 3) AppendPartsGrowing(v, size, {parts[0], parts[1], parts[2]});
      if (parts.size() == 4) {
        AppendPartsGrowing(v, size, {parts[0], parts[1], parts[2], parts[3]});
      }
      break;
    }
    case 4:
      if (values.size() == 2) Concat(v, {values[0], values[1]});
      if (values.size() == 3) Concat(v, {values[0], values[1], values[2]});
      if (values.size() == 4) Concat(v, {values[0], values[1], values[2], values[3]});
      break;
    default:
      Release(v);
      break;
  }
}

void Session::Step() {
  const uint8_t op = in_.Byte();
  const std::size_t t = in_.Byte() % kVariables;
  HostString* v = &vars_[t];
  const HostString before = *v;
  const std::string before_bytes = model_[t];
  std::string after = model_[t];

  // Work out the operation and its expected result first; the texts that it
  // reads stay alive until it has run, so the expectations can be built here.
  std::vector<HostString> values;
  std::vector<std::string_view> parts;
  switch (op % kOperations) {
    case 0:
      parts.push_back(PickBytes());
      after = std::string(parts[0]);
      break;
    case 1:
      parts.push_back(PickBytes());
      after = model::ReferenceAsciiLower(parts[0]);
      break;
    case 2:
      values.push_back(PickValue());
      after = BytesOf(values[0]);
      break;
    case kGrowingAppend:
      for (int n = 1 + in_.Byte() % 4; n > 0; --n) parts.push_back(PickBytes());
      for (std::string_view p : parts) after += p;
      break;
    case 4:
      for (int n = 2 + in_.Byte() % 3; n > 0; --n) values.push_back(PickValue());
      after.clear();
      for (HostString s : values) after += BytesOf(s);
      break;
    default:
      after.clear();
      break;
  }
  if (static_cast<int64_t>(after.size()) > kLongestText) return;

  TrackingMemory& memory = TrackingMemory::Instance();
  const bool plan_failure = (op & 0x80) != 0;
  const int64_t hit_before = memory.FailedRequests();
  if (plan_failure) memory.FailRequest(1 + (op >> 4 & 3));
  bool raised = false;
  try {
    Apply(op % kOperations, v, block_size_[t], values, parts);
  } catch (const PluginError& e) {
    Require(e.Kind() == ErrorKind::OutOfMemory && View(e.Message()) == "Out of memory",
            "an operation raised something else than OutOfMemory");
    raised = true;
  }
  memory.FailRequest(0);
  const bool hit = memory.FailedRequests() != hit_before;
  // Only the growing append may make a failed request good (by asking for the
  // exact size when a larger block is refused); the model check below then
  // wants the text of a run without a failure.
  const bool made_good = hit && !raised && op % kOperations == kGrowingAppend;
  Require(hit == raised || made_good,
          hit ? "a failed block request was swallowed" : "OutOfMemory unasked");
  // Only the growing append keeps a block size; any other change of the
  // variable makes the size it kept unknown.
  if (op % kOperations != 3) block_size_[t] = 0;
  if (!raised) {
    model_[t] = after;
    Check(t, nullptr);
    return;
  }
  // A failed operation leaves its variable exactly as it was: the same record
  // with the same bytes.
  const std::vector<std::string> allowed = {before_bytes};
  Require(*v == before, "a failed operation replaced its variable's record");
  Check(t, &allowed);
}

void Session::Check(std::size_t target, const std::vector<std::string>* allowed) {
  TrackingMemory& memory = TrackingMemory::Instance();
  if (allowed != nullptr) {
    const std::string now(View(vars_[target]));
    bool found = false;
    for (const std::string& a : *allowed) found |= a == now;
    Require(found, "a failed operation left its variable half-made");
    model_[target] = now;
  }
  for (std::size_t i = 0; i < kVariables; ++i) {
    Require(View(vars_[i]) == model_[i], "a variable does not hold the text it should");
    Require(RefCountOf(vars_[i]) >= 0, "a variable holds a constant");
  }
  const std::vector<HostString> holders(vars_.begin(), vars_.end());
  const std::string problems =
      model::AuditRecords(holders, [&](const void* block) { return memory.BlockSize(block); });
  Require(problems.empty(), problems);
  Require(memory.LiveBlocks() == static_cast<int64_t>(model::DistinctRecords(holders)),
          "a block is alive that no variable holds");
  Require(memory.RogueFrees() == 0 && memory.BadSizes() == 0,
          "a block operation on a foreign block or a size below 1");
  for (std::size_t i = 0; i < kVariables; ++i) {
    const HostString s = vars_[i];
    if (s && block_size_[i] >= LengthOf(s) + kRecordOverhead && RefCountOf(s) == 1) {
      Require(memory.BlockSize(HeaderOf(s)) >= block_size_[i], "a kept block size is too large");
    }
  }
}

void Session::Run() {
  for (int n = 0; n < kMostOperations && !in_.Exhausted(); ++n) Step();
  for (HostString& v : vars_) Release(&v);
  Require(TrackingMemory::Instance().LiveBlocks() == 0, "blocks left after every variable let go");
}

}  // namespace
}  // namespace jek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return jek::fuzz::RunSession<jek::fuzz::Session>(data, size);
}
