/* SPDX-License-Identifier: MIT */
/* The fourteen functions of a playlist plug-in, the one list of them that the
   build expands: into the DLL's .def file (a template run through the
   preprocessor when the DLL is built), into the host's typed pointers and
   its table of names and ordinals (host/plugin_exports.h), and into the C
   typedefs of abi/jek_plugin.h.

   JEK_PLUGIN_EXPORTS(X) calls X(name, ordinal, argument_bytes, result,
   parameters) once per export, in ordinal order:
     name            the exported name without its JEK_PL_ prefix;
     ordinal         the fixed ordinal;
     argument_bytes  the bytes of arguments the stdcall function removes from
                     the stack, the suffix of its symbol (JEK_PL_In@20);
     result, parameters  the function's type as a host calls it: a text is a
                     string value (char*), an out text the address of the
                     caller's variable (char**), an 8-bit argument a uint32_t
                     whose low byte counts.
   The preprocessor reads this file alone (no includes, no declarations), so
   that the .def file can be made from it; it reads as C89 and as C++.
   docs/abi.md describes each export. */
#pragma once

/* clang-format off */
#define JEK_PLUGIN_EXPORTS(X)                                                                   \
  X(Time,         1,  0,  int32_t,  (void))                                                     \
  X(PlayLitsInfo, 2,  20, void,     (uint32_t ignored, int32_t duration, uint32_t ignored2,     \
                                     uint32_t ignored3, char* ignored_text))                    \
  X(DllInfo,      3,  4,  void,     (char** out))                                               \
  X(OutSave,      4,  4,  void,     (char** out))                                               \
  X(InSave,       5,  16, void,     (uint32_t ignored, char* path, char* title, char* ext))     \
  X(Ext,          6,  8,  void,     (char** out, uint32_t format))                              \
  X(About,        7,  4,  void,     (char** out))                                               \
  X(Count,        8,  0,  uint32_t, (void))                                                     \
  X(ExtInfo,      9,  8,  void,     (char** out, uint32_t format))                              \
  X(Info,         10, 4,  void,     (char** out))                                               \
  X(Clear,        11, 4,  void,     (uint32_t ignored))                                         \
  X(Out_2,        12, 4,  void,     (char** out))                                               \
  X(Out_1,        13, 4,  void,     (char** out))                                               \
  X(In,           14, 20, void,     (uint32_t ignored, char* line, char* ext, uint32_t strip_ext, \
                                     uint32_t use_ext_inf))
/* clang-format on */
