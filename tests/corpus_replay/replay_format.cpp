// SPDX-License-Identifier: MIT
#include "tests/corpus_replay/replay_format.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace jek::replay {
namespace {

// Turns a list of files into one comparable text. RunReplay loads each file, cuts it into lines
// and passes them to the caller's function once per settings row; that function reports entries
// and errors to the ReplayOutput, which appends to one string and counts as it goes. The order
// File, Reading, entries and errors, Written matters, because an entry's line names neither its
// file nor its settings. The output file is opened only after the last reading, so an exception
// before then leaves an earlier output as it was.
constexpr ReadSettings kReadSettings[] = {{1, 1}, {0, 1}, {1, 0}, {0, 0}};

void AppendQuoted(std::string& out, std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char c : bytes) {
    // As a signed char, 0xE9 would be negative and its shift would index before kHex; unsigned, it
    // gives e and 9.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x20 && b < 0x7F && b != '\\' && b != '"') {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  out += '"';
}

// 64-bit FNV-1a: a fingerprint of a written text that may run to megabytes.
uint64_t Fingerprint(std::string_view bytes) noexcept {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    // Without the cast, a signed char of 0x80 or more would be sign-extended and flip the upper 56
    // bits too.
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

}  // namespace

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    std::string_view line = bytes.substr(0, feed);
    // A CR at the very end of the bytes, with no line feed after it, stays in its line.
    if (feed != std::string_view::npos && !line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    // npos + 1 wraps to 0, so without this break the loop would push the last line forever.
    if (feed == std::string_view::npos) break;
    bytes.remove_prefix(feed + 1);
  }
  return lines;
}

std::span<const ReadSettings> AllReadSettings() noexcept { return kReadSettings; }

std::vector<std::string> ReadPathList(const std::string& list_path) {
  const std::string bytes = ReadFileBytes(list_path);
  std::vector<std::string> paths;
  for (const std::string_view line : SplitLines(bytes)) {
    if (!line.empty()) paths.emplace_back(line);
  }
  return paths;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open '" + path + "'");
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) throw std::runtime_error("cannot read '" + path + "'");
  return bytes;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes what is still buffered, so the test after it also catches a failed last write.
  file.close();
  if (!file) throw std::runtime_error("cannot write '" + path + "'");
}

void ReplayOutput::File(std::string_view path, std::size_t bytes, std::size_t line_count) {
  ++files_;
  lines_ += static_cast<int64_t>(line_count);
  text_ += "file ";
  AppendQuoted(text_, path);
  text_ += ' ' + std::to_string(bytes) + " bytes " + std::to_string(line_count) + " lines\n";
}

void ReplayOutput::Reading(const ReadSettings& settings) {
  // to_string prints the uint8_t flags as digits; streamed, they would come out as raw characters.
  text_ += "read strip " + std::to_string(settings.strip_ext) + " extinf " +
           std::to_string(settings.use_ext_inf) + '\n';
}

void ReplayOutput::Entry(int64_t line, int32_t duration, std::string_view title,
                         std::string_view path) {
  ++entries_;
  text_ += std::to_string(line) + ' ' + std::to_string(duration) + ' ';
  AppendQuoted(text_, title);
  text_ += ' ';
  AppendQuoted(text_, path);
  text_ += '\n';
}

void ReplayOutput::Error(int64_t line, std::string_view message) {
  ++errors_;
  text_ += std::to_string(line) + " error ";
  AppendQuoted(text_, message);
  text_ += '\n';
}

void ReplayOutput::Written(std::string_view text) {
  // A stream of its own keeps std::hex from reaching other numbers; the size goes in before it and
  // stays decimal.
  std::ostringstream line;
  line << "written " << text.size() << " bytes, fingerprint " << std::hex << Fingerprint(text)
       << '\n';
  text_ += line.str();
}

void ReplayOutput::Summary() { text_ += Totals() + '\n'; }

std::string ReplayOutput::Totals() const {
  return std::to_string(files_) + " files, " + std::to_string(lines_) + " lines, " +
         std::to_string(entries_) + " entries, " + std::to_string(errors_) + " raised lines";
}

void RunReplay(std::string_view name, const std::string& list_path, const std::string& out_path,
               const ReadAndWrite& read_and_write) {
  ReplayOutput out;
  for (const std::string& path : ReadPathList(list_path)) {
    // The line views point into this string, so it must outlive all four readings.
    const std::string bytes = ReadFileBytes(path);
    const std::vector<std::string_view> lines = SplitLines(bytes);
    out.File(path, bytes.size(), lines.size());
    for (const ReadSettings& settings : AllReadSettings()) {
      out.Reading(settings);
      // The argument is evaluated first, so the entries and errors it reports precede the line
      // Written adds.
      out.Written(read_and_write(lines, settings, out));
    }
  }
  out.Summary();
  WriteFileBytes(out_path, out.Text());
  std::cerr << name << ": " << out.Totals() << '\n';
}

}  // namespace jek::replay
