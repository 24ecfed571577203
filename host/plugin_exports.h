// The fourteen functions a playlist plug-in exports, as typed stdcall
// pointers, and the names and ordinals they are exported under.
//
// A text argument is a string value (char*, null for empty); an out text is
// the address of the caller's variable (char**), which must hold a valid
// value before the call. An 8-bit argument travels in the low byte of its
// 32-bit slot and is declared uint32_t here so that a host can put anything
// in the upper bytes.
#pragma once

#include <array>
#include <cstdint>

namespace jek::host {

struct PluginExports {
  int32_t(__stdcall* Time)();
  void(__stdcall* PlayLitsInfo)(uint32_t ignored, int32_t duration, uint32_t ignored2,
                                uint32_t ignored3, char* ignored_text);
  void(__stdcall* DllInfo)(char** out);
  void(__stdcall* OutSave)(char** out);
  void(__stdcall* InSave)(uint32_t ignored, char* path, char* title, char* ext);
  void(__stdcall* Ext)(char** out, uint32_t format);
  void(__stdcall* About)(char** out);
  uint32_t(__stdcall* Count)();  // the result is the low byte
  void(__stdcall* ExtInfo)(char** out, uint32_t format);
  void(__stdcall* Info)(char** out);
  void(__stdcall* Clear)(uint32_t ignored);
  void(__stdcall* Out_2)(char** out);
  void(__stdcall* Out_1)(char** out);
  void(__stdcall* In)(uint32_t ignored, char* line, char* ext, uint32_t strip_ext,
                      uint32_t use_ext_inf);
};

// One export: its name, its ordinal, and the bytes of arguments it removes.
struct ExportSlot {
  const char* name;
  uint16_t ordinal;
  uint32_t argument_bytes;
};

// The table in ordinal order; index i describes ordinal i + 1.
inline constexpr std::array<ExportSlot, 14> kExportTable{{
    {"JEK_PL_Time", 1, 0},
    {"JEK_PL_PlayLitsInfo", 2, 20},
    {"JEK_PL_DllInfo", 3, 4},
    {"JEK_PL_OutSave", 4, 4},
    {"JEK_PL_InSave", 5, 16},
    {"JEK_PL_Ext", 6, 8},
    {"JEK_PL_About", 7, 4},
    {"JEK_PL_Count", 8, 0},
    {"JEK_PL_ExtInfo", 9, 8},
    {"JEK_PL_Info", 10, 4},
    {"JEK_PL_Clear", 11, 4},
    {"JEK_PL_Out_2", 12, 4},
    {"JEK_PL_Out_1", 13, 4},
    {"JEK_PL_In", 14, 20},
}};

}  // namespace jek::host
