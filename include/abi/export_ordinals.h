/* SPDX-License-Identifier: MIT */
/* The ordinal of each export as a name, made from abi/export_list.h:
   JEK_PL_ORDINAL_In is 14. C89, C99 and C++. */
#ifndef JEK_EXPORT_ORDINALS_H
#define JEK_EXPORT_ORDINALS_H

#include "abi/export_list.h"

#define JEK_PLUGIN_EXPORT_ORDINAL(name, ordinal, argument_bytes, result, parameters) \
  JEK_PL_ORDINAL_##name = (ordinal),
enum JekPluginOrdinal {
  JEK_PLUGIN_EXPORTS(JEK_PLUGIN_EXPORT_ORDINAL)
  /* C89 takes no comma after the last enumerator: one past the last ordinal. */
  JEK_PL_ORDINAL_END
};
#undef JEK_PLUGIN_EXPORT_ORDINAL

#endif
