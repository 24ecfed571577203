// SPDX-License-Identifier: MIT
#include "tools/plhost/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "checker/run_checks.h"
#include "tools/plhost/command_table.h"

namespace jek::plhost {
namespace {

constexpr const char* kExitStatuses =
    "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done\n";
constexpr const char* kCheckExitStatuses =
    "exit status: 0 every check passed, 1 a check failed, 2 the DLL cannot be loaded or a name is "
    "no check\n";
// After it every word is an operand.
constexpr std::string_view kOperandMark = "--";
constexpr const char* kVersionAlone = "--version is given alone or with --plugin, not with ";

// How `row`'s command is called: "plhost [options] read PLAYLIST".
std::string UsageLine(const CommandRow& row) {
  std::string out = std::string("plhost [options] ") + row.name;
  for (const FileOperand& file : row.files) out += std::string(" ") + file.name;
  return out + row.usage_tail;
}

// How `row`'s command is called over a collection (collection_command.h).
std::string CollectionUsageLine(const CommandRow& row) {
  return std::string("plhost [options] ") + row.name +
         (row.command == Command::kRead ? " PLAYLIST... (several, or a folder of them)"
                                        : " --into FOLDER IN... (playlists, or folders of them)");
}

// One usage line a command.
std::string Synopsis() {
  std::string out;
  for (const CommandRow& row : CommandTable()) {
    out += std::string(out.empty() ? "usage: " : "       ") + UsageLine(row) + "\n";
  }
  // Many playlists in one run.
  for (const CommandRow& row : CommandTable()) {
    if (row.collects) out += "       " + CollectionUsageLine(row) + "\n";
  }
  return out;
}

// "a, b and c": the `count` words that word(i) gives, as a sentence names
// them, `last` before the last ("a, b or c").
template <class Word>
std::string Enumeration(std::size_t count, Word&& word, const char* last = " and ") {
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += i + 1 == count ? last : ", ";
    out += word(i);
  }
  return out;
}

// The words --progress takes and what each asks for.
struct ProgressWord {
  const char* word;
  ProgressMode mode;
};
constexpr ProgressWord kProgressWords[] = {
    {"auto", ProgressMode::kAuto},
    {"always", ProgressMode::kAlways},
    {"never", ProgressMode::kNever},
};

std::vector<std::string> ProgressChoices() {
  std::vector<std::string> out;
  for (const ProgressWord& word : kProgressWords) out.emplace_back(word.word);
  return out;
}

// The mode of `word`, one of kProgressWords (the parser took no other).
ProgressMode ProgressModeOf(const std::string& word) {
  for (const ProgressWord& progress : kProgressWords) {
    if (word == progress.word) return progress.mode;
  }
  throw std::logic_error("a --progress word without a row of kProgressWords");
}

// A value option: what it takes, as its refusals say ("--strip-ext takes 0
// or 1"): a whole number from `low` to `high`, one of the words `choices`,
// or, with neither, a path. The parser checks a number (WholeNumber) and a
// word (OneOfChoices); a value that is missing, empty or given twice is
// refused before the parser sees it, by RequireOneValueEach.
struct ValueOption {
  const char* option;
  const char* word = "";  // what the usage shows after it: "0|1"; choices show themselves
  const char* what = "";  // before the range ("a number of seconds from "), or the path's kind
  int low = 0;
  int high = 0;
  std::vector<std::string> choices{};

  bool IsPath() const { return high == 0 && choices.empty(); }
  std::string Range() const {
    return std::to_string(low) + (high == low + 1 ? " or " : " to ") + std::to_string(high);
  }
  // "0 or 1", "auto, always or never".
  std::string Takes() const {
    if (!choices.empty()) {
      return Enumeration(
          choices.size(), [&](std::size_t i) { return choices[i]; }, " or ");
    }
    return IsPath() ? std::string(what) : what + Range();
  }
  // "0|1", "auto|always|never".
  std::string Word() const {
    if (choices.empty()) return word;
    std::string out;
    for (const std::string& choice : choices) out += (out.empty() ? "" : "|") + choice;
    return out;
  }
  const char* Empty() const { return IsPath() ? "an empty path" : "an empty value"; }
};

const std::vector<ValueOption>& ValueOptions() {
  static const std::vector<ValueOption> kOptions{
      {"--plugin", "PATH", "the path of the plug-in DLL"},
      {"--strip-ext", "0|1", "", 0, 1},
      {"--use-extinf", "0|1", "", 0, 1},
      {"--time-limit", "SECONDS", "a number of seconds from ", 1, 3600},
      {.option = "--progress", .choices = ProgressChoices()},
      {"--into", "FOLDER", "the folder that the OUT files go into"},
      {"--jobs", "N", "a number of worker processes from ", 1, 32},
  };
  return kOptions;
}

const ValueOption& ValueOptionOf(std::string_view option) {
  for (const ValueOption& value : ValueOptions()) {
    if (option == value.option) return value;
  }
  throw std::logic_error("an option without a row of ValueOptions");
}

// "--strip-ext takes 0 or 1, not '01'".
[[noreturn]] void RefuseValue(const ValueOption& option, const std::string& value) {
  throw UsageError(std::string(option.option) + " takes " + option.Takes() + ", not " +
                   (value.empty() ? std::string(option.Empty()) : "'" + value + "'"));
}

// Whether `word` is the argument after a value option that CLI11 takes for
// an option rather than a value: "--json", "-x", but not "-" nor "-5" (a
// number, which the option's check refuses in its own words).
bool IsOptionWord(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return word.find_first_not_of("0123456789", 1) != std::string_view::npos;
}

// Throws UsageError for a value option given more than once, with nothing
// after it, or with an empty value ("--strip-ext=", "--plugin ''"), which
// CLI11 would take the next argument for or pass on as "no value". Words
// after "--" are operands.
void RequireOneValueEach(const std::vector<std::string>& args) {
  std::vector<int> given(ValueOptions().size(), 0);
  for (std::size_t i = 0; i < args.size() && args[i] != kOperandMark; ++i) {
    for (std::size_t o = 0; o < ValueOptions().size(); ++o) {
      const ValueOption& option = ValueOptions()[o];
      const std::string_view name = option.option;
      const std::string_view word = args[i];
      std::optional<std::string> value;
      if (word == name) {
        if (i + 1 == args.size() || IsOptionWord(args[i + 1])) {
          throw UsageError(std::string(name) + " takes " + option.Takes() +
                           ", and none follows it");
        }
        value = args[++i];
      } else if (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=') {
        value = std::string(word.substr(name.size() + 1));
      } else {
        continue;
      }
      if (value->empty()) RefuseValue(option, *value);
      if (++given[o] > 1) {
        throw UsageError(std::string(name) + " is given more than once; it takes one value");
      }
      break;
    }
  }
}

// Throws UsageError for a flag of `app` given a value ("--json=0",
// "--force=", "--help=x"), which CLI11 would take to turn it off, ignore or
// refuse in its own words. Words after "--" are operands.
void RequireFlagsWithoutValue(const CLI::App& app, const std::vector<std::string>& args) {
  for (std::size_t i = 0; i < args.size() && args[i] != kOperandMark; ++i) {
    const std::string_view word = args[i];
    const std::size_t equals = word.find('=');
    if (!word.starts_with("--") || equals == std::string_view::npos) continue;
    const std::string name(word.substr(0, equals));
    const CLI::Option* option = app.get_option_no_throw(name);
    if (option == nullptr || option->get_expected_max() != 0) continue;
    const std::string_view value = word.substr(equals + 1);
    throw UsageError(
        name + " takes no value, not " +
        (value.empty() ? std::string("an empty value") : "'" + std::string(value) + "'"));
  }
}

// The check of a number option (a row of ValueOptions), which refuses in
// plhost's words (UsageError, which CLI11 lets through) any value but a
// number of the option's range written as plhost writes it: no sign, no
// leading zero.
CLI::Validator WholeNumber(const char* name) {
  const ValueOption& option = ValueOptionOf(name);
  return {[&option](const std::string& value) -> std::string {
            const bool digits = !value.empty() && value.size() <= 9 &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::to_string(std::stoi(value)) != value ||
                std::stoi(value) < option.low || std::stoi(value) > option.high) {
              RefuseValue(option, value);
            }
            return {};
          },
          option.Range()};
}

// The check of a word option (a row of ValueOptions with choices), which
// refuses in plhost's words any value but one of its words, as written.
CLI::Validator OneOfChoices(const char* name) {
  const ValueOption& option = ValueOptionOf(name);
  return {[&option](const std::string& value) -> std::string {
            if (std::find(option.choices.begin(), option.choices.end(), value) ==
                option.choices.end()) {
              RefuseValue(option, value);
            }
            return {};
          },
          option.Word()};
}

// The parser, filling `options` and `files` (one slot a file operand of each
// command) when it parses.
struct Parser {
  CLI::App app{"plhost: a reference host that loads the playlist plug-in and calls it", "plhost"};
  int strip_ext = 1;
  int use_ext_inf = 1;
  std::string progress;  // empty: not given
  bool version = false;
  std::vector<std::vector<std::string>> files;

  explicit Parser(Options& options) {
    app.footer(Synopsis() + kExitStatuses);
    // At most one command; none only with --version (checked after parsing).
    app.require_subcommand(0, 1);
    // Under Windows CLI11 would take "/name" for an option; here it is a
    // root-relative file name (Wine maps Unix paths that way).
    app.allow_windows_style_options(false);
    app.add_option("--plugin", options.plugin,
                   "the plug-in DLL (default: JEK_PL_M3U.dll next to plhost.exe)");
    app.add_option("--strip-ext", strip_ext,
                   "drop a four-character extension from derived titles (default 1)")
        ->check(WholeNumber("--strip-ext"));
    app.add_option("--use-extinf", use_ext_inf,
                   "take titles and durations from #EXTINF: lines (default 1)")
        ->check(WholeNumber("--use-extinf"));
    app.add_flag("--json", options.json,
                 "read: print the entries as JSON; a collection: its report too");
    app.add_flag("--force", options.force,
                 "convert, adapt: replace an existing OUT even when the conversion drops or "
                 "changes something");
    app.add_option("--progress", progress,
                   "read, write, convert, adapt: the progress line on a console, once the job "
                   "has run for a second (auto, the default), from its start (always) or never; "
                   "none when standard error is a file or a pipe")
        ->check(OneOfChoices("--progress"));
    app.add_flag("--version", version, "print the versions of plhost and of the plug-in");
    app.add_flag("--list", options.check.list,
                 "check: name the checks, one a line, with what each proves");
    app.add_option("--time-limit", options.check.time_limit_seconds,
                   "check: seconds a check may take before it fails (default 30)")
        ->check(WholeNumber("--time-limit"));
    app.add_option("--into", options.into,
                   "convert, adapt: write the OUT files of many playlists into FOLDER, which "
                   "mirrors their folders (convert --into FOLDER IN...)");
    app.add_option("--jobs", options.jobs,
                   "read, convert, adapt of a collection: how many worker processes (default: "
                   "as many as cores)")
        ->check(WholeNumber("--jobs"));
    // Hidden: how each check's own process is started.
    app.add_flag("--in-process", options.check.in_process)->group("");
    // Hidden: how a collection's worker process is started.
    app.add_option("--worker", options.worker)->group("");
    files.resize(CommandTable().size());
    for (std::size_t i = 0; i < CommandTable().size(); ++i) {
      const CommandRow& row = CommandTable()[i];
      CLI::App* sub = app.add_subcommand(row.name, row.description);
      // Options given after the command are the top level's.
      sub->fallthrough();
      if (row.collects) {
        // As many as given: their number is checked after parsing, with
        // --into (CheckFileCount).
        sub->add_option("FILES", files[i]);
      } else {
        files[i].resize(row.files.size());
        for (std::size_t f = 0; f < row.files.size(); ++f) {
          sub->add_option(row.files[f].name, files[i][f])->required();
        }
      }
      if (row.command == Command::kCheck) {
        sub->add_option("NAME", options.check.names, "run only these checks (--list names them)");
      }
    }
  }
};

uint8_t Flag(int value) { return value == 0 ? 0 : 1; }

// The options that only some commands take, in the order a command's help
// names them, and those commands (in the order messages name them); an
// option given to any other command is an error.
struct OptionScope {
  const char* option;
  std::vector<Command> commands;
  bool shown = true;  // false: no help names it
};

const std::vector<OptionScope>& OptionScopes() {
  static const std::vector<OptionScope> kScopes{
      {"--strip-ext", {Command::kRead, Command::kConvert, Command::kWrite, Command::kAdapt}},
      {"--use-extinf", {Command::kRead, Command::kConvert}},
      {"--json", {Command::kRead}},
      {"--force", {Command::kConvert, Command::kAdapt}},
      {"--progress", {Command::kRead, Command::kConvert, Command::kWrite, Command::kAdapt}},
      {"--list", {Command::kCheck}},
      {"--time-limit", {Command::kCheck}},
      {"--into", {Command::kConvert, Command::kAdapt}},
      {"--jobs", {Command::kRead, Command::kConvert, Command::kAdapt}},
      {"--in-process", {Command::kCheck}, false},
      {"--worker", {Command::kRead, Command::kConvert, Command::kAdapt}, false},
  };
  return kScopes;
}

// "read, convert and adapt": the commands of `scope`.
std::string CommandsOf(const OptionScope& scope) {
  return Enumeration(scope.commands.size(),
                     [&](std::size_t i) { return RowOf(scope.commands[i]).name; });
}

void CheckOptionScopes(const CLI::App& app, Command command) {
  for (const OptionScope& scope : OptionScopes()) {
    if (app.count(scope.option) == 0) continue;
    // A collection's report is JSON with --json, for every command.
    if (std::string_view(scope.option) == "--json" && app.count("--into") > 0) continue;
    if (std::find(scope.commands.begin(), scope.commands.end(), command) != scope.commands.end()) {
      continue;
    }
    throw UsageError(std::string(scope.option) + " does not apply to " + RowOf(command).name +
                     "; it is an option of " + CommandsOf(scope));
  }
}

// The row of the command that `app` parsed; none when no command was given.
const CommandRow* GivenCommand(const CLI::App& app) {
  for (const CommandRow& row : CommandTable()) {
    if (app.got_subcommand(row.name)) return &row;
  }
  return nullptr;
}

// What `plhost COMMAND --help` prints: what the command does, its usage
// line, the options it takes and the exit statuses.
std::string CommandHelp(const CommandRow& row) {
  const ValueOption& plugin = ValueOptionOf("--plugin");
  std::string options = std::string(plugin.option) + " " + plugin.word;
  for (const OptionScope& scope : OptionScopes()) {
    if (!scope.shown || std::find(scope.commands.begin(), scope.commands.end(), row.command) ==
                            scope.commands.end()) {
      continue;
    }
    options += std::string(", ") + scope.option;
    for (const ValueOption& value : ValueOptions()) {
      if (std::string_view(value.option) == scope.option) options += " " + value.Word();
    }
  }
  const std::string collection = row.collects ? "\n       " + CollectionUsageLine(row) : "";
  return std::string("plhost ") + row.name + ": " + row.description + "\nusage: " + UsageLine(row) +
         collection + "\noptions: " + options + " (plhost --help says what each does)\n" +
         (row.command == Command::kCheck ? kCheckExitStatuses : kExitStatuses);
}

// "convert needs IN and OUT": the refusal of a command whose files are not
// all given.
std::string MissingFiles(const CommandRow& row) {
  return std::string(row.name) + " needs " +
         Enumeration(row.files.size(), [&](std::size_t i) { return row.files[i].name; });
}

// "convert needs OUT, not an empty name": the refusal of a file operand of
// `row` that is an empty name, which names no file.
void RequireNamedFiles(const CommandRow& row, const Options& options) {
  const std::vector<std::string>& files = options.files;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!files[i].empty()) continue;
    // Every file of a collection is an IN.
    const char* name =
        IsCollection(options) || i >= row.files.size() ? row.files.front().name : row.files[i].name;
    throw UsageError(std::string(row.name) + " needs " + name + ", not an empty name");
  }
}

// Throws UsageError when a command that takes a collection was given a
// number of files that is neither its one playlist (its IN and OUT) nor a
// collection: "convert a b c" could mean a and b into c/ or three INs.
void CheckFileCount(const CommandRow& row, const CLI::App& app, const Options& options) {
  // A collection's worker is given its files on its standard input.
  if (!row.collects || app.count("--worker") > 0) return;
  const std::size_t given = options.files.size();
  if (app.count("--into") > 0) {
    if (given == 0) {
      throw UsageError(std::string(row.name) +
                       " --into FOLDER needs IN, a playlist or a folder of playlists");
    }
    return;
  }
  if (given < row.files.size()) throw UsageError(MissingFiles(row));
  if (row.command == Command::kRead) return;
  if (given > row.files.size()) {
    throw UsageError(std::string(row.name) + " takes IN and OUT, not " + std::to_string(given) +
                     " files; for many playlists name the folder of the new files: plhost " +
                     row.name + " --into FOLDER IN...");
  }
  if (app.count("--jobs") > 0) {
    throw UsageError(std::string("--jobs applies to a collection: ") + row.name +
                     " --into FOLDER IN...");
  }
}

// Throws UsageError for --version given with anything but --plugin: a
// command or an option, which it would leave undone.
void RequireVersionAlone(const CLI::App& app) {
  if (const CommandRow* command = GivenCommand(app)) {
    throw UsageError(std::string(kVersionAlone) + command->name);
  }
  for (const OptionScope& scope : OptionScopes()) {
    if (app.count(scope.option) > 0) throw UsageError(std::string(kVersionAlone) + scope.option);
  }
}

// Whether `word`, one of `args` that no option or operand took, is an
// option that is none ("--bogus", "-x"): it looks like one and stands
// before "--", after which every word is an operand.
bool IsUnknownOption(const std::vector<std::string>& args, const std::string& word) {
  if (word.size() < 2 || !word.starts_with('-')) return false;
  const auto mark = std::find(args.begin(), args.end(), kOperandMark);
  return std::find(args.begin(), mark, word) != mark;
}

// Throws UsageError for a word after "--" that is no operand of the
// command: CLI11 hands the words after "--" that a command has no operand
// for back to the options ("info -- --json" would give --json).
void RequireOperandsAfterMark(const std::vector<std::string>& args, const Options& options) {
  const auto mark = std::find(args.begin(), args.end(), kOperandMark);
  if (mark == args.end()) return;
  for (auto word = mark + 1; word != args.end(); ++word) {
    const auto& files = options.files;
    const auto& names = options.check.names;
    if (std::find(files.begin(), files.end(), *word) == files.end() &&
        std::find(names.begin(), names.end(), *word) == names.end()) {
      throw UsageError("unexpected argument '" + *word + "'");
    }
  }
}

// Throws UsageError for the first of `names` that is no check.
void RequireCheckNames(const std::vector<std::string>& names) {
  const std::vector<std::string> all = check::CheckNames();
  for (const std::string& name : names) {
    if (std::find(all.begin(), all.end(), name) == all.end()) {
      throw UsageError("no check is called '" + name + "'; plhost check --list names them");
    }
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  RequireOneValueEach(args);
  CommandLine result;
  Parser parser(result.options);
  RequireFlagsWithoutValue(parser.app, args);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    result.help = true;
    const CommandRow* command = GivenCommand(parser.app);
    result.help_text = command != nullptr ? CommandHelp(*command) : parser.app.help();
    return result;
  } catch (const CLI::CallForAllHelp&) {
    result.help = true;
    result.help_text = parser.app.help("", CLI::AppFormatMode::All);
    return result;
  } catch (const CLI::ParseError& error) {
    // An option that is none comes first, wherever it stands: before the
    // command ("--bogus"), or where a file was wanted ("read --bogus").
    std::vector<std::string> extra = parser.app.remaining(true);
    std::erase(extra, kOperandMark);
    for (const std::string& word : extra) {
      if (IsUnknownOption(args, word)) throw UsageError("unknown option '" + word + "'");
    }
    // A word where a command belongs, which no command is.
    const std::vector<std::string> left = parser.app.remaining();
    if (parser.app.get_subcommands().empty() && !left.empty()) {
      throw UsageError("unknown command '" + left.front() + "'");
    }
    // A word that no option or operand takes.
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extra.empty()) {
      throw UsageError("unexpected argument '" + extra.front() + "'");
    }
    const CommandRow* command = GivenCommand(parser.app);
    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr && command != nullptr &&
        !command->files.empty()) {
      throw UsageError(MissingFiles(*command));
    }
    throw UsageError(error.what());
  }
  Options& options = result.options;
  if (parser.version) {
    RequireVersionAlone(parser.app);
    result.version = true;
    return result;
  }
  if (parser.app.get_subcommands().empty()) throw UsageError("a command is required");
  options.strip_ext = Flag(parser.strip_ext);
  options.use_ext_inf = Flag(parser.use_ext_inf);
  if (!parser.progress.empty()) options.progress = ProgressModeOf(parser.progress);
  for (std::size_t i = 0; i < CommandTable().size(); ++i) {
    if (parser.app.got_subcommand(CommandTable()[i].name)) {
      options.command = CommandTable()[i].command;
      options.files = parser.files[i];
    }
  }
  RequireOperandsAfterMark(args, options);
  CheckOptionScopes(parser.app, options.command);
  CheckFileCount(RowOf(options.command), parser.app, options);
  RequireNamedFiles(RowOf(options.command), options);
  // (A check's own process is started with names of the checker's, its
  // load probe among them, which RunCheckAsChild tells apart.)
  if (options.command == Command::kCheck && !options.check.in_process) {
    RequireCheckNames(options.check.names);
  }
  return result;
}

bool IsCollection(const Options& options) {
  if (!options.worker.empty()) return false;
  return !options.into.empty() || (options.command == Command::kRead && options.files.size() > 1);
}

std::string UsageText() { return Synopsis() + "plhost --help lists the options\n"; }

}  // namespace jek::plhost
