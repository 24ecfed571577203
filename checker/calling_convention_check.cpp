// SPDX-License-Identifier: MIT
// Each export called through the checking stub with exactly the arguments it
// takes, outside the typed calls of the host library, so that what it left on
// the stack can be told in bytes.
#include <string>

#include "checker/checks.h"
#include "checker/expected_exports.h"
#include "host/guarded_stdcall.h"
#include "host/plugin_error.h"
#include "host/stdcall_call.h"
#include "host/windows_api.h"

namespace jek::check {

void CheckCallingConvention(CheckContext& c) {
  host::HostText out = CheckContext::Var();
  const host::HostText line = CheckContext::Text("C:\\Music\\a.mp3");
  const host::HostText title = CheckContext::Text("A ");
  const host::HostText ext = CheckContext::Text(".m3u");
  const host::Plugin plugin = c.Load();
  for (const host::ExportSlot& slot : kExpectedExports) {
    const std::string name = slot.name;
    // Arguments valid for every export: out texts point at the host's
    // variable, texts are records, flags and numbers are 1.
    uint32_t words[5] = {0, 1, 1, 1, 1};
    if (name == "JEK_PL_In") {
      words[1] = host::StdcallSlot(line.Get());
      words[2] = host::StdcallSlot(ext.Get());
    } else if (name == "JEK_PL_InSave") {
      words[1] = host::StdcallSlot(line.Get());
      words[2] = host::StdcallSlot(title.Get());
      words[3] = host::StdcallSlot(ext.Get());
    } else if (name == "JEK_PL_PlayLitsInfo") {
      words[4] = 0;
    } else if (slot.argument_bytes != 0 && name != "JEK_PL_Clear") {
      words[0] = host::StdcallSlot(out.Var());
    }
    const auto* function =
        reinterpret_cast<const void*>(GetProcAddress(plugin.Module(), slot.name));
    if (!c.Expect(Rule::X1, function != nullptr, name + " is not exported")) continue;
    host::StdcallOutcome outcome;
    host::CaughtException caught;
    if (host::CallStdcallGuarded(function, words, slot.argument_bytes / 4, &outcome, &caught)) {
      const host::RaisedError error = host::TakeRaisedError(caught);
      c.Expect(Rule::E3, false, name + " raised " + error.ClassName() + ": " + error.message);
      continue;
    }
    c.ExpectNumber(Rule::X2, outcome.stack_left, 0,
                   name + ": bytes of arguments left on the stack (negative: removed too many)");
    c.Expect(Rule::X3, !outcome.registers_changed, name + " did not keep EBX, ESI and EDI");
  }
}

}  // namespace jek::check
