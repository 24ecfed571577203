// SPDX-License-Identifier: MIT
#include "tools/plhost/command_table.h"

#include <algorithm>
#include <stdexcept>

#include "tools/plhost/adapt_command.h"
#include "tools/plhost/check_command.h"
#include "tools/plhost/commands.h"

namespace jek::plhost {
namespace {

// These adapters give runners with different parameter lists the one signature that
// CommandRow::run can hold. All but Check dereference in.plugin, so their rows must have
// loads_plugin true; a row with false gets a null pointer there. Check passes on just the path,
// which is why its row can say false.
int Info(const CommandInput& in) { return RunInfo(*in.plugin, in.plugin_path); }
int Read(const CommandInput& in) { return RunRead(*in.plugin, in.options); }
int Write(const CommandInput& in) { return RunWrite(*in.plugin, in.options); }
int Convert(const CommandInput& in) { return RunConvert(*in.plugin, in.options); }
int Adapt(const CommandInput& in) { return RunAdapt(*in.plugin, in.options); }
int Check(const CommandInput& in) { return RunCheck(in.options.check, in.plugin_path); }

// The words --progress takes and what each asks for.
struct ProgressWord {
  const char* word;
  ProgressMode mode;
};
// The one source for both the words offered and the modes stored, so a word added here is listed
// and mapped at once. The order is the one that messages and help show: "auto, always or never".
constexpr ProgressWord kProgressWords[] = {
    {"auto", ProgressMode::kAuto},
    {"always", ProgressMode::kAlways},
    {"never", ProgressMode::kNever},
};

// Copies the words, in table order, into the vector that OptionRow::words needs.
std::vector<std::string> ProgressWords() {
  std::vector<std::string> out;
  for (const ProgressWord& word : kProgressWords) out.emplace_back(word.word);
  return out;
}

// A word that matches no row leaves the mode as it was, without an error. Refusing it is the job
// of the check made before take is called, against the same words.
void TakeProgress(CommandLine& line, const std::string& value) {
  for (const ProgressWord& word : kProgressWords) {
    if (value == word.word) line.options.progress = word.mode;
  }
}

// Compares text, not a number: exactly "0" gives 0 and everything else gives 1. The 0 to 1 range
// in the option's row is what keeps other numbers out.
uint8_t Switch(const std::string& value) { return value == "0" ? 0 : 1; }

// Short forms for the command lists in the option rows below.
constexpr Command kRead = Command::kRead;
constexpr Command kWrite = Command::kWrite;
constexpr Command kConvert = Command::kConvert;
constexpr Command kAdapt = Command::kAdapt;
constexpr Command kCheck = Command::kCheck;

}  // namespace

// The rows are filled in by position, so a row that sets reads_input must spell out collects
// before it, as write does with false, true. The table is built on the first call and never
// changes, so references to its rows stay valid until the process ends.
const std::vector<CommandRow>& CommandTable() {
  static const std::vector<CommandRow> kCommands{
      {Command::kInfo,
       "info",
       "identity texts, formats and version resource of the plug-in",
       {},
       "",
       true,
       Info},
      {Command::kRead,
       "read",
       "the entries of a playlist, as a table or with --json as JSON",
       {{"PLAYLIST", FileRole::kInput}},
       "",
       true,
       Read,
       true},
      {Command::kWrite,
       "write",
       "M3U text for the entries on standard input, one a line: duration TAB title TAB path",
       {},
       " < entries",
       true,
       Write,
       false,
       true},
      {Command::kConvert,
       "convert",
       "read IN, then write its entries to OUT (OUT replaced only when complete)",
       {{"IN", FileRole::kInput}, {"OUT", FileRole::kOutput}},
       "",
       true,
       Convert,
       true},
      {Command::kAdapt,
       "adapt",
       "write OUT through the plug-in from IN, a playlist of another player (paths rewritten)",
       {{"IN", FileRole::kInput}, {"OUT", FileRole::kOutput}},
       "",
       true,
       Adapt,
       true},
      // The check publishes a counting manager of its own and loads the
      // plug-in in each check's process.
      {Command::kCheck,
       "check",
       "prove that the plug-in keeps the interface hosts rely on, one PASS or FAIL line a check",
       {},
       " [--list] [NAME...]",
       false,
       Check},
  };
  return kCommands;
}

// Designated initializers must keep the order in which OptionRow declares its members. A member
// left out keeps its default: no kind means a flag, no help means hidden, and no scope means
// kCommands, so such a row must name its commands or none takes it. The lambdas capture nothing,
// which lets them convert to the plain function pointer take.
const std::vector<OptionRow>& OptionTable() {
  using CL = CommandLine;
  using S = const std::string;
  // The std::stoi calls in the rows rely on the value having been checked as a number within low
  // and high; on other text stoi would throw an exception that is no UsageError. Since --jobs
  // starts at 1, a 0 in Options::jobs can still stand for "not given".
  static const std::vector<OptionRow> kOptions{
      {.name = "--help",
       .scope = Scope::kPlhost,
       .help = "print this help; after a command, that command's usage and options",
       .short_name = "-h",
       .take = [](CL& l, S&) { l.help = true; }},
      {.name = "--plugin",
       .kind = ValueKind::kPath,
       .word = "PATH",
       .what = "the path of the plug-in DLL",
       .scope = Scope::kEveryCommand,
       .help = "the plug-in DLL (default: JEK_PL_M3U.dll next to plhost.exe)",
       .take = [](CL& l, S& v) { l.options.plugin = v; }},
      {.name = "--strip-ext",
       .kind = ValueKind::kNumber,
       .word = "0|1",
       .high = 1,
       .commands = {kRead, kConvert, kWrite, kAdapt},
       .help = "drop a four-character extension from derived titles (default 1)",
       .take = [](CL& l, S& v) { l.options.strip_ext = Switch(v); }},
      {.name = "--use-extinf",
       .kind = ValueKind::kNumber,
       .word = "0|1",
       .high = 1,
       .commands = {kRead, kConvert},
       .help = "take titles and durations from #EXTINF: lines (default 1)",
       .take = [](CL& l, S& v) { l.options.use_ext_inf = Switch(v); }},
      {.name = "--json",
       .commands = {kRead},
       .collection_commands = {kConvert, kAdapt},
       .help = "read: print the entries as JSON; a collection: its report too",
       .take = [](CL& l, S&) { l.options.json = true; }},
      {.name = "--force",
       .commands = {kConvert, kAdapt},
       .help = "convert, adapt: replace an existing OUT even when the conversion drops or changes "
               "something",
       .take = [](CL& l, S&) { l.options.force = true; }},
      {.name = "--progress",
       .kind = ValueKind::kWord,
       .words = ProgressWords(),
       .commands = {kRead, kConvert, kWrite, kAdapt},
       .help = "read, write, convert, adapt: the progress line on a console, once the job has run "
               "for a second (auto, the default), from its start (always) or never; none when "
               "standard error is a file or a pipe",
       .take = TakeProgress},
      {.name = "--version",
       .scope = Scope::kPlhost,
       .help = "print the versions of plhost and of the plug-in",
       .take = [](CL& l, S&) { l.version = true; }},
      {.name = "--list",
       .commands = {kCheck},
       .help = "check: name the checks, one a line, with what each proves",
       .take = [](CL& l, S&) { l.options.check.list = true; }},
      {.name = "--time-limit",
       .kind = ValueKind::kNumber,
       .word = "SECONDS",
       .what = "a number of seconds from ",
       .low = 1,
       .high = 3600,
       .commands = {kCheck},
       .help = "check: seconds a check may take before it fails (default 30)",
       .take = [](CL& l, S& v) { l.options.check.time_limit_seconds = std::stoi(v); }},
      {.name = "--into",
       .kind = ValueKind::kPath,
       .word = "FOLDER",
       .what = "the folder that the OUT files go into",
       .commands = {kConvert, kAdapt},
       .help = "convert, adapt: write the OUT files of many playlists into FOLDER, which mirrors "
               "their folders (convert --into FOLDER IN...)",
       .take = [](CL& l, S& v) { l.options.into = v; }},
      {.name = "--jobs",
       .kind = ValueKind::kNumber,
       .word = "N",
       .what = "a number of worker processes from ",
       .low = 1,
       .high = 32,
       .commands = {kRead, kConvert, kAdapt},
       .help = "read, convert, adapt of a collection: how many worker processes (default: as "
               "many as cores)",
       .take = [](CL& l, S& v) { l.options.jobs = std::stoi(v); }},
      // Hidden: how each check's own process is started (check_command.h).
      {.name = "--in-process",
       .commands = {kCheck},
       .take = [](CL& l, S&) { l.options.check.in_process = true; }},
      // Hidden: how a collection's worker process is started (worker_link.h).
      {.name = "--worker",
       .kind = ValueKind::kPath,
       .what = "two handles",
       .commands = {kRead, kConvert, kAdapt},
       .take = [](CL& l, S& v) { l.options.worker = v; }},
  };
  return kOptions;
}

// The null check must come first, because comparing a string_view with a null const char* is
// undefined, and most rows have no short name. The pointer returned leads into the static table,
// so callers may keep it.
const OptionRow* FindOption(std::string_view name) {
  for (const OptionRow& row : OptionTable()) {
    if (name == row.name || (row.short_name != nullptr && name == row.short_name)) return &row;
  }
  return nullptr;
}

std::string Enumeration(const std::vector<std::string>& words, const char* last) {
  std::string out;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // With "auto", "always", "never" and " or ": nothing goes before the first, ", " before the
    // second and " or " before the third, giving "auto, always or never". A single word gets no
    // separator, and an empty list gives an empty text.
    if (i > 0) out += i + 1 == words.size() ? last : ", ";
    out += words[i];
  }
  return out;
}

// Two neighbouring bounds read as a choice: 0 and 1 give "0 or 1", while 1 and 3600 give "1 to
// 3600".
std::string OptionRow::Range() const {
  return std::to_string(low) + (high == low + 1 ? " or " : " to ") + std::to_string(high);
}

// A number's `what` is joined straight to the range, so it must end in a space: "a number of
// seconds from " gives "a number of seconds from 1 to 3600". Left empty, as for --strip-ext, it
// leaves just "0 or 1". A flag gives an empty text.
std::string OptionRow::Takes() const {
  if (kind == ValueKind::kWord) return Enumeration(words, " or ");
  return kind == ValueKind::kNumber ? what + Range() : std::string(what);
}

// For a word option the `word` member is ignored and the text is built from `words`, so help
// cannot differ from what is accepted.
std::string OptionRow::Word() const {
  if (kind != ValueKind::kWord) return word;
  std::string out;
  // The parentheses are needed: + binds tighter than ?:, so without them the first pass would add
  // "" instead of the word, and `out` would stay empty on every pass.
  for (const std::string& choice : words) out += (out.empty() ? "" : "|") + choice;
  return out;
}

// The `commands` list counts only under kCommands. Otherwise kEveryCommand gives true and kPlhost
// false, so --help and --version belong to no command here.
bool OptionRow::AppliesTo(Command command) const {
  if (scope != Scope::kCommands) return scope == Scope::kEveryCommand;
  return std::find(commands.begin(), commands.end(), command) != commands.end();
}

// Independent of AppliesTo: for --json, convert gives false there and true here, while read gives
// true there and false here. A caller has to ask both to know whether a command can take an
// option.
bool OptionRow::AppliesToCollectionOf(Command command) const {
  return std::find(collection_commands.begin(), collection_commands.end(), command) !=
         collection_commands.end();
}

const CommandRow& RowOf(Command command) {
  for (const CommandRow& row : CommandTable()) {
    if (row.command == command) return row;
  }
  // Reached when a Command value was added without its row. That is a mistake in the program, not
  // in the command line, hence a logic_error, which a handler for UsageError does not catch.
  throw std::logic_error("a command without a row");
}

}  // namespace jek::plhost
