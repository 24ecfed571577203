/* SPDX-License-Identifier: MIT */
/* The C hosts' one assertion: a failed condition is printed with its file
   and line and counted in `failures`, which the test's main returns. */
#ifndef JEK_TESTS_C_CHECK_H
#define JEK_TESTS_C_CHECK_H

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

#endif
