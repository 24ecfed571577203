// SPDX-License-Identifier: MIT
// The library's main source: the fourteen exported functions, each a thin
// wrapper over the portable operation on the library's one state record.
#include "boundary/exports.h"

#include <type_traits>

#include "boundary/error_boundary.h"
#include "boundary/held_arguments.h"
#include "core/plugin_state.h"
#include "identity/identity_texts.h"
#include "reader/line_reader.h"
#include "writer/playlist_writer.h"

using jek::HostString;
using jek::TheState;
using jek::boundary::CallHolding;
using jek::boundary::GuardedExport;

namespace {

// A text argument arrives as a value in its 32-bit slot; a class that is not
// trivially copyable would be passed by hidden reference instead.
static_assert(std::is_trivially_copyable_v<HostString> && sizeof(HostString) == 4);

// An 8-bit argument is the low byte of its 32-bit slot.
constexpr uint8_t LowByte(uint32_t slot) noexcept { return static_cast<uint8_t>(slot & 0xFFu); }

}  // namespace

extern "C" {

int32_t JEK_API JEK_PL_Time() noexcept {
  return GuardedExport([] { return jek::CurrentDuration(TheState()); });
}

void JEK_API JEK_PL_PlayLitsInfo(uint32_t, int32_t duration, uint32_t, uint32_t,
                                 HostString ignored_text) noexcept {
  GuardedExport(
      [&] { CallHolding([&] { jek::SetDuration(TheState(), duration); }, ignored_text); });
}

void JEK_API JEK_PL_DllInfo(HostString* out) noexcept {
  GuardedExport([&] { jek::StorePluginDescription(out); });
}

void JEK_API JEK_PL_OutSave(HostString* out) noexcept {
  GuardedExport([&] { jek::FetchPlaylistText(TheState(), out); });
}

void JEK_API JEK_PL_InSave(uint32_t, HostString path, HostString title, HostString ext) noexcept {
  GuardedExport([&] {
    CallHolding([&] { jek::AppendEntry(TheState(), path, title, ext); }, path, title, ext);
  });
}

void JEK_API JEK_PL_Ext(HostString* out, uint32_t format) noexcept {
  GuardedExport([&] { jek::StoreFormatPattern(out, LowByte(format)); });
}

void JEK_API JEK_PL_About(HostString* out) noexcept {
  GuardedExport([&] { jek::StoreCredits(out); });
}

uint8_t JEK_API JEK_PL_Count() noexcept {
  return GuardedExport([] { return jek::FormatCount(); });
}

void JEK_API JEK_PL_ExtInfo(HostString* out, uint32_t format) noexcept {
  GuardedExport([&] { jek::StoreFormatDescription(out, LowByte(format)); });
}

void JEK_API JEK_PL_Info(HostString* out) noexcept {
  GuardedExport([&] { jek::StoreContact(out); });
}

void JEK_API JEK_PL_Clear(uint32_t) noexcept {
  GuardedExport([] { jek::ClearOutputs(TheState()); });
}

void JEK_API JEK_PL_Out_2(HostString* out) noexcept {
  GuardedExport([&] { jek::FetchTitle(TheState(), out); });
}

void JEK_API JEK_PL_Out_1(HostString* out) noexcept {
  GuardedExport([&] { jek::FetchPath(TheState(), out); });
}

void JEK_API JEK_PL_In(uint32_t, HostString line, HostString ext, uint32_t strip_ext,
                       uint32_t use_ext_inf) noexcept {
  GuardedExport([&] {
    CallHolding(
        [&] { jek::ReadLine(TheState(), line, ext, LowByte(strip_ext), LowByte(use_ext_inf)); },
        line, ext);
  });
}

}  // extern "C"
