/* SPDX-License-Identifier: MIT */
// plhost's command line in two tables: the commands (for each, its name and
// description, its file operands and what it does with each, and the
// function that runs it) and the options (for each, what it takes, which
// commands take it, its help and where its value goes). The parser, the
// usage and help texts and RunPlhost read them; a new command or option is
// one row (and, for a command, a word in the scope of each option of only
// some commands that it takes).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/plugin.h"
#include "tools/plhost/command_line.h"

namespace jek::plhost {

// What a command does with a file operand: reads it, or replaces it.
enum class FileRole { kInput, kOutput };

struct FileOperand {
  const char* name;  // for the usage text: "IN"
  FileRole role;
};

// What a command runs with: the plug-in, loaded unless the row says it
// loads none (null then), the command line and the plug-in's file name.
struct CommandInput {
  const host::Plugin* plugin;
  const Options& options;
  const std::string& plugin_path;
};

// One command: its name, what it does, its file operands (all required, in
// order), what more its usage line shows, and how it runs. Its runner
// returns the exit status (commands.h) and throws what the commands throw.
struct CommandRow {
  Command command;
  const char* name;
  const char* description;
  std::vector<FileOperand> files;
  const char* usage_tail;  // after the operands: " < entries"
  bool loads_plugin;       // false: the runner loads what it needs itself
  int (*run)(const CommandInput& input);
  bool collects = false;     // runs over a collection too (collection_command.h)
  bool reads_input = false;  // reads standard input
};

// The commands, in the order the usage text lists them.
const std::vector<CommandRow>& CommandTable();

// The row of `command`.
const CommandRow& RowOf(Command command);

// What an option takes: nothing (a flag), a path, a whole number of a range
// or one of some words.
enum class ValueKind { kFlag, kPath, kNumber, kWord };

// Who takes an option: plhost itself (--help, --version: no command's
// option), every command, or the commands of its row.
enum class Scope { kPlhost, kEveryCommand, kCommands };

// One option: its name, what it takes (as its refusals and help say it),
// who takes it, its line of plhost --help, and where its value goes.
struct OptionRow {
  const char* name;  // "--strip-ext"
  ValueKind kind = ValueKind::kFlag;
  const char* word = "";  // after it in a command's help: "PATH"; a word option's show themselves
  const char* what = "";  // a path's kind, or the words before a number's range
  int low = 0;            // a number's range
  int high = 0;
  std::vector<std::string> words{};  // what a word option takes
  Scope scope = Scope::kCommands;
  std::vector<Command> commands{};  // with Scope::kCommands, in the order messages name them
  // Commands that take it only over a collection (with --into).
  std::vector<Command> collection_commands{};
  const char* help = nullptr;  // null: hidden
  const char* short_name = nullptr;
  // Stores the value (a flag: ""), once it is checked.
  void (*take)(CommandLine& line, const std::string& value) = nullptr;

  // "0 or 1", "auto, always or never", "the path of the plug-in DLL".
  std::string Takes() const;
  // A number's range: "1 to 3600", "0 or 1".
  std::string Range() const;
  // What a command's help shows after the name: "0|1", "auto|always|never".
  std::string Word() const;
  // Whether `command` takes it.
  bool AppliesTo(Command command) const;
  // Whether `command` takes it over a collection only (collection_commands).
  bool AppliesToCollectionOf(Command command) const;
};

// "a, b and c": `words` as a sentence names them, `last` before the last
// ("a, b or c").
std::string Enumeration(const std::vector<std::string>& words, const char* last = " and ");

// The options, in the order plhost --help lists them.
const std::vector<OptionRow>& OptionTable();

// The row of the option called `name` ("--json", "-h"); null when none is.
const OptionRow* FindOption(std::string_view name);

}  // namespace jek::plhost
