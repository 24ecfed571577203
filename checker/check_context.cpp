#include "checker/check_context.h"

#include "checker/plugin_file.h"
#include "util/hex.h"
#include "util/text_codes.h"

namespace jek::check {

host::Plugin CheckContext::Load() const {
  // The plug-in gets the publication without a share in it: a check stopped by
  // an access violation never destroys the plug-in it loaded, and the run must
  // still withdraw the publication when it ends.
  std::shared_ptr<const host::PublishedManager> unowned(std::shared_ptr<void>(),
                                                        publication_.get());
  try {
    return host::Plugin(plugin_.wstring(), std::move(unowned));
  } catch (const host::LoadError& error) {
    if (error.code() == 0) throw;  // a missing export, named in the message
    throw host::LoadError("cannot load the plug-in '" + host::WideToUtf8(plugin_.wstring()) +
                              "': " + LoadFailureReason(error.code()),
                          error.code());
  }
}

host::HostText CheckContext::Text(std::string_view bytes) {
  return host::HostText(CheckMemory::Functions(), bytes);
}

host::HostText CheckContext::Var() { return host::HostText(CheckMemory::Functions()); }

bool CheckContext::Expect(bool ok, const std::string& what) {
  if (!ok) failures_.push_back(what);
  return ok;
}

bool CheckContext::ExpectText(std::string_view actual, std::string_view expected,
                              const std::string& what) {
  return Expect(actual == expected,
                what + ": " + Quoted(actual) + " where " + Quoted(expected) + " was due");
}

bool CheckContext::ExpectNumber(int64_t actual, int64_t expected, const std::string& what) {
  return Expect(actual == expected, what + ": " + std::to_string(actual) + " where " +
                                        std::to_string(expected) + " was due");
}

std::string Quoted(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (byte < 0x20 || byte >= 0x7F) {
      text += "\\x" + util::Hex(byte, 2);
    } else {
      text += c;
    }
  }
  return text + "\"";
}

}  // namespace jek::check
