// Replacing a file the way Windows replaces files, so that it holds either
// its old bytes or all the new ones: the new text goes to a temporary file
// beside it, which takes its place (keeping its attributes) only once it is
// complete and flushed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "host/unique_resource.h"
#include "tools/plhost/buffered_output.h"
#include "tools/plhost/file_io.h"
#include "tools/plhost/interruption.h"

namespace jek::plhost {

// The name part of this run's temporary file for OUT's name `name`:
// ".NAME.plhost-PID.tmp", NAME cut to 64 characters; a run that was killed
// leaves a file that the next one recognises by it.
std::wstring TemporaryName(std::wstring_view name, unsigned long pid);

class FileReplacement {
 public:
  // Prepares to replace (or create) the file at `path` (UTF-8). Refuses
  // with FileError a folder, a read-only file and a file with more than one
  // name (hard links, which a replacement would part); follows a symbolic
  // link to its target, refusing a link whose target is missing. Removes
  // the temporary files that killed runs left in the target's folder, each
  // told on standard error, then creates this run's there. Throws FileError
  // and std::bad_alloc.
  explicit FileReplacement(const std::string& path);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Removes the temporary file unless Commit put it in place.
  ~FileReplacement();

  // Where the new bytes go; its writes throw FileError naming the file.
  BufferedOutput& output() noexcept { return *output_; }

  // Writes what is held, flushes and closes the temporary file and puts it
  // in place of the target: ReplaceFileW over an existing file (its
  // attributes kept), a move where there was none. Throws FileError; the
  // target is then as it was, and the temporary file is removed.
  void Commit();

  // Commits, unless the new text loses `losses` things of what it was made
  // from, the target existed before and `force` is not set: then says so on
  // standard error ("plhost: 'OUT' left as it was; --force replaces it") and
  // leaves the target as it was (the temporary file goes with this object).
  // Whether it committed. Throws as Commit.
  bool CommitUnlessLossy(int64_t losses, bool force);

  // "'OUT' left as it was" when the target existed before, "'OUT' not
  // written" when it is new: what a run that commits nothing says of it.
  std::string Unchanged() const;

 private:
  std::string path_;          // as given, for messages
  std::wstring target_;       // the file replaced, in the file API's form
  std::wstring temp_;         // the temporary file, in the file API's form
  std::string temp_name_;     // the temporary file, for messages
  unsigned long attributes_;  // the target's, or INVALID_FILE_ATTRIBUTES when it is new
  host::UniqueHandle file_;
  std::unique_ptr<BufferedOutput> output_;
  bool committed_ = false;
};

// What a run that does not write `path` (UTF-8) says of it: "'OUT' left as
// it was" when it exists, "'OUT' not written" when it does not.
std::string UnchangedText(const std::string& path, bool exists);

// Makes the FileReplacement of `out` (UTF-8), whose refusals are thrown as
// they are (they say that OUT was left as it is), and returns what
// `work(replacement)` returns; a FileError or an Interrupted that leaves
// `work` is thrown on with "; " and replacement.Unchanged() added to its
// message, and so is a host::PluginFault.
template <class Work>
int ReplacingOut(const std::string& out, Work&& work) {
  FileReplacement replacement(out);
  const std::string left = "; " + replacement.Unchanged();
  try {
    return work(replacement);
  } catch (const FileError& error) {
    throw FileError(error.what() + left);
  } catch (const Interrupted&) {
    throw Interrupted("interrupted" + left);
  } catch (const host::PluginFault& fault) {
    throw host::PluginFault(fault.what() + left);
  }
}

}  // namespace jek::plhost
