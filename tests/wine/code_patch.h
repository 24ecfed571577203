/* SPDX-License-Identifier: MIT */
// Redirecting a function of this process to a replacement for a scope, by
// writing a jump over its first five bytes. Used to observe or steer what a
// plug-in calls (MessageBoxA, VirtualAlloc) while it loads.
#pragma once

#include <cstdint>

namespace jek::wine_test {

class CodePatch {
 public:
  // Makes every call of `target` go to `replacement` (same convention and
  // arguments) until destruction. The original is not callable meanwhile.
  CodePatch(void* target, const void* replacement);
  CodePatch(const CodePatch&) = delete;
  CodePatch& operator=(const CodePatch&) = delete;
  // Puts the original bytes back.
  ~CodePatch();

 private:
  void Write(const uint8_t* bytes) noexcept;

  uint8_t* target_;
  uint8_t saved_[5];
};

// The address of an export of a loaded system module (loading it if needed).
void* SystemFunction(const char* module, const char* name);

}  // namespace jek::wine_test
