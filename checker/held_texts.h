/* SPDX-License-Identifier: MIT */
// Texts the plug-in hands out, held by the check as a host holds them: each
// must arrive as a whole record (a live block of the host's manager with room
// for its header, its bytes and the zero byte after them, which is in place)
// and keep its bytes while the plug-in reads and writes on, and after it is
// unloaded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "checker/check_context.h"
#include "host/plugin_exports.h"

namespace jek::check {

// What is wrong with the record `value` as a text handed out to the host;
// empty when nothing is (null, the empty text, is whole).
std::string RecordFault(const char* value);

class HeldTexts {
 public:
  explicit HeldTexts(CheckContext& c) : c_(c) {}

  // Fetches with `fn` into a new variable of the host, checks the record and
  // holds it; gives its bytes.
  template <class... A>
  std::string Fetch(const host::Plugin& plugin,
                    void (__stdcall* host::PluginExports::*fn)(char**, A...),
                    const std::string& label, A... args) {
    host::HostText text = CheckContext::Var();
    plugin.Call(fn, text.Var(), args...);
    return Hold(std::move(text), label);
  }

  // Checks the record `text` holds and holds it; gives its bytes.
  std::string Hold(host::HostText text, const std::string& label);

  // Every held text still holds the bytes it arrived with, its zero byte
  // after them, as `rule` says it must `when` (a later call, an unload).
  void ExpectUnchanged(Rule rule, const std::string& when) const;

 private:
  struct Held {
    host::HostText text;
    std::string bytes;
    std::string label;
  };

  CheckContext& c_;
  std::vector<Held> held_;
};

}  // namespace jek::check
