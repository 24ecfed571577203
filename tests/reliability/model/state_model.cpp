// SPDX-License-Identifier: MIT
#include "tests/reliability/model/state_model.h"

#include <sstream>

#include "tests/reliability/model/reference_integer.h"
#include "tests/reliability/model/reference_text.h"

namespace jek::model {
namespace {

constexpr std::string_view kMarker = "#EXTINF:";
constexpr std::size_t kShownBytes = 60;

// A null string has no length to read, so it becomes the empty text, which makes null and empty
// compare equal in snapshots.
std::string Bytes(HostString s) {
  return s ? std::string(s.chars, static_cast<std::size_t>(LengthOf(s))) : std::string();
}

// Printable bytes as they are, every other byte as \xNN; long texts shortened.
std::string Escaped(const std::string& bytes) {
  std::ostringstream out;
  const std::size_t shown = bytes.size() < kShownBytes ? bytes.size() : kShownBytes;
  for (std::size_t i = 0; i < shown; ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // The backslash is escaped too, so that a literal \x41 in the text cannot be mistaken for an
    // escaped byte.
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      out << static_cast<char>(b);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out << "\\x" << kHex[b >> 4] << kHex[b & 15];
    }
  }
  if (shown < bytes.size()) out << "...(" << bytes.size() << " bytes)";
  return out.str();
}

std::string Copy(const std::string& s, int64_t index, int64_t count) {
  const Span span = ReferenceTextCopy(s, index, count);
  return s.substr(span.offset, span.length);
}

std::string FileName(const std::string& path, const LeadBytes& lead) {
  const Span span = ReferenceFileNamePart(path, lead);
  return path.substr(span.offset, span.length);
}

bool IsM3u(const std::string& ext) { return ReferenceAsciiLower(ext) == ".m3u"; }

bool EndsInSpace(const std::string& s) { return !s.empty() && s.back() == ' '; }

// The addition is done unsigned because signed overflow is undefined; 2147483647 wraps to
// -2147483648.
void CountUp(int32_t& n) { n = static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); }

// Records each state the rules pass through, and which steps can fail for
// want of memory: assignments of texts may need a block, numbers never do.
class Steps {
 public:
  // Step 0 is the state before the call. Pushing false along with it keeps `may_fail` and `steps`
  // at the same indexes, so that may_fail[i] speaks of the move from steps[i - 1] to steps[i].
  explicit Steps(const StateSnapshot& before) : state(before) {
    run.steps.push_back(before);
    run.may_fail.push_back(false);
  }
  // A text was assigned or appended to: a step that may need a block.
  void Assigned() { Done(true); }
  // Flags, counters or Duration were set, or texts emptied: no block needed.
  void Changed() { Done(false); }

  // The working copy that the model functions edit; an edit becomes visible in `run` only at the
  // next Assigned() or Changed().
  StateSnapshot state;
  ModelRun run;

 private:
  void Done(bool may_fail) {
    run.steps.push_back(state);
    run.may_fail.push_back(may_fail);
  }
};

}  // namespace

StateSnapshot Snapshot(const PluginState& state) {
  StateSnapshot s;
  s.StripExt = state.StripExt;
  s.UseExtInf = state.UseExtInf;
  s.LineText = Bytes(state.LineText);
  s.OutPath = Bytes(state.OutPath);
  s.OutTitle = Bytes(state.OutTitle);
  s.SaveText = Bytes(state.SaveText);
  s.WorkTitle = Bytes(state.WorkTitle);
  s.ExtText = Bytes(state.ExtText);
  s.SavePath = Bytes(state.SavePath);
  s.SaveTitle = Bytes(state.SaveTitle);
  s.PathCount = state.PathCount;
  s.TitleCount = state.TitleCount;
  s.SaveCount = state.SaveCount;
  s.Duration = state.Duration;
  s.TitleWaiting = state.TitleWaiting;
  return s;
}

std::string Difference(const StateSnapshot& expected, const StateSnapshot& actual) {
  std::ostringstream out;
  auto text = [&](const char* name, const std::string& e, const std::string& a) {
    if (e != a) out << name << ": expected '" << Escaped(e) << "', got '" << Escaped(a) << "'; ";
  };
  auto number = [&](const char* name, int64_t e, int64_t a) {
    if (e != a) out << name << ": expected " << e << ", got " << a << "; ";
  };
  // The number lambda takes int64_t, so the uint8_t flags print as digits and not as characters.
  number("StripExt", expected.StripExt, actual.StripExt);
  number("UseExtInf", expected.UseExtInf, actual.UseExtInf);
  text("LineText", expected.LineText, actual.LineText);
  text("OutPath", expected.OutPath, actual.OutPath);
  text("OutTitle", expected.OutTitle, actual.OutTitle);
  text("SaveText", expected.SaveText, actual.SaveText);
  text("WorkTitle", expected.WorkTitle, actual.WorkTitle);
  text("ExtText", expected.ExtText, actual.ExtText);
  text("SavePath", expected.SavePath, actual.SavePath);
  text("SaveTitle", expected.SaveTitle, actual.SaveTitle);
  number("PathCount", expected.PathCount, actual.PathCount);
  number("TitleCount", expected.TitleCount, actual.TitleCount);
  number("SaveCount", expected.SaveCount, actual.SaveCount);
  number("Duration", expected.Duration, actual.Duration);
  number("TitleWaiting", expected.TitleWaiting, actual.TitleWaiting);
  return out.str();
}

// The flags and the work, extension and save-argument texts are left out, so unequal snapshots can
// print alike; Difference names every differing field.
std::ostream& operator<<(std::ostream& os, const StateSnapshot& s) {
  return os << "{line '" << Escaped(s.LineText) << "', path '" << Escaped(s.OutPath) << "', title '"
            << Escaped(s.OutTitle) << "', save '" << Escaped(s.SaveText) << "', counts "
            << s.PathCount << "/" << s.TitleCount << "/" << s.SaveCount << ", duration "
            << s.Duration << (s.TitleWaiting ? ", title waiting}" : "}");
}

bool ModelRun::MayBeLeftByMemoryFailure(const StateSnapshot& s) const {
  // The state before a step that may need a block; and where the conversion
  // error is raised, since making its message needs one.
  for (std::size_t i = 1; i < steps.size(); ++i) {
    // A failed step leaves what the step before it left, hence steps[i - 1]. Starting at 1 skips
    // the initial state, which has no predecessor.
    if (may_fail[i] && steps[i - 1] == s) return true;
  }
  return convert_error && Final() == s;
}

ModelRun ModelReadLine(const StateSnapshot& before, std::string_view line, std::string_view ext,
                       uint8_t strip, uint8_t use_ext_inf, const LeadBytes& lead) {
  Steps steps(before);
  // `s` refers to the recorder's working state, so each edit must be followed by Assigned() or
  // Changed() before the next one that can be told apart from it.
  StateSnapshot& s = steps.state;
  s.LineText = std::string(line);
  steps.Assigned();
  s.StripExt = strip;
  s.UseExtInf = use_ext_inf;
  steps.Changed();
  s.ExtText = std::string(ext);
  steps.Assigned();
  // The arguments are stored before this check, so a line with another extension still replaces
  // LineText, both flags and ExtText.
  if (!IsM3u(s.ExtText)) return steps.run;

  const std::string& text = s.LineText;
  const auto length = static_cast<int64_t>(text.size());
  // The marker counts wherever it stands in the line, not just at the start.
  if (ReferenceTextPos(kMarker, text) > 0) {
    if (use_ext_inf != 1) return steps.run;
    const int64_t comma = ReferenceTextPos(",", text);
    // Positions are 1-based. In "#EXTINF:215,Artist - Song" the comma is at 12, so the title
    // starts at 13; the count of 14 is one more than the 13 bytes left, and Copy stops at the end.
    // Without a comma the position is 0 and the whole line becomes the title.
    s.WorkTitle = Copy(text, comma + 1, length - comma + 1);
    steps.Assigned();
    const int64_t colon = ReferenceTextPos(":", text);
    // With the colon at 8 and the comma at 12 this copies 3 bytes from position 9, "215". A
    // missing comma, or one before the first colon, makes the count negative, so the field is
    // empty and fails to parse.
    const std::string field = Copy(text, colon + 1, comma - colon - 1);
    const std::optional<int32_t> duration = ReferenceParseInteger(field);
    if (!duration) {
      // WorkTitle already holds the new title here, while OutTitle, Duration, TitleCount and
      // TitleWaiting keep their old values.
      steps.run.convert_error = ReferenceConvertMessage(field);
      return steps.run;
    }
    s.Duration = *duration;
    steps.Changed();
    // The title is made to end in a space, the same sign by which ModelAppendEntry decides to
    // write an #EXTINF line.
    s.OutTitle = EndsInSpace(s.WorkTitle) ? s.WorkTitle : s.WorkTitle + " ";
    steps.Assigned();
    CountUp(s.TitleCount);
    s.TitleWaiting = true;
    steps.Changed();
    return steps.run;
  }
  if (text.empty() || text.front() == '#') return steps.run;

  const int32_t drive = ReferenceTextPos(":\\", text);
  // A drive prefix such as "C:\" puts ":\" at 2. At 0 or 1 the line needs a backslash and a dot
  // somewhere, as in "Music\song.mp3". Beyond 2 it is no path, whatever else it contains.
  const bool is_path =
      drive <= 2 &&
      (drive == 2 || (ReferenceTextPos("\\", text) > 0 && ReferenceTextPos(".", text) > 0));
  if (is_path) {
    s.OutPath = text;
    steps.Assigned();
    CountUp(s.PathCount);
    steps.Changed();
  }
  // A path line without a waiting title, or another line while one waits,
  // takes the title derived from its own file name.
  if (is_path != s.TitleWaiting) {
    // Stripping drops the last 4 bytes without looking for a dot: "C:\Music\song.mp3" has 17
    // bytes, the first 13 remain and the name is "song". A line of 4 bytes or fewer gives an empty
    // title.
    s.OutTitle = strip == 1 ? FileName(Copy(text, 1, length - 4), lead) : FileName(text, lead);
    steps.Assigned();
    CountUp(s.TitleCount);
    steps.Changed();
    // Another line that uses up the waiting title takes its duration along.
    if (!is_path) {
      s.Duration = -1;
      steps.Changed();
    }
  }
  s.TitleWaiting = false;
  steps.Changed();
  return steps.run;
}

ModelRun ModelAppendEntry(const StateSnapshot& before, std::string_view path,
                          std::string_view title, std::string_view ext) {
  Steps steps(before);
  StateSnapshot& s = steps.state;
  s.SavePath = std::string(path);
  steps.Assigned();
  s.SaveTitle = std::string(title);
  steps.Assigned();
  s.ExtText = std::string(ext);
  steps.Assigned();
  // As in ModelReadLine, the arguments stay stored even when the extension stops the call.
  if (!IsM3u(s.ExtText)) return steps.run;

  // The header depends on the counter and not on SaveText being empty. ModelClearOutputs keeps
  // SaveCount, so text written after a clear gets no second header.
  if (s.SaveCount == 0) {
    s.SaveText += "#EXTM3U\r\n";
    steps.Assigned();
  }
  CountUp(s.SaveCount);
  steps.Changed();
  s.WorkTitle = s.SaveTitle;
  steps.Assigned();
  if (EndsInSpace(s.WorkTitle)) {
    // The whole line is one append and so one step: title "B " with duration 4 adds "#EXTINF:4,B "
    // and a line break, and no state with half of it is allowed.
    s.SaveText += "#EXTINF:" + std::to_string(s.Duration) + "," + s.WorkTitle + "\r\n";
    steps.Assigned();
  }
  // No line break is added after the path; one appears only if the path brings it.
  s.SaveText += s.SavePath;
  steps.Assigned();
  return steps.run;
}

// Counters, TitleWaiting and the work texts stay as they were. No step is marked as needing a
// block, so MayBeLeftByMemoryFailure accepts no state for this run.
ModelRun ModelClearOutputs(const StateSnapshot& before) {
  Steps steps(before);
  StateSnapshot& s = steps.state;
  s.OutPath.clear();
  steps.Changed();
  s.OutTitle.clear();
  steps.Changed();
  s.SaveText.clear();
  steps.Changed();
  s.Duration = -1;
  steps.Changed();
  return steps.run;
}

}  // namespace jek::model
