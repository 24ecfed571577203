// Ctrl-C and Ctrl-Break: plhost stops its work where it is, lets every
// temporary file go the way an error does and ends with one line.
#pragma once

#include <stdexcept>
#include <string>

namespace jek::plhost {

// The user asked plhost to stop; what() is the line to show.
class Interrupted : public std::runtime_error {
 public:
  explicit Interrupted(const std::string& what = "interrupted") : std::runtime_error(what) {}
};

// Installs the console control handler (SetConsoleCtrlHandler) that notes
// Ctrl-C and Ctrl-Break for ThrowIfInterrupted. Never throws.
void CatchInterruptions() noexcept;

// Throws Interrupted once Ctrl-C or Ctrl-Break was pressed.
void ThrowIfInterrupted();

}  // namespace jek::plhost
