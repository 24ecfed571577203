/* SPDX-License-Identifier: MIT */
// The calling thread's chain of structured exception frames on 32-bit
// Windows: its head is the first word of the thread's information block
// (FS:[0]). A frame whose first word is the next frame and whose second is
// its handler is put on it, and taken off, by these.
#pragma once

namespace jek::host {

// The frame at the head of the chain, as a `Frame`.
template <class Frame>
Frame* ExceptionListHead() noexcept {
  Frame* head;
  __asm__ volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}

// Makes `head` the head of the chain.
template <class Frame>
void SetExceptionListHead(Frame* head) noexcept {
  __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

}  // namespace jek::host
