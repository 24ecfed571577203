/* SPDX-License-Identifier: MIT */
// What the interface check expects the plug-in to export, written out here
// on purpose: it is the check's own statement of the interface, independent
// of the list the DLL and the host library are built from, so that a fault in
// that list cannot pass the check.
#pragma once

#include <array>

#include "host/plugin_exports.h"

namespace jek::check {

// Name, ordinal and the bytes of arguments each export removes, by ordinal.
inline constexpr std::array<host::ExportSlot, 14> kExpectedExports{{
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

}  // namespace jek::check
