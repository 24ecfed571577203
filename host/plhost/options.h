// plhost's command line.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace jek::plhost {

// The command line is not understood; what() says why.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string command;                // info, read, write, convert, bench, help
  std::vector<std::string> operands;  // the files of the command
  std::string plugin;                 // empty: JEK_PL_M3U.dll next to plhost.exe
  uint8_t strip_ext = 1;
  uint8_t use_ext_inf = 1;
  bool json = false;
  int repeat = 5;      // bench: timed passes
  bool write = false;  // bench: time the writer instead of the reader
};

// Parses the arguments after the program name. Options may stand anywhere,
// as "--name value" or "--name=value". Throws UsageError.
Options ParseOptions(const std::vector<std::string>& args);

// The usage text.
const char* UsageText() noexcept;

}  // namespace jek::plhost
