// SPDX-License-Identifier: MIT
#include "tests/wine_stress/stress_options.h"

#include <charconv>
#include <string>
#include <string_view>

namespace jek::stress {
namespace {

// Reads "--name=value" into *out when `arg` has that name. Returns false for a
// value that is not a positive number.
template <class T>
bool TakeNumber(std::string_view arg, std::string_view name, T* out, bool* matched) {
  // An argument with another name, or without '=' right after the name ("--cycles"), returns true
  // with *matched untouched, so the caller goes on to the next name.
  if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=') return true;
  *matched = true;
  const std::string_view digits = arg.substr(name.size() + 1);
  T value{};
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // from_chars stops at the first character it can't use, so "12x" gives 12 with `end` short of
  // the text's end; an empty value or one too large for T sets `ec`. *out then keeps its old
  // value.
  if (ec != std::errc() || end != digits.data() + digits.size() || value <= 0) return false;
  *out = value;
  return true;
}

}  // namespace

StressOptions& Options() noexcept {
  // Built on the first call and shared by reference, so what the parser writes is what later
  // callers read.
  static StressOptions options;
  return options;
}

bool ParseStressOptions(int argc, char** argv, const char** error) {
  StressOptions& options = Options();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.starts_with("--plugin=")) {
      options.plugin = std::string(arg.substr(9));
      continue;
    }
    bool matched = false;
    // The chain stops at the first bad number: "--rounds=0" fails before --threads is tried, while
    // an unknown name passes all five and leaves `matched` false.
    const bool good = TakeNumber(arg, "--cycles", &options.cycles, &matched) &&
                      TakeNumber(arg, "--rounds", &options.rounds, &matched) &&
                      TakeNumber(arg, "--threads", &options.threads, &matched) &&
                      TakeNumber(arg, "--session-entries", &options.session_entries, &matched) &&
                      TakeNumber(arg, "--exit-runs", &options.exit_runs, &matched);
    if (!good) {
      *error = "a stress option needs a positive number";
      return false;
    }
    if (!matched) {
      *error =
          "unknown argument (expected --cycles=, --rounds=, --threads=, --session-entries=, "
          "--exit-runs=, --plugin=)";
      return false;
    }
  }
  return true;
}

}  // namespace jek::stress
