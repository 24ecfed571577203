// SPDX-License-Identifier: MIT
// jek_make_playlist ENTRIES FILE: writes the generated extended playlist that
// the reader benchmark reads (bench/support/generated_playlist.h), byte for
// byte, so that another host can be timed on the same input. Prints the
// number of entries, lines and bytes.
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string_view>

#include "bench/support/generated_playlist.h"

namespace {

// A positive entry count, or 0 when `text` is not one.
int64_t ParseEntries(std::string_view text) {
  int64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return (error == std::errc() && stop == end && value > 0) ? value : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t entries = argc == 3 ? ParseEntries(argv[1]) : 0;
  if (entries == 0) {
    std::cerr << "usage: jek_make_playlist ENTRIES FILE\n";
    return 2;
  }
  const jek::bench::PlaylistFile file = jek::bench::MakePlaylistFile(entries);
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(file.bytes.data(), static_cast<std::streamsize>(file.bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "jek_make_playlist: cannot write '" << argv[2] << "'\n";
    return 1;
  }
  std::cout << argv[2] << ": " << file.entries << " entries, " << file.lines.size() << " lines, "
            << file.bytes.size() << " bytes\n";
  return 0;
}
