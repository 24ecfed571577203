// SPDX-License-Identifier: MIT
#include "tools/plhost/held_info_probe.h"

namespace jek::plhost {

HeldInfoProbe::HeldInfoProbe(const host::Plugin& plugin)
    : plugin_(&plugin), title_(plugin.Memory()) {}

void HeldInfoProbe::Read(HeldInfo& held) {
  plugin_->Call(&host::PluginExports::Out_2, title_.Var());
  const auto duration = plugin_->Call(&host::PluginExports::Time);
  held.title.assign(title_.View());
  held.duration = duration;
  // Given back at once: a title record that the plug-in alone holds is one
  // it may write the next title into in place.
  title_.Reset();
}

}  // namespace jek::plhost
