/* SPDX-License-Identifier: MIT */
/* The layout of a host string record in C, the one definition that the
   plug-in, the host library, the checker and C hosts read (C89, C99 and C++,
   any compiler; abi/string_record.h gives the same to C++ by name).
   abi/jek_plugin.h includes it.

   A string value (char*) is null for the empty text, else the address of the
   first character of a record: RefCount 8 bytes before it, Length 4 bytes
   before it, the characters, then a 0 byte. A record of n characters takes a
   block of at least n + JEK_STRING_OVERHEAD bytes from the shared manager,
   the block starting at RefCount. */
#ifndef JEK_STRING_H
#define JEK_STRING_H

/* NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */
#include <stdint.h>

typedef struct JekStringHeader {
  int32_t RefCount; /* holders of the record; JEK_STRING_CONSTANT for a constant */
  int32_t Length;   /* characters, at least 1 */
} JekStringHeader;
#define JEK_STRING_HEADER_BYTES 8       /* the characters start this far into the block */
#define JEK_STRING_REFCOUNT_OFFSET (-8) /* RefCount, from the value */
#define JEK_STRING_LENGTH_OFFSET (-4)   /* Length, from the value */
#define JEK_STRING_OVERHEAD 9           /* the header and the 0 byte after the characters */
#define JEK_STRING_CONSTANT (-1)        /* the RefCount of a constant: never counted or freed */
/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */

#endif
