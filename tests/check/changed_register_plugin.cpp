// SPDX-License-Identifier: MIT
// A plug-in whose JEK_PL_In changes JEK_CHANGED_REGISTER (ebx, esi or edi),
// which every export must keep, and otherwise removes its arguments and
// returns; the other exports are quiet_exports.cpp's. The calling-convention
// check must name it.
#define JEK_TEXT(x) #x
#define JEK_REGISTER_NAME(x) JEK_TEXT(x)

__asm__(R"(
    .text
    .globl _JEK_PL_In@20
    .def _JEK_PL_In@20; .scl 2; .type 32; .endef
_JEK_PL_In@20:
    movl $0x5A5A5A5A, %)" JEK_REGISTER_NAME(JEK_CHANGED_REGISTER) R"(
    ret $20
)");
