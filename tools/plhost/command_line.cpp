#include "tools/plhost/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <string>
#include <vector>

#include "tools/plhost/command_table.h"

namespace jek::plhost {
namespace {

constexpr const char* kExitStatuses =
    "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done\n";

// One usage line a command: "plhost [options] read PLAYLIST".
std::string Synopsis() {
  std::string out;
  for (const CommandRow& row : CommandTable()) {
    out += std::string(out.empty() ? "usage: " : "       ") + "plhost [options] " + row.name;
    for (const FileOperand& file : row.files) out += std::string(" ") + file.name;
    out += std::string(row.usage_tail) + "\n";
  }
  return out;
}

// A whole number from `low` to `high` for `option`, refused in plhost's
// words (UsageError, which CLI11 lets through) with `what` naming it:
// "--time-limit takes a number of seconds from 1 to 3600, not 'abc'".
CLI::Validator WholeNumber(const char* option, const char* what, int low, int high) {
  const std::string range =
      std::to_string(low) + (high == low + 1 ? " or " : " to ") + std::to_string(high);
  return {[=](const std::string& value) -> std::string {
            const bool digits = !value.empty() && value.size() <= 9 &&
                                std::all_of(value.begin(), value.end(),
                                            [](char c) { return c >= '0' && c <= '9'; });
            if (!digits || std::stoi(value) < low || std::stoi(value) > high) {
              throw UsageError(std::string(option) + " takes " + what + range + ", not '" + value +
                               "'");
            }
            return {};
          },
          range};
}

// The parser, filling `options` and `files` (one slot a file operand of each
// command) when it parses.
struct Parser {
  CLI::App app{"plhost: a reference host that loads the playlist plug-in and calls it", "plhost"};
  int strip_ext = 1;
  int use_ext_inf = 1;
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
        ->check(WholeNumber("--strip-ext", "", 0, 1));
    app.add_option("--use-extinf", use_ext_inf,
                   "take titles and durations from #EXTINF: lines (default 1)")
        ->check(WholeNumber("--use-extinf", "", 0, 1));
    app.add_flag("--json", options.json, "read: print the entries as JSON");
    app.add_flag("--force", options.force,
                 "convert, adapt: replace an existing OUT even when the conversion drops or "
                 "changes something");
    app.add_flag("--version", version, "print the versions of plhost and of the plug-in");
    app.add_flag("--list", options.check.list,
                 "check: name the checks, one a line, with what each proves");
    app.add_option("--time-limit", options.check.time_limit_seconds,
                   "check: seconds a check may take before it fails (default 30)")
        ->check(WholeNumber("--time-limit", "a number of seconds from ", 1, 3600));
    // Hidden: how each check's own process is started.
    app.add_flag("--in-process", options.check.in_process)->group("");
    files.resize(CommandTable().size());
    for (std::size_t i = 0; i < CommandTable().size(); ++i) {
      const CommandRow& row = CommandTable()[i];
      CLI::App* sub = app.add_subcommand(row.name, row.description);
      // Options given after the command are the top level's.
      sub->fallthrough();
      files[i].resize(row.files.size());
      for (std::size_t f = 0; f < row.files.size(); ++f) {
        sub->add_option(row.files[f].name, files[i][f])->required();
      }
      if (row.command == Command::kCheck) {
        sub->add_option("NAME", options.check.names, "run only these checks (--list names them)");
      }
    }
  }
};

uint8_t Flag(int value) { return value == 0 ? 0 : 1; }

// The options that only some commands take, and those commands (in the
// order messages name them); an option given to any other command is an
// error.
struct OptionScope {
  const char* option;
  std::vector<Command> commands;
};

const std::vector<OptionScope>& OptionScopes() {
  static const std::vector<OptionScope> kScopes{
      {"--json", {Command::kRead}},
      {"--force", {Command::kConvert, Command::kAdapt}},
      {"--strip-ext", {Command::kRead, Command::kConvert, Command::kWrite, Command::kAdapt}},
      {"--use-extinf", {Command::kRead, Command::kConvert}},
      {"--list", {Command::kCheck}},
      {"--time-limit", {Command::kCheck}},
      {"--in-process", {Command::kCheck}},
  };
  return kScopes;
}

// "read, convert and adapt": the commands of `scope`.
std::string CommandsOf(const OptionScope& scope) {
  std::string out;
  for (std::size_t i = 0; i < scope.commands.size(); ++i) {
    if (i > 0) out += i + 1 == scope.commands.size() ? " and " : ", ";
    out += RowOf(scope.commands[i]).name;
  }
  return out;
}

void CheckOptionScopes(const CLI::App& app, Command command) {
  for (const OptionScope& scope : OptionScopes()) {
    if (app.count(scope.option) == 0) continue;
    if (std::find(scope.commands.begin(), scope.commands.end(), command) != scope.commands.end()) {
      continue;
    }
    throw UsageError(std::string(scope.option) + " does not apply to " + RowOf(command).name +
                     "; it is an option of " + CommandsOf(scope));
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine result;
  Parser parser(result.options);
  // CLI11 takes the arguments last first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    parser.app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    result.help = true;
    result.help_text = parser.app.help();
    return result;
  } catch (const CLI::CallForAllHelp&) {
    result.help = true;
    result.help_text = parser.app.help("", CLI::AppFormatMode::All);
    return result;
  } catch (const CLI::ParseError& error) {
    // A word where a command belongs, which no command is.
    const std::vector<std::string> left = parser.app.remaining();
    if (parser.app.get_subcommands().empty() && !left.empty()) {
      throw UsageError("unknown command '" + left.front() + "'");
    }
    // A word that no option or operand takes.
    const std::vector<std::string> extra = parser.app.remaining(true);
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr && !extra.empty()) {
      if (extra.front().starts_with('-')) {
        throw UsageError("unknown option '" + extra.front() + "'");
      }
      throw UsageError("unexpected argument '" + extra.front() + "'");
    }
    throw UsageError(error.what());
  }
  Options& options = result.options;
  if (parser.version) {
    result.version = true;
    return result;
  }
  if (parser.app.get_subcommands().empty()) throw UsageError("a command is required");
  options.strip_ext = Flag(parser.strip_ext);
  options.use_ext_inf = Flag(parser.use_ext_inf);
  for (std::size_t i = 0; i < CommandTable().size(); ++i) {
    if (parser.app.got_subcommand(CommandTable()[i].name)) {
      options.command = CommandTable()[i].command;
      options.files = parser.files[i];
    }
  }
  CheckOptionScopes(parser.app, options.command);
  return result;
}

std::string UsageText() { return Synopsis() + "plhost --help lists the options\n"; }

}  // namespace jek::plhost
