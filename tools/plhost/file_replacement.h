/* SPDX-License-Identifier: MIT */
// Replacing a file so that it holds either its old bytes or all the new
// ones: the new text goes to a temporary file beside it, which takes its
// place in one rename (keeping its attributes) only once it is complete and
// flushed. The file replaced is the one named when the run began, proven by
// its identity (file_io.h) before and after the rename; plhost removes no
// file but its own temporary one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "host/unique_resource.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/file_names.h"
#include "tools/plhost/interruption.h"

namespace jek::plhost {

// The name part of this run's temporary file for OUT's name `name`:
// ".NAME.plhost-PID.tmp", NAME cut to 64 characters; when a file of that
// name is there already, attempt N (from 1) is ".NAME.plhost-PID-N.tmp". A
// run that was killed leaves a file that the next one recognises by it.
std::wstring TemporaryName(std::wstring_view name, unsigned long pid, unsigned attempt = 0);

// Throws FileError, saying that no file was changed, when `path` (UTF-8)
// cannot name an OUT of its own: a device name or a name changed on its way
// (RequireFileName). Reads nothing.
void RequireOutputName(const std::string& path);

class FileReplacement final : private AbandonedWork {
 public:
  // Prepares to replace (or create) the file at `path` (UTF-8). Refuses
  // with FileError the names file_names.h refuses (devices, names changed on
  // their way or by Windows, names that several files answer to), a folder,
  // a pipe or a device, a read-only file and a file with more than one name
  // (hard links, which a replacement would part); follows a symbolic link
  // to its target, refusing a link whose target is missing. Tells on
  // standard error of each file in the target's folder that looks left by a
  // stopped run (and how to remove it), then creates this run's temporary
  // file there, under a name no file has. Refuses, too, a target that is
  // the file `input` (UTF-8, the playlist being read; empty when there is
  // none) names, reached under another name (a link to it, a link to its
  // folder, or `input` a link to the target): replacing it would write over
  // the input. The same name as `input` rewrites it in place, which is
  // allowed. Throws FileError and std::bad_alloc.
  explicit FileReplacement(const std::string& path, const std::string& input = {});
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the temporary file (the file this run made, whatever its name
  // by then) unless Commit put it in place; tells on standard error when it
  // is still there. From here on (and from Commit on) Ctrl-C's ending of
  // the run (interruption.h) no longer comes; until then that ending
  // removes the temporary file itself.
  ~FileReplacement();

  // Where the new bytes go; its writes throw FileError naming the file.
  BufferedOutput& output() noexcept { return *output_; }

  // Writes what is held, flushes and closes the temporary file and puts it
  // in place of the target in one rename (MoveFileExW), the target's hidden,
  // system, archive and not-indexed attributes given to it first. Refuses
  // when the target's name leads to another file than at the start (another
  // program replaced or created it meanwhile), and proves afterwards that the
  // name leads to the new file. Throws FileError; the target is then as it
  // was, and the temporary file is removed.
  void Commit();

  // Commits, unless the new text loses `losses` things of what it was made
  // from, the target existed before and `force` is not set: then says so on
  // standard error ("plhost: 'OUT' left as it was; --force replaces it", or
  // Unchanged() when it is gone) and leaves the target as it was (the
  // temporary file goes with this object).
  // Whether it committed. Throws as Commit.
  bool CommitUnlessLossy(int64_t losses, bool force);

  // What a run that commits nothing says of the target, true when it is
  // said: "'OUT' left as it was" when it existed before and is still the
  // same file, "'OUT' not written" when it is new, and when it is gone or
  // another file "'OUT' not written; it no longer exists (another program
  // removed it)", "...; its folder no longer exists", "...; another program
  // put another file in its place". Throws std::bad_alloc.
  std::string Unchanged() const;

 private:
  std::string Abandon() noexcept override;
  // Removes the temporary file; tells on standard error when it is still
  // there, or may be.
  void RemoveTemporary() noexcept;
  // Tells on standard error that the temporary file may be left where its
  // folder went, when another folder has taken the folder's name.
  void TellMovedTemporary() const noexcept;
  void CreateTemporary(const std::wstring& folder, const std::wstring& name,
                       const std::string& shown_folder);
  // Throws FileError when the target is `input`'s file under another name.
  void RequireOtherThanInput(const std::string& input) const;
  // The identity of the file that `target_` leads to now; nothing when
  // there is none.
  std::optional<FileIdentity> TargetIdentity() const;
  // Whether the target's folder is now another folder than at the start
  // (moved, replaced by a link or another folder, removed).
  bool FolderMoved() const;
  // Throws FileError when FolderMoved.
  void RequireSameFolder() const;
  // Throws FileError when the target, there when plhost began, has been made
  // read-only or given more names (hard links) since.
  void RequireStillReplaceable() const;

  std::string path_;          // as given, for messages
  std::wstring target_;       // the file replaced, in the file API's form
  std::wstring temp_;         // the temporary file, in the file API's form
  std::string temp_name_;     // the temporary file, for messages
  unsigned long attributes_;  // the target's, or INVALID_FILE_ATTRIBUTES when it is new
  std::wstring folder_;       // the target's folder, full path, as it was then
  std::string folder_sight_;  // that folder's FolderSight at the start
  std::string shown_folder_;  // that folder for messages
  std::optional<FileIdentity> target_identity_;  // the target's at the start, when it exists
  std::optional<FileIdentity> temp_identity_;    // the temporary file's
  NameCase target_case_ = NameCase::kExact;      // how the target's name must answer
  FileHandle file_;
  std::unique_ptr<BufferedOutput> output_;
  bool committed_ = false;
};

// What a run that does not write `path` (UTF-8) says of it: "'OUT' left as
// it was" when it exists, "'OUT' not written" when it does not.
std::string UnchangedText(const std::string& path, bool exists);

// Makes the FileReplacement of `out` (UTF-8) for a run that reads `in`,
// whose refusals are thrown as they are (they say that OUT was left as it
// is), and returns what
// `work(replacement)` returns; a FileError (InputChanged as InputChanged),
// an Interrupted, a host::PluginFault or a host::CallingConventionError that
// leaves `work` is thrown on with "; " and replacement.Unchanged() (as it is
// then) added to its message.
template <class Work>
int ReplacingOut(const std::string& in, const std::string& out, Work&& work) {
  FileReplacement replacement(out, in);
  try {
    return work(replacement);
  } catch (const InputChanged& error) {
    throw InputChanged(error.what() + ("; " + replacement.Unchanged()));
  } catch (const FileError& error) {
    throw FileError(error.what() + ("; " + replacement.Unchanged()));
  } catch (const Interrupted&) {
    // This thread ends the run: the line tells OUT as it is once the
    // ending is claimed.
    EndRunHere();
    throw Interrupted("interrupted; " + replacement.Unchanged());
  } catch (const host::PluginFault& fault) {
    throw host::PluginFault(fault.what() + ("; " + replacement.Unchanged()));
  } catch (const host::CallingConventionError& error) {
    throw host::CallingConventionError(error.what() + ("; " + replacement.Unchanged()));
  }
}

}  // namespace jek::plhost
