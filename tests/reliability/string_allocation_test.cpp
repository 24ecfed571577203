// SPDX-License-Identifier: MIT
// Every block request of the host-string operations, the identity texts and
// the conversion error failed in turn: a failed operation raises "Out of
// memory" and leaves its variable exactly as it was (same record, same bytes);
// the same operation then completes. And a free that the manager refuses
// raises "Invalid pointer operation" with the variable already updated.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/host_string.h"
#include "core/plugin_state.h"
#include "core/text_ops.h"
#include "identity/identity_texts.h"
#include "reader/line_reader.h"
#include "tests/reliability/failure_sweep.h"
#include "tests/reliability/host_texts.h"
#include "tests/reliability/state_checks.h"
#include "tests/support/text_model.h"
#include "tests/support/tracking_memory.h"

namespace jek {
namespace {

using namespace std::string_literals;
using reliability::ArgumentForm;
using reliability::FailureSweep;
using reliability::HostTexts;
using testing::Concat;
using testing::TextLower;

using Operation = std::function<void(HostString*)>;

// One operation on a variable of the host.
struct VariableCase {
  std::string label;
  // The variable's value before (a reference the variable then owns), made
  // with the help of `host`, which also holds any further texts.
  std::function<HostString(HostTexts&)> before;
  // Makes the operation's other texts and gives the operation.
  std::function<Operation(HostTexts&, HostString*)> bind;
  // The variable's bytes once the operation has completed.
  std::string after;
};

// A new reference to a fresh record, for a variable to own.
HostString Record(std::string_view bytes) {
  HostString s{};
  FromBytes(&s, bytes);
  return s;
}

// A second reference to a record the host keeps: the variable's text is shared.
HostString Shared(HostTexts& host, std::string_view bytes) {
  // The handle returned here stands for the reference that `host` keeps, so the variable needs one
  // of its own. The record then has two holders, and a later Release of the variable leaves the
  // host's text alive.
  const HostString s = host.Text(bytes);
  Retain(s);
  return s;
}

const ConstantRecord kConstant("constant");

std::vector<VariableCase> VariableCases() {
  const auto old = [](HostTexts&) { return Record("old"); };
  const auto none = [](HostTexts&) { return HostString{}; };
  // Adapts an operation that needs no further texts to the shape of `bind`, ignoring both
  // arguments.
  const auto fixed = [](const Operation& op) {
    return [op](HostTexts&, HostString*) { return op; };
  };
  return {
      {"StorePluginDescription", old, fixed([](HostString* v) { StorePluginDescription(v); }),
       std::string(PluginDescriptionText())},
      {"StoreCredits", old, fixed([](HostString* v) { StoreCredits(v); }),
       std::string(CreditsText())},
      {"StoreContact", old, fixed([](HostString* v) { StoreContact(v); }),
       std::string(ContactText())},
      {"StoreFormatPattern, format 257", old,
       fixed([](HostString* v) { StoreFormatPattern(v, 257); }), std::string(FormatPatternText())},
      {"StoreFormatDescription, format 1", old,
       fixed([](HostString* v) { StoreFormatDescription(v, 1); }),
       std::string(FormatDescriptionText())},
      {"Assign of a constant", old, fixed([](HostString* v) { Assign(v, kConstant.Value()); }),
       "constant"},
      {"Allocate", none, fixed([](HostString* v) {
         *v = Allocate(5);
         // The bytes are written only after Allocate has returned. If its request fails, the
         // assignment to `*v` never happens and the variable stays empty.
         std::memcpy(v->chars, "fresh", 5);
       }),
       "fresh"},
      {"FromBytes", old, fixed([](HostString* v) { FromBytes(v, "new\0bytes"s); }), "new\0bytes"s},
      {"FromBytes of the variable's own bytes", old,
       fixed([](HostString* v) { FromBytes(v, View(*v).substr(1)); }), "ld"},
      {"TextLower", old, fixed([](HostString* v) {
         // The new text is made in a local first, so a failed request leaves `*v` untouched. After
         // the swap the local holds the old record, and releasing it gives up the variable's
         // former reference.
         HostString lowered = TextLower("MiXeD.M3U");
         std::swap(*v, lowered);
         Release(&lowered);
       }),
       "mixed.m3u"},
      {"AppendPartsGrowing", old, fixed([](HostString* v) {
         // The size is local to the call, so the repeat after a failed request starts again from 0
         // and not from a value left by the failed attempt.
         int32_t block_size = 0;
         AppendPartsGrowing(v, block_size, {"-", "grown"});
       }),
       "old-grown"},
      {"Concat of two records", old,
       [](HostTexts& host, HostString*) -> Operation {
         // Operands are made while binding, outside the sweep's run, so the requests failed are
         // those of Concat and not of its setup. The lambda captures plain handles without
         // references; `host` keeps the records alive until the attempt's block ends.
         const HostString a = host.Text("ab"), b = host.Text("cd");
         return [a, b](HostString* v) { Concat(v, {a, b}); };
       },
       "abcd"},
      {"Concat onto the variable's own text", old,
       [](HostTexts& host, HostString*) -> Operation {
         // The destination is also the first operand here, so its old text must stay readable
         // until it has been joined: "old" and "+b" give "old+b".
         const HostString b = host.Text("+b");
         return [b](HostString* v) { Concat(v, {*v, b}); };
       },
       "old+b"},
      {"Concat onto a shared text", [](HostTexts& host) { return Shared(host, "shared"); },
       [](HostTexts& host, HostString*) -> Operation {
         const HostString b = host.Text("+b");
         return [b](HostString* v) { Concat(v, {*v, b}); };
       },
       "shared+b"},
      {"Concat with the variable's text twice", old,
       [](HostTexts& host, HostString*) -> Operation {
         // The destination is read twice. Were the second `*v` read after the variable had
         // changed, the result would differ from "old|old".
         const HostString b = host.Text("|");
         return [b](HostString* v) { Concat(v, {*v, b, *v}); };
       },
       "old|old"},
      {"Concat of a record and a constant", old,
       [](HostTexts& host, HostString*) -> Operation {
         const HostString a = host.Text("a ");
         return [a](HostString* v) { Concat(v, {a, kConstant.Value()}); };
       },
       "a constant"},
  };
}

class StringAllocationTest : public ::testing::Test {
 protected:
  // The baseline is taken anew for each test, so blocks alive before it are not reported as leaks.
  void SetUp() override { live_before_ = memory().LiveBlocks(); }
  testing::TrackingMemory& memory() { return scope_.memory(); }
  void ExpectNothingLeft() {
    EXPECT_EQ(memory().LiveBlocks(), live_before_) << "blocks left after everyone let go";
    EXPECT_EQ(memory().RogueFrees(), 0);
  }

  testing::TrackingScope scope_;
  int64_t live_before_ = 0;
  PluginState no_state_;  // the audits look at a state; these operations use none
};

// Every pass builds the host, the variable and the operands again, so an attempt never starts from
// what a failed one left behind. The audit runs right after the attempt, before the retry could
// hide a lost block or a wrong count.
TEST_F(StringAllocationTest, EveryRequestFailedInTurnLeavesTheVariableAsItWas) {
  for (const VariableCase& c : VariableCases()) {
    FailureSweep sweep(memory());
    while (sweep.Due()) {
      SCOPED_TRACE(sweep.NextAttemptTrace(c.label));
      {
        // `host` lives in this inner block so that it has given up its texts before
        // ExpectNothingLeft counts the blocks.
        HostTexts host(ArgumentForm::Records);
        HostString v = c.before(host);
        const Operation op = c.bind(host, &v);
        // This copy takes no reference; it only remembers which record the variable held. The
        // bytes are copied separately, because a record changed in place would still compare as
        // the same record.
        const HostString old = v;
        const std::string old_bytes(View(v));

        const reliability::Attempt attempt = sweep.Run([&] { op(&v); });
        std::vector<HostString> holders = host.Holdings();
        // An empty variable or one that holds a constant has no counted record to audit. For the
        // shared text, a failed Concat leaves the record listed twice, once by the host and once
        // here, matching a RefCount of 2; after success the host's entry alone remains for it.
        if (RefCountOf(v) > 0) holders.push_back(v);
        reliability::ExpectSoundRecords(memory(), no_state_, holders, live_before_);
        // A request may fail without failing the operation. Such a recovered attempt takes the
        // other branch, where it must have raised nothing and already have produced the final
        // bytes.
        if (attempt.failure_hit && !attempt.Recovered()) {
          reliability::ExpectOutOfMemory(attempt.error);
          EXPECT_EQ(v, old) << "the variable no longer holds its old record";
          EXPECT_EQ(View(v), old_bytes) << "the old record has changed";
          // The repeat uses the same variable and operands, outside the sweep's run, which shows
          // that the failure left them usable. Both branches then meet at the same check of the
          // final bytes.
          op(&v);
        } else {
          EXPECT_FALSE(attempt.error);
        }
        EXPECT_EQ(View(v), c.after);
        Release(&v);
      }
      ExpectNothingLeft();
    }
    EXPECT_TRUE(sweep.Complete());
    // Without this check, a case that made no request would pass without having tested a single
    // failure.
    EXPECT_GT(sweep.RequestsFailed(), 0) << c.label << " asked for no block";
    std::cout << "[  sweep   ] " << c.label << ": " << sweep.RequestsFailed()
              << " request(s) failed in turn\n";
  }
}

TEST_F(StringAllocationTest, ConversionErrorBecomesOutOfMemoryWhenItsMessageCannotBeMade) {
  FailureSweep sweep(memory());
  while (sweep.Due()) {
    // The attempt holds the error and is local to the loop body, so any message record is given up
    // before the final count of blocks.
    const reliability::Attempt attempt = sweep.Run([] { (void)ParseInteger(" 7x"); });
    if (attempt.failure_hit) {
      reliability::ExpectOutOfMemory(attempt.error);
    } else {
      // An assertion that stops the test is needed here, since the next lines dereference the
      // error.
      ASSERT_TRUE(attempt.error);
      EXPECT_EQ(attempt.error->Kind(), ErrorKind::ConvertError);
      EXPECT_EQ(reliability::MessageOf(*attempt.error), "' 7x' is not a valid integer value");
    }
  }
  EXPECT_EQ(sweep.RequestsFailed(), 1) << "the message is one record";

  // Requests are compared rather than live blocks, because a temporary block obtained and freed
  // again would leave the live count unchanged.
  const int64_t requests = memory().Requests();
  EXPECT_EQ(ParseInteger(" -215"), -215);
  EXPECT_EQ(memory().Requests(), requests) << "a valid text asks for no block";
  ExpectNothingLeft();
}

// A free that the manager refuses: the operation that gave up the last
// reference raises InvalidPointer after it has updated its variable.
struct RefusedFreeCase {
  std::string label;
  // Sets up `state` and `v` so that `op` gives up the last reference to the
  // records it returns (they stay the manager's once their free is refused).
  std::function<std::vector<void*>(PluginState&, HostString& v)> prepare;
  std::function<void(PluginState&, HostString& v)> op;
  // What must hold afterwards.
  std::function<void(const PluginState&, HostString v)> check;
};

// Collects the addresses of the record headers, which are what the manager knows as blocks, rather
// than those of the characters. This must happen before the operation, which drops the handles
// they are derived from.
std::vector<void*> BlocksOf(std::initializer_list<HostString> records) {
  std::vector<void*> blocks;
  for (HostString s : records) blocks.push_back(HeaderOf(s));
  return blocks;
}

std::vector<RefusedFreeCase> RefusedFreeCases() {
  const auto lone = [](PluginState&, HostString& v) {
    v = Record("lone");
    return BlocksOf({v});
  };
  // Only the block of `OutPath` is returned, since ClearOutputs stops at its refused free. The
  // other two texts keep their holders and are freed by the test's cleanup; the nonzero Duration
  // shows whether the reset went on.
  const auto lone_fields = [](PluginState& state, HostString&) {
    FromBytes(&state.OutPath, "C:\\a.mp3");
    FromBytes(&state.OutTitle, "a");
    FromBytes(&state.SaveText, "text");
    state.Duration = 5;
    return BlocksOf({state.OutPath});
  };
  // ReleaseStateTexts goes on after a refusal, so all three frees are refused and all three blocks
  // must be handed back.
  const auto all_lone_fields = [lone_fields](PluginState& state, HostString& v) {
    lone_fields(state, v);
    return BlocksOf({state.OutPath, state.OutTitle, state.SaveText});
  };
  return {
      {"Release", lone, [](PluginState&, HostString& v) { Release(&v); },
       [](const PluginState&, HostString v) { EXPECT_FALSE(v) << "emptied before the free"; }},
      {"Assign", lone, [](PluginState&, HostString& v) { Assign(&v, kConstant.Value()); },
       [](const PluginState&, HostString v) { EXPECT_EQ(View(v), "constant"); }},
      {"FromBytes", lone, [](PluginState&, HostString& v) { FromBytes(&v, "new"); },
       [](const PluginState&, HostString v) { EXPECT_EQ(View(v), "new"); }},
      {"Concat into a new record", lone,
       [](PluginState&, HostString& v) {
         // With two constants as operands, the old text of `v` is the only counted record given
         // up, so the refused free can only be its own.
         Concat(&v, {kConstant.Value(), kConstant.Value()});
       },
       [](const PluginState&, HostString v) { EXPECT_EQ(View(v), "constantconstant"); }},
      {"StorePluginDescription into a variable", lone,
       [](PluginState&, HostString& v) { StorePluginDescription(&v); },
       [](const PluginState&, HostString v) { EXPECT_EQ(View(v), PluginDescriptionText()); }},
      {"FetchPath into a variable", lone,
       [](PluginState& state, HostString& v) { FetchPath(state, &v); },
       [](const PluginState&, HostString v) { EXPECT_FALSE(v) << "released, not yet given"; }},
      {"ClearOutputs", lone_fields, [](PluginState& state, HostString&) { ClearOutputs(state); },
       [](const PluginState& state, HostString) {
         // The field must already be empty when the error arrives; otherwise the cleanup would
         // release a record whose block the test has freed by hand.
         EXPECT_FALSE(state.OutPath);
         EXPECT_EQ(View(state.OutTitle), "a") << "nothing after the refused free runs";
         EXPECT_EQ(View(state.SaveText), "text");
         EXPECT_EQ(state.Duration, 5);
       }},
      {"ReadLine replacing the only holder of LineText",
       [](PluginState& state, HostString& v) {
         FromBytes(&state.LineText, "old line");
         v = Record("C:\\new.mp3");
         return BlocksOf({state.LineText});
       },
       [](PluginState& state, HostString& v) { ReadLine(state, v, HostString{}, 1, 1); },
       [](const PluginState& state, HostString v) {
         // The field and `v` now share one record, and the cleanup releases each holder's
         // reference.
         EXPECT_EQ(state.LineText, v) << "the new line is stored before the old one is freed";
         EXPECT_FALSE(state.OutPath) << "nothing after the refused free runs";
       }},
      {"ReleaseStateTexts", all_lone_fields,
       [](PluginState& state, HostString&) { ReleaseStateTexts(state); },
       [](const PluginState& state, HostString) {
         EXPECT_FALSE(state.OutPath);
         EXPECT_FALSE(state.OutTitle) << "every text is given up despite the first refusal";
         EXPECT_FALSE(state.SaveText);
       }},
  };
}

TEST_F(StringAllocationTest, RefusedFreeRaisesInvalidPointer) {
  for (const RefusedFreeCase& c : RefusedFreeCases()) {
    SCOPED_TRACE(c.label);
    PluginState state;
    HostString v{};
    // Setup runs before refusal is switched on, so only frees made by the operation itself are
    // refused.
    const std::vector<void*> refused = c.prepare(state, v);
    memory().RefuseFrees(true);
    std::optional<PluginError> error;
    try {
      c.op(state, v);
    } catch (const PluginError& e) {
      // The copy keeps the error usable after the handler ends.
      error.emplace(e);
    }
    // Frees are allowed again before the first assertion that can leave the test, so an early exit
    // does not leave the manager refusing.
    memory().RefuseFrees(false);
    ASSERT_TRUE(error) << "the refused free went unnoticed";
    EXPECT_EQ(error->Kind(), ErrorKind::InvalidPointer);
    EXPECT_EQ(reliability::MessageOf(*error), "Invalid pointer operation");
    c.check(state, v);

    // The refused blocks are still the manager's: hand them back.
    for (void* block : refused) {
      EXPECT_TRUE(memory().Owns(block)) << "a refused block was freed after all";
      // No variable refers to these blocks any more, so nothing else would free them and they
      // would count as left over below.
      FreeBlock(block);
    }
    Release(&v);
    ReleaseStateTexts(state);
    // `error` is still in scope here, so this also requires that its message keeps no block of the
    // manager alive.
    ExpectNothingLeft();
  }
}

}  // namespace
}  // namespace jek
