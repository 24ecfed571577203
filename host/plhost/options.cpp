/*
 * Turns the arguments into an Options value in one pass, then checks the command against its
 * number of files. Arguments that start with "--" are handled as options on the spot; the rest are
 * gathered as words, of which the first is the command and the others its operands. Every
 * complaint is thrown as a UsageError. When an option is repeated, the last one wins.
 */
#include "host/plhost/options.h"

#include <charconv>

namespace jek::plhost {
namespace {

uint8_t Flag(const std::string& name, const std::string& value) {
  // Compared as text, so "01" and "true" are refused too.
  if (value == "0") return 0;
  if (value == "1") return 1;
  throw UsageError("--" + name + " takes 0 or 1, not '" + value + "'");
}

// Also the place where a command is recognised: a name without a case here is refused as unknown.
std::size_t OperandCount(const std::string& command) {
  if (command == "info" || command == "write" || command == "help") return 0;
  if (command == "read" || command == "bench") return 1;
  if (command == "convert") return 2;
  throw UsageError("unknown command '" + command + "'");
}

// A count of passes: 1 to 1000.
int Repeat(const std::string& value) {
  int n = 0;
  const char* end = value.data() + value.size();
  const auto [stop, error] = std::from_chars(value.data(), end, n);
  // The whole value must be a number: "5x" stops early and "5000000000" overflows an int, and both
  // are refused like 0 and 1001.
  if (error != std::errc() || stop != end || n < 1 || n > 1000) {
    throw UsageError("--repeat takes a number from 1 to 1000, not '" + value + "'");
  }
  return n;
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  std::vector<std::string> words;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A bare "--" counts as a word, and so does an argument with a single dash.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      words.push_back(arg);
      continue;
    }
    std::string name = arg.substr(2);
    std::string value;
    bool has_value = false;
    // Only the first '=' splits, so a value may hold more of them; "--plugin=" gives an empty
    // value, which counts as given.
    if (const std::size_t eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    if (name == "json" || name == "help" || name == "write") {
      if (has_value) throw UsageError("--" + name + " takes no value");
      if (name == "json") options.json = true;
      if (name == "write") options.write = true;
      // The loop goes on after this, so a bad option later in the line still throws.
      if (name == "help") options.command = "help";
      continue;
    }
    if (name != "plugin" && name != "strip-ext" && name != "use-extinf" && name != "repeat") {
      throw UsageError("unknown option '--" + name + "'");
    }
    if (!has_value) {
      if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value");
      // The next argument is taken as it stands, even if it starts with "--"; `++i` keeps it from
      // being parsed again.
      value = args[++i];
    }
    if (name == "plugin") options.plugin = value;
    if (name == "strip-ext") options.strip_ext = Flag(name, value);
    if (name == "use-extinf") options.use_ext_inf = Flag(name, value);
    if (name == "repeat") options.repeat = Repeat(value);
  }
  // Returned before the words are looked at, so --help works without a command or with a wrong
  // one.
  if (options.command == "help") return options;
  if (words.empty()) throw UsageError("no command given");
  options.command = words.front();
  options.operands.assign(words.begin() + 1, words.end());
  const std::size_t wanted = OperandCount(options.command);
  if (options.operands.size() != wanted) {
    throw UsageError("'" + options.command + "' takes " + std::to_string(wanted) +
                     (wanted == 1 ? " file" : " files"));
  }
  return options;
}

// The figures in brackets repeat the defaults in Options, so the two must change together.
const char* UsageText() noexcept {
  return "usage: plhost [options] info\n"
         "       plhost [options] read PLAYLIST\n"
         "       plhost [options] write            < entries (duration TAB title TAB path)\n"
         "       plhost [options] convert IN OUT\n"
         "       plhost [options] bench PLAYLIST   time reading it (--write: writing its entries)\n"
         "options:\n"
         "  --plugin PATH      the plug-in DLL (default: JEK_PL_M3U.dll next to plhost.exe)\n"
         "  --strip-ext 0|1    drop a four-character extension from derived titles (1)\n"
         "  --use-extinf 0|1   take titles and durations from #EXTINF lines (1)\n"
         "  --json             read: print the entries as JSON\n"
         "  --repeat N         bench: timed passes, after one untimed (5)\n"
         "  --write            bench: time writing the playlist's entries instead of reading\n"
         "exit status: 0 done, 1 some lines or entries failed, 2 nothing could be done\n";
}

}  // namespace jek::plhost
