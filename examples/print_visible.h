/* SPDX-License-Identifier: MIT */
/* What the example hosts share: printing a text with its line breaks shown. */
#ifndef JEK_EXAMPLES_PRINT_VISIBLE_H
#define JEK_EXAMPLES_PRINT_VISIBLE_H

/* A C header, which the C++ hosts include too. */
#include <stdint.h> /* NOLINT(modernize-deprecated-headers) */
#include <stdio.h>  /* NOLINT(modernize-deprecated-headers) */

/* Prints the `length` bytes at `bytes` to standard output, each CR as \r and
   each LF as \n followed by a line break, so that the line breaks a host
   wrote can be seen. */
static inline void print_visible(const char* bytes, int32_t length) {
  for (int32_t i = 0; i < length; ++i) {
    if (bytes[i] == '\r') {
      fputs("\\r", stdout);
    } else if (bytes[i] == '\n') {
      fputs("\\n\n", stdout);
    } else {
      putchar(bytes[i]);
    }
  }
}

#endif
