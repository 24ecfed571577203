/* SPDX-License-Identifier: MIT */
// Whether a file can be loaded as a plug-in at all, told before any check
// runs: a missing file, a folder, an empty file or one that is no 32-bit
// Windows DLL is one short message, not a failure of every check.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace jek::check {

// The file cannot be loaded; what() names it (UTF-8) and says why in words.
class PluginFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The words for a file that is not what a plug-in is.
inline constexpr std::string_view kNotA32BitDll = "it is not a 32-bit Windows DLL";
inline constexpr std::string_view kFolderNotDll = "it is a folder, not a DLL";
inline constexpr std::string_view kProgramNotDll = "it is a Windows program, not a DLL";

// Why Windows refused to load a file with the error `code`, in words: the
// common reasons written out, others by number with their system text, its
// inserts ("%1") named rather than left unfilled.
std::string LoadFailureReason(uint32_t code);

// Why the file cannot be loaded as a plug-in, in words ("there is no such
// file", "it is a folder, not a DLL", "it is an empty file", "it is not a
// 32-bit Windows DLL", "it is a Windows program, not a DLL", ...), or none
// when it is a 32-bit x86 DLL (IMAGE_FILE_DLL set, machine i386) that maps as
// an image without running any of its code (no entry point, no imports).
std::optional<std::string> UnloadableReason(const std::filesystem::path& plugin);

// Maps the file as an image without running any of its code (no entry
// point, no imports) and lets it go again. Throws PluginFileError, naming
// the file and UnloadableReason's words, when it cannot be loaded.
void RequireLoadableImage(const std::filesystem::path& plugin);

}  // namespace jek::check
