// SPDX-License-Identifier: MIT
// Feeds arbitrary lines, extensions and flag values through the reader and the
// writer, interleaved with the small operations of the state, the way a host
// might call them: fetched texts are held for a while and released later,
// arguments come as fresh records, constants or records that are already
// shared, and now and then a block request fails.
//
// After every call the state must equal what the rules say (the model of
// tests/reliability/model), every text must be a sound record whose RefCount
// is exactly its number of holders, no block may be alive that nobody holds,
// and a text handed out must never change. At the end of each input every
// holder lets go and no block may be left.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"
#include "core/host_string.h"
#include "core/plugin_state.h"
#include "core/text_ops.h"
#include "core/text_services.h"
#include "identity/identity_texts.h"
#include "reader/line_reader.h"
#include "tests/fuzz/fuzz_check.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/fuzz/fuzz_session.h"
#include "tests/reliability/model/constant_text.h"
#include "tests/reliability/model/record_audit.h"
#include "tests/reliability/model/state_model.h"
#include "tests/support/tracking_memory.h"
#include "writer/playlist_writer.h"

namespace jek::fuzz {
namespace {

using testing::TrackingMemory;

constexpr std::size_t kSlots = 6;
constexpr int kMostCalls = 256;
// Texts that are already records are passed again only up to this length, so
// that a text appended to itself cannot grow without bound.
constexpr std::size_t kLongestReuse = 4096;

constexpr std::string_view kExtensions[] = {
    ".m3u", ".M3U", ".M3u", ".m3U", ".txt", "", "m3u", ".m3u8", "*.M3U", ".m3u ", " .m3u",
};

// Flag values: mostly 1 and 0, which mean something, and a few that do not.
constexpr uint8_t kFlagValues[16] = {1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 2, 255, 0x80, 0x81, 0x11, 0xFE};

// A text the host holds, with the bytes it had when the host got it.
struct HeldSlot {
  HostString value{};
  std::string bytes;
};

// The outcome of one call.
struct Outcome {
  bool completed = false;
  std::optional<ErrorKind> error;
  std::string message;
};

class Session {
 public:
  explicit Session(FuzzInput& input) : in_(input) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  void Run();

 private:
  // The text arguments of one call. Each holds the reference that the
  // exported function takes for the length of the call; records that only
  // the host held are given up by the host after the call.
  class Arguments {
   public:
    explicit Arguments(Session& session) : session_(session) {}
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() {
      for (HostString& s : held_) Release(&s);
      for (HostString& s : fresh_) Release(&s);
    }
    // A text argument with `bytes`, passed in the form that `form` picks.
    HostString Make(std::string_view bytes, uint8_t form);

   private:
    HostString Pick(std::string_view bytes, uint8_t form);

    Session& session_;
    std::vector<HostString> held_;
    std::vector<HostString> fresh_;
    std::vector<model::ConstantText> constants_;
  };

  void Step();
  void CallReadLine();
  void CallAppendEntry();
  void CallClearOutputs();
  void CallFetch(uint8_t which);
  void CallSetDuration();
  void CallIdentity();
  void ReleaseSlot();

  // Runs `call` with a failure planned first when one was asked for; then
  // checks that a failure that was hit came out as "Out of memory".
  template <class Call>
  Outcome Attempt(Call call);
  // Compares the state with the model's run of the call just made.
  void CheckAgainstModel(const model::ModelRun& run, const Outcome& outcome, const char* call);
  void CheckRecords();
  HeldSlot& SlotFor(uint8_t control) { return slots_[control % kSlots]; }
  std::array<HostString, 8> StateTexts() const;

  FuzzInput& in_;
  PluginState state_;
  model::StateSnapshot model_;
  model::LeadBytes lead_bytes_{};  // the code page's lead bytes, as ActiveLeadBytes holds them
  std::array<HeldSlot, kSlots> slots_;
  int64_t fail_next_call_ = 0;
};

HostString Session::Arguments::Make(std::string_view bytes, uint8_t form) {
  const HostString s = Pick(bytes, form);
  Retain(s);
  held_.push_back(s);
  return s;
}

// Recursive once at most: a reused record that grew too long is replaced by a fresh one.
// NOLINTNEXTLINE(misc-no-recursion)
HostString Session::Arguments::Pick(std::string_view bytes, uint8_t form) {
  switch (form % 4) {
    case 0: {  // a record only the host holds, given up after the call
      HostString s{};
      FromBytes(&s, bytes);
      fresh_.push_back(s);
      return s;
    }
    case 1: {  // a record the host keeps in one of its variables
      HeldSlot& slot = session_.SlotFor(session_.in_.Byte());
      FromBytes(&slot.value, bytes);
      slot.bytes = std::string(bytes);
      return slot.value;
    }
    case 2:  // a constant of the host
      constants_.emplace_back(bytes);
      return constants_.back().Value();
    default: {  // a record that is already shared with the state or the host
      const uint8_t pick = session_.in_.Byte();
      const std::array<HostString, 8> texts = session_.StateTexts();
      const HostString s = pick < 128 ? texts[pick % texts.size()] : session_.SlotFor(pick).value;
      if (LengthOf(s) > static_cast<int32_t>(kLongestReuse)) return Pick(bytes, 0);
      return s;
    }
  }
}

std::array<HostString, 8> Session::StateTexts() const {
  return {state_.LineText,  state_.OutPath, state_.OutTitle, state_.SaveText,
          state_.WorkTitle, state_.ExtText, state_.SavePath, state_.SaveTitle};
}

template <class Call>
Outcome Session::Attempt(Call call) {
  TrackingMemory& memory = TrackingMemory::Instance();
  const int64_t hit_before = memory.FailedRequests();
  memory.FailRequest(fail_next_call_);
  fail_next_call_ = 0;
  Outcome outcome;
  try {
    call();
    outcome.completed = true;
  } catch (const PluginError& e) {
    outcome.error = e.Kind();
    outcome.message = std::string(View(e.Message()));
  }
  memory.FailRequest(0);
  const bool hit = memory.FailedRequests() != hit_before;
  if (hit && !outcome.completed) {
    Require(outcome.error == ErrorKind::OutOfMemory,
            "a failed block request did not raise OutOfMemory");
    Require(outcome.message == "Out of memory", "OutOfMemory carries the wrong message");
  } else if (hit) {
    // Made good by another request (a growing append asks for the exact size
    // when a larger block is refused): CheckAgainstModel then holds the call
    // to the state of a run without a failure.
  } else {
    Require(outcome.error != ErrorKind::OutOfMemory, "OutOfMemory without a failed request");
  }
  Require(outcome.error != ErrorKind::InvalidPointer, "a free was refused");
  return outcome;
}

void Session::CheckAgainstModel(const model::ModelRun& run, const Outcome& outcome,
                                const char* call) {
  const model::StateSnapshot actual = model::Snapshot(state_);
  std::string where = std::string(call) + ": ";
  if (outcome.error == ErrorKind::OutOfMemory) {
    Require(run.MayBeLeftByMemoryFailure(actual),
            where + "state after OutOfMemory is no step of the rules: " +
                model::Difference(run.Final(), actual));
    model_ = actual;  // the host carries on from whatever the failure left
    return;
  }
  if (run.convert_error) {
    Require(outcome.error == ErrorKind::ConvertError, where + "no conversion error raised");
    Require(outcome.message == *run.convert_error, where + "conversion message '" +
                                                       outcome.message + "', expected '" +
                                                       *run.convert_error + "'");
  } else {
    Require(outcome.completed, where + "raised " + outcome.message);
  }
  Require(actual == run.Final(), where + model::Difference(run.Final(), actual));
  model_ = actual;
}

void Session::CheckRecords() {
  TrackingMemory& memory = TrackingMemory::Instance();
  std::vector<HostString> holders;
  for (HostString s : StateTexts()) holders.push_back(s);
  for (const HeldSlot& slot : slots_) holders.push_back(slot.value);
  const std::string problems =
      model::AuditRecords(holders, [&](const void* block) { return memory.BlockSize(block); });
  Require(problems.empty(), problems);
  Require(memory.LiveBlocks() == static_cast<int64_t>(model::DistinctRecords(holders)),
          "a block is alive that no holder holds");
  Require(memory.RogueFrees() == 0 && memory.BadSizes() == 0,
          "a block operation on a foreign block or a size below 1");

  for (const HeldSlot& slot : slots_) {
    Require(View(slot.value) == slot.bytes, "a text the host holds has changed");
  }
  // A block size the writer keeps must not promise more room than there is.
  const HostString save = state_.SaveText;
  if (save && state_.SaveCapacity >= LengthOf(save) + kRecordOverhead) {
    Require(memory.BlockSize(HeaderOf(save)) >= state_.SaveCapacity,
            "SaveCapacity exceeds the block of SaveText");
  }
}

void Session::CallReadLine() {
  const uint8_t control = in_.Byte();
  std::string_view line = in_.NextLine();
  if ((control & 0x80) && line.ends_with('\r')) line.remove_suffix(1);
  const std::string_view ext =
      (control & 0x0F) < std::size(kExtensions) ? kExtensions[control & 0x0F] : in_.NextLine();
  const uint8_t flags = in_.Byte();
  const uint8_t strip = kFlagValues[flags & 0x0F];
  const uint8_t use_ext_inf = kFlagValues[flags >> 4];

  Arguments args(*this);
  const HostString line_arg = args.Make(line, (control >> 4) & 3);
  const HostString ext_arg = args.Make(ext, (control >> 6) & 1 ? 2 : 0);
  const model::ModelRun run =
      model::ModelReadLine(model_, View(line_arg), View(ext_arg), strip, use_ext_inf, lead_bytes_);
  const Outcome outcome = Attempt([&] { ReadLine(state_, line_arg, ext_arg, strip, use_ext_inf); });
  CheckAgainstModel(run, outcome, "ReadLine");
  if (!outcome.completed) return;
  if (RefCountOf(line_arg) > 0) {
    Require(state_.LineText == line_arg, "ReadLine copied a record instead of sharing it");
  }
  if (run.Final().TitleCount != run.steps.front().TitleCount && run.Final().TitleWaiting) {
    Require(EndsWithSpace(View(state_.OutTitle)), "an #EXTINF: title does not end in a space");
  }
}

void Session::CallAppendEntry() {
  const uint8_t control = in_.Byte();
  std::string path(in_.NextLine());
  if (control & 0x01) path += "\r\n";
  std::string title(in_.NextLine());
  if (control & 0x02) title += ' ';
  const std::string_view ext = kExtensions[(control >> 2) % std::size(kExtensions)];

  Arguments args(*this);
  const uint8_t forms = in_.Byte();
  const HostString path_arg = args.Make(path, forms & 3);
  const HostString title_arg = args.Make(title, (forms >> 2) & 3);
  const HostString ext_arg = args.Make(ext, (forms >> 4) & 1 ? 2 : 0);
  const model::ModelRun run =
      model::ModelAppendEntry(model_, View(path_arg), View(title_arg), View(ext_arg));
  const Outcome outcome = Attempt([&] { AppendEntry(state_, path_arg, title_arg, ext_arg); });
  CheckAgainstModel(run, outcome, "AppendEntry");
}

void Session::CallClearOutputs() {
  const model::ModelRun run = model::ModelClearOutputs(model_);
  const Outcome outcome = Attempt([&] { ClearOutputs(state_); });
  Require(outcome.completed, "ClearOutputs failed");
  CheckAgainstModel(run, outcome, "ClearOutputs");
}

void Session::CallFetch(uint8_t which) {
  HeldSlot& slot = SlotFor(in_.Byte());
  const Outcome outcome = Attempt([&] {
    if (which == 0) FetchPath(state_, &slot.value);
    if (which == 1) FetchTitle(state_, &slot.value);
    if (which == 2) FetchPlaylistText(state_, &slot.value);
  });
  Require(outcome.completed, "a fetch failed");
  const HostString field = which == 0   ? state_.OutPath
                           : which == 1 ? state_.OutTitle
                                        : state_.SaveText;
  Require(slot.value == field, "a fetch did not hand out the field's own record");
  slot.bytes = std::string(View(slot.value));
  Require(model::Snapshot(state_) == model_, "a fetch changed the state");
}

void Session::CallSetDuration() {
  const auto duration = in_.Integer<int32_t>();
  Arguments args(*this);
  (void)args.Make(in_.NextLine(), in_.Byte());  // held for the call, nothing taken from it
  SetDuration(state_, duration);
  model_.Duration = duration;
  Require(model::Snapshot(state_) == model_, "SetDuration changed more than Duration");
}

void Session::CallIdentity() {
  const uint8_t control = in_.Byte();
  HeldSlot& slot = SlotFor(in_.Byte());
  const uint32_t format = control & 0x40 ? in_.Integer<uint32_t>() : 1u;
  const HostString before = slot.value;
  std::string_view expected;
  const Outcome outcome = Attempt([&] {
    switch (control % 5) {
      case 0:
        expected = PluginDescriptionText();
        StorePluginDescription(&slot.value);
        break;
      case 1:
        expected = CreditsText();
        StoreCredits(&slot.value);
        break;
      case 2:
        expected = ContactText();
        StoreContact(&slot.value);
        break;
      case 3:
        expected = (format & 0xFF) == 1 ? FormatPatternText() : std::string_view(slot.bytes);
        StoreFormatPattern(&slot.value, format);
        break;
      default:
        expected = (format & 0xFF) == 1 ? FormatDescriptionText() : std::string_view(slot.bytes);
        StoreFormatDescription(&slot.value, format);
        break;
    }
  });
  if (!outcome.completed || (control % 5 >= 3 && (format & 0xFF) != 1)) {
    Require(slot.value == before, "a failed or declined identity call touched the variable");
    return;
  }
  Require(View(slot.value) == expected, "an identity text is wrong");
  Require(RefCountOf(slot.value) == 1, "an identity text is not a fresh record");
  slot.bytes = std::string(expected);
}

void Session::ReleaseSlot() {
  HeldSlot& slot = SlotFor(in_.Byte());
  Release(&slot.value);
  slot.bytes.clear();
}

void Session::Step() {
  const uint8_t op = in_.Byte();
  switch (op % 16) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
      CallReadLine();
      break;
    case 6:
    case 7:
    case 8:
      CallAppendEntry();
      break;
    case 9:
      CallClearOutputs();
      break;
    case 10:
    case 11:
    case 12:
      CallFetch(static_cast<uint8_t>(op % 16 - 10));
      break;
    case 13:
      CallSetDuration();
      break;
    case 14:
      if (op & 0x10) {
        CallIdentity();
      } else {
        ReleaseSlot();
      }
      break;
    default:
      // The next call that asks for blocks has one of its first requests fail.
      fail_next_call_ = 1 + (in_.Byte() % 8);
      break;
  }
  CheckRecords();
}

// Lead-byte ranges of a few code pages, as the platform reads them at load:
// none (single-byte), Japanese 932, Chinese 936, Korean 949, Chinese 950.
struct CodePage {
  uint8_t first, last;
  uint8_t first2 = 0, last2 = 0;
};
constexpr CodePage kCodePages[] = {
    {0, 0}, {0x81, 0x9F, 0xE0, 0xFC}, {0x81, 0xFE}, {0x81, 0xFE}, {0x81, 0xFE},
};

void Session::Run() {
  const CodePage page = kCodePages[in_.Byte() % std::size(kCodePages)];
  ActiveLeadBytes().Clear();
  if (page.first != 0) {
    ActiveLeadBytes().AddRange(page.first, page.last);
    for (int b = page.first; b <= page.last; ++b) lead_bytes_[static_cast<std::size_t>(b)] = true;
  }
  if (page.first2 != 0) {
    ActiveLeadBytes().AddRange(page.first2, page.last2);
    for (int b = page.first2; b <= page.last2; ++b) lead_bytes_[static_cast<std::size_t>(b)] = true;
  }

  for (int calls = 0; calls < kMostCalls && !in_.Exhausted(); ++calls) Step();

  for (HeldSlot& slot : slots_) Release(&slot.value);
  ReleaseStateTexts(state_);
  Require(TrackingMemory::Instance().LiveBlocks() == 0, "blocks left after every holder let go");
  ActiveLeadBytes().Clear();
}

}  // namespace
}  // namespace jek::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  return jek::fuzz::RunSession<jek::fuzz::Session>(data, size);
}
