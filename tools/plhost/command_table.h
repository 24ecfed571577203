/* SPDX-License-Identifier: MIT */
// plhost's commands in one table: for each, its name and description, its
// file operands and what it does with each, and the function that runs it.
// The command line, the usage text and RunPlhost read it; a new command is
// one row (and, when it takes an option of only some commands, a word in
// that option's scope, command_line.cpp).
#pragma once

#include <string>
#include <vector>

#include "tools/plhost/command_line.h"

namespace jek::host {
class Plugin;
}  // namespace jek::host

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
  bool collects = false;  // runs over a collection too (collection_command.h)
};

// The commands, in the order the usage text lists them.
const std::vector<CommandRow>& CommandTable();

// The row of `command`.
const CommandRow& RowOf(Command command);

}  // namespace jek::plhost
