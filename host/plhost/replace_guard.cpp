/*
 * Keeps an existing file from being overwritten by a lossy conversion; the disk is asked only when
 * there are losses and `force` is not set.
 */
#include "host/plhost/replace_guard.h"

#include "host/plhost/console_output.h"
#include "host/text_codes.h"
#include "host/windows_api.h"

namespace jek::plhost {

bool PathExists(const std::string& path) {
  return GetFileAttributesW(host::Utf8ToWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool MayReplace(const std::string& out, int losses, bool force) {
  if (losses == 0 || force || !PathExists(out)) return true;
  WriteErr("plhost: '" + out + "' left as it was; --force replaces it\n");
  return false;
}

}  // namespace jek::plhost
