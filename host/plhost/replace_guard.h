// The rule for replacing an existing file with a conversion that loses
// something: it is not done unless asked for with --force, so that a
// playlist is never replaced by less than it held by accident.
#pragma once

#include <string>

namespace jek::plhost {

// Whether something (a file or a folder) exists at `path` (UTF-8). Never
// throws but std::bad_alloc.
bool PathExists(const std::string& path);

// Whether `out` may be replaced by a text that loses `losses` things of its
// input: when nothing is lost, when `force` is set, or when `out` does not
// exist yet. When not, says so on standard error ("plhost: 'OUT' left as
// it was; --force replaces it"). Never throws but std::bad_alloc.
bool MayReplace(const std::string& out, int losses, bool force);

}  // namespace jek::plhost
