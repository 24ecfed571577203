/* SPDX-License-Identifier: MIT */
/* The playlist plug-in's interface in C, for a host that loads the DLL and
   calls its exports itself: a typed pointer for each of the fourteen exports
   (made from abi/export_list.h), the string record, the record through which
   the host publishes its memory manager, and the structured exception and
   error object through which an error leaves an export. C89, C99 and C++;
   any compiler that makes 32-bit Windows programs (GCC, clang, Microsoft's).
   docs/abi.md says the same in prose, with what each export does.

   Addresses inside the records are 32-bit words, so that the layouts mean
   the same to every compiler of the 32-bit build. */
#ifndef JEK_PLUGIN_H
#define JEK_PLUGIN_H

/* A C header: C's header names and typedefs, which the C++ checks would
   have in C++ spelling. */
/* NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */
#include <stdint.h>

#include "abi/export_list.h"
#include "abi/jek_string.h"

#ifdef __cplusplus
extern "C" {
#endif

/* --- The exports ---------------------------------------------------------

   JEK_PL_<name>_fn is the type of the export JEK_PL_<name>: stdcall, every
   argument one 32-bit slot, found by name with GetProcAddress. */

/* A type and a parameter list, which parentheses would break. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define JEK_PLUGIN_EXPORT_TYPE(name, ordinal, argument_bytes, result, parameters) \
  typedef result(__stdcall* JEK_PL_##name##_fn) parameters;
JEK_PLUGIN_EXPORTS(JEK_PLUGIN_EXPORT_TYPE)
#undef JEK_PLUGIN_EXPORT_TYPE

/* The fourteen pointers, one field an export named without its JEK_PL_
   prefix, in ordinal order: the field of ordinal n is the n-th. */
#define JEK_PLUGIN_EXPORT_FIELD(name, ordinal, argument_bytes, result, parameters) \
  JEK_PL_##name##_fn name;
typedef struct JekPluginExports {
  JEK_PLUGIN_EXPORTS(JEK_PLUGIN_EXPORT_FIELD)
} JekPluginExports;
#undef JEK_PLUGIN_EXPORT_FIELD
/* NOLINTEND(bugprone-macro-parentheses) */

/* The exported names in the order of the fields of JekPluginExports, for an
   array initialiser: static const char* const names[] = {JEK_PLUGIN_EXPORT_NAMES}; */
#define JEK_PLUGIN_EXPORT_NAME(name, ordinal, argument_bytes, result, parameters) "JEK_PL_" #name,
#define JEK_PLUGIN_EXPORT_NAMES JEK_PLUGIN_EXPORTS(JEK_PLUGIN_EXPORT_NAME)

/* --- String records --------------------------------------------------------

   JekStringHeader and the JEK_STRING_ numbers: abi/jek_string.h, included
   above. */

/* --- The published memory manager ----------------------------------------

   Before it loads the plug-in, the host commits the page at
   JEK_SHARED_MANAGER_PLACE, writes this record at its start and makes the
   page read-only. The three functions are stdcall. */
#define JEK_SHARED_MANAGER_PLACE 0x1FFF0000u /* a 64 KiB-aligned address */
#define JEK_SHARED_MANAGER_PAGE_SIZE 4096u
#define JEK_SHARED_MANAGER_SIGNATURE 0x4D4D5346u /* "FSMM" */
#define JEK_SHARED_MANAGER_VERSION 1u

typedef struct JekSharedManagerRecord {
  uint32_t Signature; /* JEK_SHARED_MANAGER_SIGNATURE */
  uint32_t Version;   /* JEK_SHARED_MANAGER_VERSION */
  uint32_t Self;      /* the record's own address, JEK_SHARED_MANAGER_PLACE */
  uint32_t Obtain;    /* a JekObtainFn */
  uint32_t Free;      /* a JekFreeFn */
  uint32_t Resize;    /* a JekResizeFn */
} JekSharedManagerRecord;

/* A new block of at least `size` bytes; null when no memory is left. */
typedef void*(__stdcall* JekObtainFn)(int32_t size);
/* 0 when the block was freed; any other value: the block is not the manager's. */
typedef int32_t(__stdcall* JekFreeFn)(void* block);
/* The block grown or shrunk to `size` bytes, perhaps moved; null when no
   memory is left. A size of 0 frees the block; a null block obtains one. */
typedef void*(__stdcall* JekResizeFn)(void* block, int32_t size);

/* --- Errors ----------------------------------------------------------------

   An error leaves an export as the structured exception
   JEK_ERROR_EXCEPTION_CODE (not continuable) with JEK_ERROR_PARAMETERS
   parameters: the code address of the raise at JEK_ERROR_PARAMETER_ADDRESS,
   the error object at JEK_ERROR_PARAMETER_OBJECT, then saved registers. The
   host's handler owns the object and destroys it while the plug-in is
   loaded. */
#define JEK_ERROR_EXCEPTION_CODE 0x0EEDFADEu
#define JEK_ERROR_EXCEPTION_FLAGS 1u /* EXCEPTION_NONCONTINUABLE */
#define JEK_ERROR_PARAMETERS 7u
#define JEK_ERROR_PARAMETER_ADDRESS 0
#define JEK_ERROR_PARAMETER_OBJECT 1

/* The error object, allocated with its message from the shared manager. */
typedef struct JekErrorObject {
  uint32_t ClassRef;   /* place P of the class record */
  uint32_t Message;    /* a string value */
  int32_t HelpContext; /* 0 */
} JekErrorObject;
#define JEK_ERROR_INSTANCE_SIZE 12

/* The class record: words before place P, read at these offsets from P
   (every word not named is 0). */
#define JEK_CLASS_RECORD_BYTES_BEFORE_P 76
#define JEK_CLASS_SELF_OFFSET (-76)          /* P itself */
#define JEK_CLASS_NAME_OFFSET (-44)          /* the name's address: a length byte, then the bytes */
#define JEK_CLASS_INSTANCE_SIZE_OFFSET (-40) /* JEK_ERROR_INSTANCE_SIZE */
#define JEK_CLASS_PARENT_OFFSET (-36)        /* the address of a word holding the parent's P */
/* The address of the destructor. It takes the object in EAX and a flag in
   DL (1: free the object too) and keeps EBX, ESI, EDI and EBP: GCC and clang
   call it through JekErrorDestroyFn; Microsoft's compiler, which has no such
   convention, with __asm (examples/raw_host.c shows both). */
#define JEK_CLASS_DESTROY_OFFSET (-4)
#if defined(__GNUC__)
typedef void(__attribute__((regparm(3))) * JekErrorDestroyFn)(void* object, uint32_t flag);
#endif

#ifdef __cplusplus
}
#endif
/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */

#endif
