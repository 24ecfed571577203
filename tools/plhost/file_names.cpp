// SPDX-License-Identifier: MIT
#include "tools/plhost/file_names.h"

#include <algorithm>
#include <vector>

#include "host/unique_resource.h"
#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_system.h"
#include "util/ascii.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The last part of `path`: after its last separator, or after "X:".
std::string_view LastPart(std::string_view path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash != std::string_view::npos) return path.substr(slash + 1);
  if (path.size() >= 2 && path[1] == ':') return path.substr(2);
  return path;
}

bool IsBlankOrDot(char c) { return c == ' ' || c == '.'; }

// The devices whose names need a digit: COM and LPT with 1-9, or with the
// superscript 1, 2 or 3 (UTF-8 C2 B9, C2 B2, C2 B3).
std::optional<std::string> NumberedDevice(std::string_view upper) {
  for (const std::string_view stem : {"COM", "LPT"}) {
    if (!upper.starts_with(stem)) continue;
    const std::string_view digit = upper.substr(stem.size());
    if (digit.size() == 1 && digit[0] >= '1' && digit[0] <= '9') return std::string(upper);
    for (const std::string_view superscript : {"\xC2\xB9", "\xC2\xB2", "\xC2\xB3"}) {
      if (digit == superscript) return std::string(upper);
    }
  }
  return std::nullopt;
}

// The most a name (of a file or a folder) may hold: UTF-16 characters on
// Windows, bytes on the Unix file systems Wine shows.
constexpr std::size_t kLongestName = 255;

// Whether this process runs under Wine, whose ntdll exports its version.
bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

// The number of UTF-16 characters of `utf8`.
std::size_t Utf16Length(std::string_view utf8) {
  std::size_t length = 0;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // A lead byte of four (a surrogate pair) counts twice; continuation bytes not at all.
    if ((byte & 0xC0) != 0x80) length += byte >= 0xF0 ? 2 : 1;
  }
  return length;
}

// Whether `path` holds a colon past its drive ("C:", also after "\\?\" or
// "\\.\").
bool ColonPastDrive(std::string_view path) {
  if (path.starts_with("\\\\?\\") || path.starts_with("\\\\.\\")) path.remove_prefix(4);
  if (path.size() >= 2 && path[1] == ':' && util::AsciiLower(path[0]) >= 'a' &&
      util::AsciiLower(path[0]) <= 'z') {
    path.remove_prefix(2);
  }
  return path.find(':') != std::string_view::npos;
}

}  // namespace

std::optional<std::string> DeviceName(std::string_view path) {
  std::string_view part = LastPart(path);
  // What stands before an extension or a stream name, without the blanks
  // Windows drops there.
  part = part.substr(0, part.find_first_of(".:"));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  const std::string upper = util::AsciiUpper(part);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (upper == device) return upper;
  }
  return NumberedDevice(upper);
}

std::optional<std::string> LostCharacterText(std::string_view path) {
  if (path.find(kReplacementCharacter) == std::string_view::npos) return std::nullopt;
  return "holds U+FFFD, the mark of a character lost on the way to Windows (under Wine: bytes of "
         "the Unix name that are not UTF-8, which other names share); it cannot be told which "
         "file it names";
}

std::optional<std::string> LostCharacterInFolderText(const std::string& path) {
  const std::wstring full = util::FullPath(util::Utf8ToWide(path));
  if (full.find(L'\xFFFD') == std::wstring::npos) return std::nullopt;
  return "lies in a folder whose name holds U+FFFD (" + Quoted(util::WideToUtf8(full)) +
         "), the mark of a character lost on the way to Windows (under Wine: bytes of the Unix "
         "name that are not UTF-8, which other names share); it cannot be told which file it "
         "names";
}

void RequireFileName(const std::string& path) {
  if (const auto device = DeviceName(path)) {
    throw FileError(Quoted(path) + " names the Windows device " + *device +
                    " (Windows keeps that name for the device, whatever the extension and the "
                    "folder), not a file");
  }
  if (const auto lost = LostCharacterText(path)) throw FileError(Quoted(path) + " " + *lost);
  if (const auto lost = LostCharacterInFolderText(path)) {
    throw FileError(Quoted(path) + " " + *lost);
  }
  if (ColonPastDrive(path)) {
    // (On Windows "o.m3u:s.m3u" is the data stream s.m3u of o.m3u.)
    throw FileError(InvalidNameText(path));
  }
}

std::wstring PlainPath(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + path.substr(8);
  if (path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\")) return path.substr(4);
  return path;
}

std::wstring LongPathOf(const std::wstring& full_path) {
  std::wstring spelt = Files().LongName(full_path);
  if (spelt.empty() ||
      CompareStringOrdinal(spelt.c_str(), static_cast<int>(spelt.size()), full_path.c_str(),
                           static_cast<int>(full_path.size()), TRUE) == CSTR_EQUAL) {
    return full_path;
  }
  return spelt;
}

bool SameName(const std::string& a, const std::string& b) {
  const std::wstring a_path = LongPathOf(util::FullPath(PlainPath(util::Utf8ToWide(a))));
  const std::wstring b_path = LongPathOf(util::FullPath(PlainPath(util::Utf8ToWide(b))));
  return CompareStringOrdinal(a_path.c_str(), static_cast<int>(a_path.size()), b_path.c_str(),
                              static_cast<int>(b_path.size()), TRUE) == CSTR_EQUAL;
}

void RequireExactName(const std::string& path, std::string_view kind) {
  // The "\\?\" form hands Windows every name as it is.
  if (path.starts_with("\\\\?\\")) return;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("\\/", start), path.size());
    const std::string_view part = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == "." || part == ".." || !IsBlankOrDot(part.back())) continue;
    std::string_view kept = part;
    while (!kept.empty() && IsBlankOrDot(kept.back())) kept.remove_suffix(1);
    const std::string what = part.back() == ' ' ? "a blank" : "a full stop";
    if (end == path.size()) {
      throw FileError(Quoted(path) + " ends in " + what +
                      ", which Windows drops from a name: it would be the " + std::string(kind) +
                      " " + Quoted(std::string(kept)));
    }
    throw FileError(
        Quoted(path) + " names a folder " + Quoted(std::string(part)) + " that ends in " + what +
        ", which Windows drops from a name: it would be the folder " + Quoted(std::string(kept)));
  }
}

void RequireOneFileAnswers(const std::string& path, const std::wstring& api_path,
                           NameCase name_case) {
  const std::size_t slash = api_path.find_last_of(L"\\/");
  const std::wstring folder = slash == std::wstring::npos ? L"" : api_path.substr(0, slash + 1);
  const std::wstring name = api_path.substr(folder.size());
  if (name.empty()) return;
  // The name with its last character a wildcard: a pattern gives every
  // entry that answers to it in any case (the name itself would give one at
  // most), and far fewer entries than the whole folder.
  std::wstring pattern = folder + name;
  pattern.back() = L'?';
  WIN32_FIND_DATAW found{};
  const UniqueFind find(FindFirstFileW(pattern.c_str(), &found));
  if (!find.valid()) return;
  std::vector<std::string> answering;
  do {
    const std::wstring_view entry = found.cFileName;
    if (CompareStringOrdinal(entry.data(), static_cast<int>(entry.size()), name.data(),
                             static_cast<int>(name.size()), TRUE) == CSTR_EQUAL) {
      answering.push_back(Quoted(util::WideToUtf8(entry)));
    }
  } while (FindNextFileW(find.get(), &found));
  const std::string exact = Quoted(util::WideToUtf8(name));
  const bool named = std::find(answering.begin(), answering.end(), exact) != answering.end();
  if (answering.size() == 1 && name_case == NameCase::kExact && !named) {
    throw FileError(Quoted(path) + " is not there, but " + answering.front() +
                    " answers to it, a name that differs in case");
  }
  // Windows opens the entry of the very name when there is one.
  if (answering.size() < 2 || (named && name_case == NameCase::kOpenedAsNamed)) return;
  std::string listed;
  for (const std::string& entry : answering) listed += (listed.empty() ? "" : ", ") + entry;
  throw FileError(Quoted(path) + " is ambiguous: " + std::to_string(answering.size()) +
                  " files of its folder answer to it (" + listed +
                  "), names that differ only in case");
}

std::string InvalidNameText(const std::string& path) {
  return Quoted(path) +
         " is no name that Windows allows (a name holds no control character and none of "
         "< > : \" | ? *)";
}

std::optional<std::string> TooLongName(const std::string& path) {
  // The prefix of the "\\?\" form is no name.
  std::string_view rest = path;
  if (rest.starts_with("\\\\?\\")) rest.remove_prefix(4);
  const bool under_wine = UnderWine();
  std::size_t start = 0;
  while (start <= rest.size()) {
    const std::size_t end = std::min(rest.find_first_of("\\/", start), rest.size());
    const std::string_view part = rest.substr(start, end - start);
    start = end + 1;
    const std::string which = end == rest.size() ? "the name" : "the name of a folder in it";
    if (const std::size_t length = Utf16Length(part); length > kLongestName) {
      return which + " is too long: " + std::to_string(length) +
             " characters, where a file name has at most " + std::to_string(kLongestName);
    }
    if (under_wine && part.size() > kLongestName) {
      return which + " is too long: " + std::to_string(part.size()) +
             " bytes of UTF-8, where a name of a Unix folder has at most " +
             std::to_string(kLongestName);
    }
  }
  return std::nullopt;
}

std::optional<std::string> MissingDrive(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || util::AsciiLower(path[0]) < 'a' ||
      util::AsciiLower(path[0]) > 'z') {
    return std::nullopt;
  }
  const std::wstring root = {static_cast<wchar_t>(path[0]), L':', L'\\'};
  if (GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR) return std::nullopt;
  return "there is no drive " + std::string(1, static_cast<char>(path[0] & ~0x20)) + ":";
}

}  // namespace jek::plhost
