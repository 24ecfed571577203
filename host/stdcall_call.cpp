// SPDX-License-Identifier: MIT
#include "host/stdcall_call.h"

// jek_host_call_stdcall(function, args, count, &stack_left, &changed) -> EAX
// ESI keeps the stack pointer from before the pushes; EBX and EDI hold
// values derived from it, so that a callee that changes any of the three
// is noticed. EBP restores the stack in any case.
__asm__(R"(
    .text
    .globl _jek_host_call_stdcall
    .def _jek_host_call_stdcall; .scl 2; .type 32; .endef
_jek_host_call_stdcall:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    pushl %edi
    movl 16(%ebp), %ecx
    movl 12(%ebp), %edx
    movl %esp, %esi
1:  testl %ecx, %ecx
    jz 2f
    decl %ecx
    pushl (%edx,%ecx,4)
    jmp 1b
2:  movl %esi, %edi
    xorl $0x5EED5EED, %edi
    movl %esi, %ebx
    xorl $0x0B0B0B0B, %ebx
    call *8(%ebp)
    movl %esp, %ecx
    leal -12(%ebp), %esp
    movl %esi, %edx
    subl %ecx, %edx
    movl 20(%ebp), %ecx
    movl %edx, (%ecx)
    xorl %edx, %edx
    movl %esi, %ecx
    xorl $0x5EED5EED, %ecx
    cmpl %ecx, %edi
    setne %dl
    movl %esi, %ecx
    xorl $0x0B0B0B0B, %ecx
    cmpl %ecx, %ebx
    setne %cl
    orb %cl, %dl
    movl 24(%ebp), %ecx
    movl %edx, (%ecx)
    popl %edi
    popl %esi
    popl %ebx
    popl %ebp
    ret
)");
