// SPDX-License-Identifier: MIT
#include "tools/plhost/planned_out.h"

#include <string_view>
#include <utility>

#include "host/windows_api.h"
#include "tools/plhost/console_output.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/file_system.h"
#include "util/grown_text.h"
#include "util/long_path.h"
#include "util/text_codes.h"

namespace jek::plhost {
namespace {

// The folder part of `out` (a name as given), without its last separator.
std::wstring FolderOf(const std::wstring& out) {
  const std::size_t slash = out.find_last_of(L"\\/");
  // A name without a separator lies in the current folder, or in its drive's: "a.m3u" gives ".",
  // "C:a.m3u" gives "C:".
  if (slash == std::wstring::npos)
    return out.size() >= 2 && out[1] == L':' ? out.substr(0, 2) : L".";
  return slash == 0 ? out.substr(0, 1) : out.substr(0, slash);
}

// Holds no space, which FolderPart relies on to find where the file's part ends.
std::string IdentityText(const FileIdentity& identity) {
  return std::to_string(identity.volume) + ":" + std::to_string(identity.index);
}

// The folder's part of a sight: what follows the file's.
std::string_view FolderPart(std::string_view sight) {
  // Only the first space divides, so spaces in the folder's path do no harm: "7:12 7:3 C:\My
  // Lists" gives "7:3 C:\My Lists".
  const std::size_t space = sight.find(' ');
  return space == std::string_view::npos ? sight : sight.substr(space + 1);
}

// One plan for the whole process, replaced by each SetPlannedOut; empty means that nothing is
// compared.
std::string& Planned() {
  static std::string planned;
  return planned;
}

}  // namespace

std::wstring FinalFolderPath(const std::wstring& full) {
  const FileHandle folder = OpenToLookAt(util::LongPathForm(full));
  if (!folder.valid()) return {};
  const std::wstring final_path = util::GrownText(MAX_PATH, [&folder](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(folder.get(), buffer, size, 0);
  });
  return PlainPath(final_path);
}

std::string FolderSight(const std::wstring& full) {
  const FileHandle folder = OpenToLookAt(util::LongPathForm(full));
  // The sight of a lost folder is empty, which differs from that of a folder seen earlier, so
  // RequireOutAsPlanned tells of the folder.
  if (!folder.valid()) return {};
  const std::optional<FileIdentity> identity = IdentityOf(folder.get());
  const std::wstring final_path = util::GrownText(MAX_PATH, [&folder](wchar_t* buffer, DWORD size) {
    return GetFinalPathNameByHandleW(folder.get(), buffer, size, 0);
  });
  // Without an identity the path alone still tells folders apart.
  return (identity ? IdentityText(*identity) : std::string("-")) + " " +
         util::WideToUtf8(PlainPath(final_path));
}

std::string SightOfOut(const std::string& out) {
  // Stays "-" for a file that cannot be opened or identified, so a new OUT that another program
  // makes meanwhile changes the sight.
  std::string file = "-";
  const FileHandle opened = OpenToLookAt(FileApiPath(out));
  if (opened.valid()) {
    if (const std::optional<FileIdentity> identity = IdentityOf(opened.get())) {
      file = IdentityText(*identity);
    }
  }
  // Made full first, so that a relative name is looked up from the current directory.
  const std::wstring folder = util::FullPath(FolderOf(util::Utf8ToWide(out)));
  return file + " " + FolderSight(folder);
}

void SetPlannedOut(std::string sight) { Planned() = std::move(sight); }

std::string MovedFolderText(const std::string& shown) {
  return "its folder " + Quoted(shown) +
         " is no longer the folder it was when plhost began (another program moved, replaced "
         "or removed it)";
}

void RequireOutAsPlanned(const std::string& out) {
  const std::string& planned = Planned();
  if (planned.empty()) return;
  const std::string now = SightOfOut(out);
  if (now == planned) return;
  // The folder is compared first: when it was replaced, the file's part often differs too, and the
  // folder is the cause to name.
  if (FolderPart(now) != FolderPart(planned)) {
    throw FileError(Quoted(out) + ": " +
                    MovedFolderText(util::WideToUtf8(FolderOf(util::Utf8ToWide(out)))));
  }
  // Only the file's part differs here, as when "- 7:3 C:\Lists" was planned and "7:12 7:3
  // C:\Lists" is found.
  throw FileError(Quoted(out) +
                  " is no longer the file it was when plhost began (another program replaced, "
                  "removed or made it)");
}

}  // namespace jek::plhost
