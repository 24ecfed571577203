// SPDX-License-Identifier: MIT
// jek_wine_bench: times the host's loops through the real plug-in DLL, run
// under Wine by scripts/bench-wine.sh beside the native benchmarks.
#include <CLI/CLI.hpp>
#include <exception>
#include <string>
#include <vector>

#include "bench/win32/bench_command.h"
#include "bench/win32/bench_files.h"
#include "util/text_codes.h"

namespace {

using namespace jek;

// Turns the command line into BenchOptions, runs the benchmark and maps what happens to an exit
// code. wmain supplies the arguments as UTF-8 without the program name. Defaults are set before
// parsing, so an option that is not given keeps its value. Asking for help ends with kExitOk
// before the plug-in is loaded, while a usage error or a standard exception from the run goes to
// standard error and gives kExitFailed.
int Run(std::vector<std::string> args) {
  wine_bench::BenchOptions options;
  options.plugin = wine_bench::DefaultPluginPath();
  int strip_ext = 1, use_ext_inf = 1;
  CLI::App app{"jek_wine_bench: the host's reading or writing loop through the plug-in, timed",
               "jek_wine_bench"};
  // As in plhost: "/name" is a root-relative file name (Wine maps Unix paths
  // that way), not a Windows-style option.
  app.allow_windows_style_options(false);
  app.add_option("PLAYLIST", options.playlist, "the playlist read (or whose entries are written)")
      ->required();
  app.add_option("--plugin", options.plugin, "the plug-in DLL (default: next to the program)");
  app.add_option("--repeat", options.repeat, "timed passes, after one untimed (5)")
      ->check(CLI::Range(1, 1000));
  app.add_flag("--write", options.write, "time writing the playlist's entries instead");
  // Starts from the default in `options`, so the text and the enum agree when --manager is not
  // given.
  std::string manager = wine_bench::ManagerName(options.manager);
  std::vector<std::string> manager_names;
  for (const auto& [name, value] : wine_bench::ManagerNames()) manager_names.push_back(name);
  app.add_option("--manager", manager,
                 "the memory manager of the timed passes: heap (the process heap, the default) "
                 "or size-class (free lists per size class, as a host application's own)")
      ->check(CLI::IsMember(manager_names));
  app.add_option("--strip-ext", strip_ext, "as plhost (1)")->check(CLI::IsMember({0, 1}));
  app.add_option("--use-extinf", use_ext_inf, "as plhost (1)")->check(CLI::IsMember({0, 1}));
  // This overload of CLI11's parse takes arguments from the back of the vector, so "--repeat 3
  // list" must be passed as "list", "3", "--repeat".
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    // Help has to be caught first, because CallForHelp is itself a ParseError and would otherwise
    // end as a failure.
    wine_bench::WriteOut(app.help());
    return wine_bench::kExitOk;
  } catch (const CLI::ParseError& error) {
    wine_bench::WriteErr(std::string("jek_wine_bench: ") + error.what() + "\n" + app.help());
    return wine_bench::kExitFailed;
  }
  for (const auto& [name, value] : wine_bench::ManagerNames()) {
    // The IsMember check has already limited the text to these names, so one of them matches.
    if (name == manager) options.manager = value;
  }
  // The checks allow only 0 and 1, so narrowing loses nothing.
  options.strip_ext = static_cast<uint8_t>(strip_ext);
  options.use_ext_inf = static_cast<uint8_t>(use_ext_inf);
  try {
    return wine_bench::RunBench(options);
  } catch (const std::exception& error) {
    wine_bench::WriteErr(std::string("jek_wine_bench: ") + error.what() + "\n");
    return wine_bench::kExitFailed;
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.push_back(util::WideToUtf8(argv[i]));
  return Run(std::move(args));
}
