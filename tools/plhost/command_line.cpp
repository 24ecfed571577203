// SPDX-License-Identifier: MIT
#include "tools/plhost/command_line.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "checker/run_checks.h"
#include "tools/plhost/command_table.h"
#include "util/quoting.h"

namespace jek::plhost {
namespace {

constexpr const char* kExitStatuses =
    "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done, 130 interrupted "
    "(Ctrl-C)\n";
constexpr const char* kCheckExitStatuses =
    "exit status: 0 every check passed, 1 a check failed, 2 the DLL cannot be loaded or a name is "
    "no check, 130 interrupted (Ctrl-C)\n";
// After it every word is an operand.
constexpr std::string_view kOperandMark = "--";
constexpr const char* kCommandRequired = "a command is required";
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

// One usage line a command, then those of a collection and of --version.
std::string Synopsis() {
  std::string out;
  for (const CommandRow& row : CommandTable()) {
    out += std::string(out.empty() ? "usage: " : "       ") + UsageLine(row) + "\n";
  }
  // Many playlists in one run.
  for (const CommandRow& row : CommandTable()) {
    if (row.collects) out += "       " + CollectionUsageLine(row) + "\n";
  }
  return out + "       plhost [--plugin PATH] --version\n";
}

// One line of plhost --help: `name`, then `text` from the column after it,
// or on a line of its own when the name reaches that column.
std::string HelpLine(const std::string& name, const std::string& text) {
  constexpr std::size_t kTextColumn = 30;
  std::string out = "  " + name;
  out += out.size() + 1 >= kTextColumn ? "\n" + std::string(kTextColumn, ' ')
                                       : std::string(kTextColumn - out.size(), ' ');
  return out + text + "\n";
}

// How plhost --help names `row` and what it takes, as a command's help and
// the usage lines write it: "-h, --help", "--strip-ext 0|1".
std::string HelpName(const OptionRow& row) {
  const std::string word = row.Word();
  return (row.short_name != nullptr ? std::string(row.short_name) + ", " : "") + row.name +
         (word.empty() ? "" : " " + word);
}

// What `plhost --help` prints: the usage lines, every command, every
// option that is not hidden, and the exit statuses.
std::string PlhostHelp() {
  std::string out = "plhost: a reference host that loads the playlist plug-in and calls it\n\n" +
                    Synopsis() + "\ncommands:\n";
  for (const CommandRow& row : CommandTable()) out += HelpLine(row.name, row.description);
  out += "\noptions (before or after the command; --name value or --name=value):\n";
  for (const OptionRow& row : OptionTable()) {
    if (row.help != nullptr) out += HelpLine(HelpName(row), row.help);
  }
  return out + "\n" + kExitStatuses + "check's " + kCheckExitStatuses;
}

// What `plhost COMMAND --help` prints: what the command does, its usage
// line, the options it takes and the exit statuses.
std::string CommandHelp(const CommandRow& row) {
  std::vector<std::string> options;
  for (const OptionRow& option : OptionTable()) {
    if (option.help == nullptr) continue;
    if (!option.AppliesTo(row.command) && !option.AppliesToCollectionOf(row.command)) continue;
    const std::string word = option.Word();
    options.push_back(option.name + (word.empty() ? "" : " " + word));
  }
  const std::string collection = row.collects ? "\n       " + CollectionUsageLine(row) : "";
  return std::string("plhost ") + row.name + ": " + row.description + "\nusage: " + UsageLine(row) +
         collection + "\noptions: " + Enumeration(options, ", ") +
         " (plhost --help says what each does)\n" +
         (row.command == Command::kCheck ? kCheckExitStatuses : kExitStatuses);
}

// How a refusal shows a value: "'01'", "an empty value"; a control
// character in it escaped, so that the refusal is one line.
std::string Shown(const std::string& value, const char* empty = "an empty value") {
  return value.empty() ? std::string(empty) : util::Quoted(value);
}

// "--strip-ext takes 0 or 1, not '01'".
std::string Refusal(const OptionRow& option, const std::string& value) {
  return option.name + (" takes " + option.Takes()) + ", not " +
         Shown(value, option.kind == ValueKind::kPath ? "an empty path" : "an empty value");
}

// "unknown option '--bogus'".
std::string UnknownOption(const std::string& word) {
  return "unknown option " + util::Quoted(word);
}

// The refusal of `option`, a value option, when `word`, which looks like
// an option, stands where its value belongs; a path that starts with '-'
// is given after '='.
std::string OptionForValue(const OptionRow& option, const std::string& word) {
  std::string out = option.name + (" takes " + option.Takes()) + ", and " + util::Quoted(word) +
                    " after it looks like an option";
  if (option.kind == ValueKind::kPath) {
    out += "; " + util::Quoted(option.name + ("=" + word)) + " gives it as the value";
  }
  return out;
}

// Whether `word` stands where an option may: "--json", "-x", but not "-"
// nor "-5" (a negative number is an operand, or a value that the option's
// check refuses in its own words).
bool IsOptionWord(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  return word.find_first_not_of("0123456789", 1) != std::string_view::npos;
}

// Whether `word` is read as an option where it stands, not as an operand:
// "--json", "--bogus=1", "-x", "--", but not "-", "-5", "---x" nor "-!".
bool ReadsAsOption(std::string_view word) {
  if (word == kOperandMark) return true;
  if (word.size() < 2 || word[0] != '-') return false;
  const bool is_long = word[1] == '-';
  if (!is_long && word[1] >= '0' && word[1] <= '9') return false;
  const char first = is_long ? word[2] : word[1];
  return first != '-' && first != '!' && first != ' ' && first != '\n';
}

// Whether `value` is a number of `option`'s range as plhost writes it: no
// sign, no leading zero.
bool IsInRange(const OptionRow& option, const std::string& value) {
  const bool digits =
      !value.empty() && value.size() <= 9 &&
      std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (!digits || std::to_string(std::stoi(value)) != value) return false;
  return std::stoi(value) >= option.low && std::stoi(value) <= option.high;
}

bool IsValid(const OptionRow& option, const std::string& value) {
  switch (option.kind) {
    case ValueKind::kNumber:
      return IsInRange(option, value);
    case ValueKind::kWord:
      return std::find(option.words.begin(), option.words.end(), value) != option.words.end();
    case ValueKind::kFlag:
    case ValueKind::kPath:
      return true;
  }
  return true;
}

// Where `option` stands in OptionTable().
std::size_t IndexOf(const OptionRow& option) {
  return static_cast<std::size_t>(&option - OptionTable().data());
}

const CommandRow* FindCommand(std::string_view word) {
  for (const CommandRow& row : CommandTable()) {
    if (word == row.name) return &row;
  }
  return nullptr;
}

// The faults of a command line, in the order they are told: only the first
// of the first kind found is.
enum Fault : std::size_t {
  kValueForm,      // a value option's value missing, empty or given again; a flag given again
  kFlagValue,      // a flag given a value
  kUnknownOption,  // "--bogus", also where a file belongs
  kFaultKinds,
};

// The words of a command line sorted out, before any is checked against the
// command: each option's value, the command and its operands, the words
// that none of them takes, and the first fault of each kind.
struct Words {
  std::vector<std::optional<std::string>> values =
      std::vector<std::optional<std::string>>(OptionTable().size());  // a flag's: ""
  const CommandRow* command = nullptr;
  std::vector<std::string> operands;
  std::vector<std::string> strays;
  std::optional<std::string> faults[kFaultKinds];
  // The first flag given again, which is told when nothing else is.
  std::optional<std::string> repeated_flag;
  // "--" stood where the command belongs, before any word that is none.
  bool command_missing_at_mark = false;

  const std::optional<std::string>& ValueOf(const OptionRow& option) const {
    return values[IndexOf(option)];
  }
  bool Given(const char* option) const { return ValueOf(*FindOption(option)).has_value(); }
};

// Sorts the arguments into Words, left to right. Options may stand before
// or after the command; after "--" every word is an operand.
class Scanner {
 public:
  explicit Scanner(const std::vector<std::string>& args) : args_(args) {}

  Words Run() {
    while (next_ < args_.size()) Take(args_[next_++]);
    return std::move(words_);
  }

 private:
  void Take(const std::string& word) {
    if (marked_ || !ReadsAsOption(word)) return Operand(word);
    if (word == kOperandMark) return Mark();
    // "--name=value"
    const std::size_t equals = word.starts_with("--") ? word.find('=') : std::string::npos;
    // A short option stands alone: "-hx" and "-h=1" are none.
    const OptionRow* option = FindOption(std::string_view(word).substr(0, equals));
    if (option == nullptr) return Note(kUnknownOption, UnknownOption(word));
    if (equals == std::string::npos) return Option(*option, std::nullopt);
    Option(*option, word.substr(equals + 1));
  }

  // "--": the words after it are operands; with no command before it, they
  // are no command's, and the command is missing where the mark stands.
  void Mark() {
    marked_ = true;
    if (words_.command == nullptr && words_.strays.empty() && next_ < args_.size()) {
      words_.command_missing_at_mark = true;
    }
  }

  void Option(const OptionRow& option, std::optional<std::string> value) {
    std::optional<std::string>& slot = words_.values[IndexOf(option)];
    if (option.kind == ValueKind::kFlag) return Flag(option, value, slot);
    const std::string takes = option.name + (" takes " + option.Takes());
    if (!value) {
      if (next_ == args_.size()) return Note(kValueForm, takes + ", and none follows it");
      if (IsOptionWord(args_[next_])) return Note(kValueForm, OptionForValue(option, args_[next_]));
      value = args_[next_++];
    }
    if (value->empty()) return Note(kValueForm, Refusal(option, *value));
    if (slot) {
      Note(kValueForm, option.name + std::string(" is given more than once; it takes one value"));
    } else {
      slot = value;
    }
  }

  void Flag(const OptionRow& option, const std::optional<std::string>& value,
            std::optional<std::string>& slot) {
    if (value) Note(kFlagValue, option.name + (" takes no value, not " + Shown(*value)));
    // Help is help however often asked for.
    if (slot && std::string_view(option.name) != "--help" && !words_.repeated_flag) {
      words_.repeated_flag =
          option.name + std::string(" is given more than once; it is given once or not at all");
    }
    slot = "";
  }

  void Operand(const std::string& word) {
    if (words_.command == nullptr) {
      words_.command = marked_ ? nullptr : FindCommand(word);
      if (words_.command == nullptr) Stray(word);
      return;
    }
    const CommandRow& row = *words_.command;
    const bool unlimited = row.collects || row.command == Command::kCheck;
    if (!unlimited && words_.operands.size() >= row.files.size()) return Stray(word);
    words_.operands.push_back(word);
  }

  // A word that neither a command nor an operand takes: an option that is
  // none when it looks like one ("-5" where no operand fits).
  void Stray(const std::string& word) {
    if (!marked_ && word.size() >= 2 && word[0] == '-')
      return Note(kUnknownOption, UnknownOption(word));
    words_.strays.push_back(word);
  }

  void Note(Fault fault, std::string message) {
    if (!words_.faults[fault]) words_.faults[fault] = std::move(message);
  }

  const std::vector<std::string>& args_;
  std::size_t next_ = 0;
  bool marked_ = false;
  Words words_;
};

// Throws UsageError for the first fault of `words` that comes before help:
// a value or a flag's form, then a value that the option does not take.
void RequireValues(const Words& words) {
  for (Fault fault : {kValueForm, kFlagValue}) {
    if (words.faults[fault]) throw UsageError(*words.faults[fault]);
  }
  for (const OptionRow& option : OptionTable()) {
    const std::optional<std::string>& value = words.ValueOf(option);
    if (value && !IsValid(option, *value)) throw UsageError(Refusal(option, *value));
  }
}

// Throws UsageError for an option that is none, then a word that no
// command or operand takes.
void RequireEachWordTaken(const Words& words) {
  if (words.faults[kUnknownOption]) throw UsageError(*words.faults[kUnknownOption]);
  // (--version takes no command: a word after the mark is one too many.)
  if (words.command_missing_at_mark && !words.Given("--version")) {
    throw UsageError(kCommandRequired);
  }
  if (words.strays.empty()) return;
  const std::string first = util::Quoted(words.strays.front());
  throw UsageError(words.command == nullptr ? "unknown command " + first
                                            : "unexpected argument " + first);
}

// Throws UsageError for --version given with anything but --plugin: a
// command or an option, which it would leave undone.
void RequireVersionAlone(const Words& words) {
  if (words.command != nullptr) throw UsageError(std::string(kVersionAlone) + words.command->name);
  for (const OptionRow& option : OptionTable()) {
    if (option.scope == Scope::kCommands && words.ValueOf(option)) {
      throw UsageError(std::string(kVersionAlone) + option.name);
    }
  }
}

// Throws UsageError for an option given to a command that does not take it.
void CheckOptionScopes(const Words& words, Command command) {
  for (const OptionRow& option : OptionTable()) {
    if (!words.ValueOf(option) || option.AppliesTo(command) || option.scope == Scope::kPlhost) {
      continue;
    }
    // A collection's report is JSON with --json, for every command.
    if (option.AppliesToCollectionOf(command) && words.Given("--into")) continue;
    std::vector<std::string> commands;
    for (Command taker : option.commands) commands.emplace_back(RowOf(taker).name);
    std::vector<std::string> collectors;
    for (Command taker : option.collection_commands) collectors.emplace_back(RowOf(taker).name);
    const std::string over_collections =
        collectors.empty() ? "" : ", and of " + Enumeration(collectors) + " with --into";
    throw UsageError(option.name + (" does not apply to " + std::string(RowOf(command).name)) +
                     "; it is an option of " + Enumeration(commands) + over_collections);
  }
}

// "convert needs IN and OUT": the refusal of a command whose files are not
// all given.
std::string MissingFiles(const CommandRow& row) {
  std::vector<std::string> names;
  for (const FileOperand& file : row.files) names.emplace_back(file.name);
  return std::string(row.name) + " needs " + Enumeration(names);
}

// Throws UsageError when a command that takes files was given too few, or
// a number that is neither its one playlist (its IN and OUT) nor a
// collection: "convert a b c" could mean a and b into c/ or three INs.
void CheckFileCount(const CommandRow& row, const Options& options) {
  // A collection's worker is given its files on its standard input.
  if (!options.worker.empty() && !options.files.empty()) {
    throw UsageError("unexpected argument " + util::Quoted(options.files.front()));
  }
  if (row.files.empty() || !options.worker.empty()) return;
  const std::size_t given = options.files.size();
  if (!options.into.empty()) {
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
  RequireCollectionForJobs(options, false);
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

// Throws UsageError for the first of `names` that is no check.
void RequireCheckNames(const std::vector<std::string>& names) {
  const std::vector<std::string> all = check::CheckNames();
  for (const std::string& name : names) {
    if (std::find(all.begin(), all.end(), name) == all.end()) {
      throw UsageError("no check is called " + util::Quoted(name) +
                       "; plhost check --list names them");
    }
  }
}

// Stores the command of `words` and its operands in `options`; throws
// UsageError for what the command does not take.
void RequireCommand(const Words& words, Options& options) {
  if (words.command == nullptr) throw UsageError(kCommandRequired);
  const CommandRow& row = *words.command;
  options.command = row.command;
  (row.command == Command::kCheck ? options.check.names : options.files) = words.operands;
  CheckOptionScopes(words, row.command);
  CheckFileCount(row, options);
  RequireNamedFiles(row, options);
  // (A check's own process is started with names of the checker's, its
  // load probe among them, which RunCheckAsChild tells apart.)
  if (row.command == Command::kCheck && !options.check.in_process) {
    RequireCheckNames(options.check.names);
  }
}

// The command line of `words`, each value stored; throws UsageError for
// what the command does not take.
CommandLine CommandOf(const Words& words) {
  CommandLine line;
  for (const OptionRow& option : OptionTable()) {
    if (const std::optional<std::string>& value = words.ValueOf(option)) option.take(line, *value);
  }
  if (line.version) {
    RequireVersionAlone(words);
  } else {
    RequireCommand(words, line.options);
  }
  if (words.repeated_flag) throw UsageError(*words.repeated_flag);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  const Words words = Scanner(args).Run();
  RequireValues(words);
  if (words.Given("--help")) {
    CommandLine help;
    help.help = true;
    help.help_text = words.command != nullptr ? CommandHelp(*words.command) : PlhostHelp();
    return help;
  }
  RequireEachWordTaken(words);
  return CommandOf(words);
}

void RequireCollectionForJobs(const Options& options, bool collection) {
  if (options.jobs == 0 || collection) return;
  const CommandRow& row = RowOf(options.command);
  const std::string usage = CollectionUsageLine(row);
  throw UsageError("--jobs applies to a collection: " + usage.substr(usage.find(row.name)));
}

bool IsCollection(const Options& options) {
  if (!options.worker.empty()) return false;
  return !options.into.empty() || (options.command == Command::kRead && options.files.size() > 1);
}

std::string UsageText() { return Synopsis() + "plhost --help lists the options\n"; }

}  // namespace jek::plhost
