/* SPDX-License-Identifier: MIT */
// What the plug-in holds for the next entry between two lines that gave
// none: the audit of a conversion follows the plug-in's own reading by it
// (conversion_audit.h) instead of reading the lines by rules of its own.
#pragma once

#include "host/host_text.h"
#include "host/plugin.h"
#include "tools/plhost/conversion_audit.h"

namespace jek::plhost {

class HeldInfoProbe {
 public:
  // A probe of `plugin`, which must outlive it. Throws std::logic_error
  // when the plug-in was loaded without a memory manager.
  explicit HeldInfoProbe(const host::Plugin& plugin);

  // `held` := JEK_PL_Out_2's title and JEK_PL_Time's duration, its buffer
  // reused. Throws what Plugin::Call throws and std::bad_alloc; `held` is
  // then as it was.
  void Read(HeldInfo& held);

 private:
  const host::Plugin* plugin_;
  host::HostText title_;
};

}  // namespace jek::plhost
