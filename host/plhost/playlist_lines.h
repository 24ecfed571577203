// Splitting a playlist file into lines the way a host hands them over.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace jek::plhost {

// The lines of `text` with their breaks removed: CR LF, LF and a lone CR
// each end a line. A last line without a break counts; the empty text after
// a final break does not. Every other character (NUL included) stays.
std::vector<std::string_view> SplitLines(std::string_view text);
std::vector<std::wstring_view> SplitLines(std::wstring_view text);

// The extension of a file name with its full stop (".m3u"): the text from the
// last '.' after the last '\', '/' or ':'; empty when there is none.
std::string_view ExtensionOf(std::string_view file_name) noexcept;

}  // namespace jek::plhost
