/* SPDX-License-Identifier: MIT */
// Whether a file name on plhost's command line names one file, and which:
// names that Windows keeps for devices, names that were changed on their
// way to Windows, names that Windows itself would change, and names that
// more than one file of their folder answers to.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace jek::plhost {

// The device that the last part of `path` (UTF-8) names, in capitals
// ("AUX", "COM1", "LPT³"), or nothing: CON, PRN, AUX, NUL, COM1-COM9 and
// LPT1-LPT9 (also with the superscript digits 1, 2 and 3), CONIN$ and
// CONOUT$, in any case and with any extension, and with blanks before the
// extension, which Windows takes for the device whatever folder the path
// names. Throws std::bad_alloc.
std::optional<std::string> DeviceName(std::string_view path);

// "holds U+FFFD, ...": why no file can be told for `path` (UTF-8), when it
// holds the mark of a character lost on its way to Windows; none when it
// holds none. Reads nothing.
std::optional<std::string> LostCharacterText(std::string_view path);
// "lies in a folder whose name holds U+FFFD (...), ...": the same of the
// full path of `path` (UTF-8; a relative one from the current folder, whose
// name may have lost a character where `path` lost none); none when it
// holds none. Reads the current folder's name only.
std::optional<std::string> LostCharacterInFolderText(const std::string& path);

// Throws FileError, naming `path` (UTF-8) and saying why, when it cannot
// name a file of its own: a device name (DeviceName), U+FFFD in it (the
// mark of a character lost in a conversion: under Wine, bytes of a Unix
// name that are not UTF-8, which several names share), or a colon past
// its drive ("o.m3u:s.m3u", which Windows takes for the data stream s.m3u
// of o.m3u, and which names no file of its own anywhere: a colon is none of
// the characters a name may hold). Reads nothing.
void RequireFileName(const std::string& path);

// `path` without the "\\?\" prefix of the long form or the "\\.\" of the
// device form, which name the same file as the plain form.
std::wstring PlainPath(const std::wstring& path);

// Whether `a` and `b` (UTF-8) are two spellings of one name ("in.m3u",
// ".\IN.M3U", "\\?\Z:\...\in.m3u", its 8.3 short name "IN~1.M3U"): the
// same full path in any case once each is in its plain form and each name
// in it spelt out (FileSystem::LongName). Another name of the same file (a
// link) is not. Throws std::bad_alloc.
bool SameName(const std::string& a, const std::string& b);

// `full_path` (a full path, of a file that exists) with the 8.3 short
// names in it spelt out; as it is when that changes nothing but case (the
// case given is the one a replacement keeps) or cannot be told. Throws
// std::bad_alloc.
std::wstring LongPathOf(const std::wstring& full_path);

// Throws FileError when Windows would open another name than `path`
// (UTF-8): a part of it (the file's name or a folder's) ends in a full stop
// or a blank, which Windows drops ("." and ".." are kept; a path in the
// "\\?\" form is taken as it is). `kind` is what the path names, as the
// message calls it ("file", "folder"). Reads nothing.
void RequireExactName(const std::string& path, std::string_view kind = "file");

// How strictly RequireOneFileAnswers takes a name.
enum class NameCase {
  kAny,            // any one entry may answer, in any case (a link's target)
  kOpenedAsNamed,  // to open: the entry of the very name, or the one entry that answers
  kExact,          // to replace: the one entry that answers, in the very case
};

// Throws FileError when more than one entry of the folder of `path` (UTF-8;
// the file API's form `api_path`) answers to its name: names that differ
// only in case, which Windows takes for one name but a case-sensitive
// folder (Wine's, or one of Windows made case-sensitive) holds apart;
// with kOpenedAsNamed not when one of them is the very name, which Windows
// opens. With kExact, also when the one entry that answers differs in case
// (a file Windows would take for it, but not the file named). Nothing when
// the folder cannot be read. Throws std::bad_alloc.
void RequireOneFileAnswers(const std::string& path, const std::wstring& api_path,
                           NameCase name_case);

// What a message says of a name that Windows refuses as a name
// (ERROR_INVALID_NAME): "'a*b.m3u' is no name that Windows allows ...".
std::string InvalidNameText(const std::string& path);

// Why a name that Windows could not find leads nowhere, when that is not
// the system's "not found": "there is no drive A:". Nothing otherwise.
std::optional<std::string> MissingDrive(const std::string& path);

// Why no file can have the name `path` (UTF-8), for its length: "the name
// is too long: 300 characters, where a file name has at most 255" (or a
// folder's name in it). Windows takes 255 UTF-16 characters for a name;
// under Wine a Unix folder takes 255 bytes of UTF-8. Nothing when every
// part fits. Reads nothing; throws std::bad_alloc.
std::optional<std::string> TooLongName(const std::string& path);

}  // namespace jek::plhost
