// SPDX-License-Identifier: MIT
#include "tools/plhost/command_table.h"

#include <stdexcept>

#include "tools/plhost/adapt_command.h"
#include "tools/plhost/check_command.h"
#include "tools/plhost/commands.h"

namespace jek::plhost {
namespace {

int Info(const CommandInput& in) { return RunInfo(*in.plugin, in.plugin_path); }
int Read(const CommandInput& in) { return RunRead(*in.plugin, in.options); }
int Write(const CommandInput& in) { return RunWrite(*in.plugin, in.options); }
int Convert(const CommandInput& in) { return RunConvert(*in.plugin, in.options); }
int Adapt(const CommandInput& in) { return RunAdapt(*in.plugin, in.options); }
int Check(const CommandInput& in) { return RunCheck(in.options.check, in.plugin_path); }

}  // namespace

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
       Write},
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

const CommandRow& RowOf(Command command) {
  for (const CommandRow& row : CommandTable()) {
    if (row.command == command) return row;
  }
  throw std::logic_error("a command without a row");
}

}  // namespace jek::plhost
