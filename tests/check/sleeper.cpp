// SPDX-License-Identifier: MIT
// The process spawning_plugin.cpp starts: it never ends by itself.
#include "host/windows_api.h"

int main() {
  for (;;) Sleep(INFINITE);
}
