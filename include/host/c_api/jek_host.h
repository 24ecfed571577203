/* SPDX-License-Identifier: MIT */
/* The host library for C hosts: publish the process heap as the shared memory
   manager, load a playlist plug-in, call its fourteen exports inside the
   structured-exception guard, and own the returned string values.

   String values. A string value (char*) is null for the empty text or the
   address of the first character of a record: RefCount at -8, Length at -4,
   the characters, then a 0 byte (abi/jek_string.h). Every text argument of the calls below
   (line, ext, path, title) must be such a value: null, a record made with
   jek_host_string, a constant declared with JEK_HOST_CONSTANT, or a value
   fetched from the plug-in. A plain C string ("abc", a char array) is no
   record: the plug-in reads the words before it as RefCount and Length, and
   the process crashes or the heap is damaged.

   Ownership. The caller owns one reference to every record it made or
   fetched, and gives it up with jek_host_release, also after the plug-in has
   been unloaded. Passing a value to the plug-in hands over nothing: the
   plug-in takes references of its own for as long as it keeps the value.
   Constants are never counted and never released.

   Output variables (char** variable) must hold a valid value (null, a
   constant, or a record the caller owns a reference to) before the call: the
   call releases that reference and stores a new one that the caller owns.

   Errors. Every call that can fail returns JEK_HOST_OK (0) or an error code
   and, when `error` is not null, fills it in: its kind (JekHostErrorKind),
   the Windows error code of the system call that failed, and the text; the
   plug-in's error object has been destroyed by then, nothing of it is left
   to release.

   Calling convention: every function is cdecl (JEK_HOST_CALL), whatever
   the compiler's default (/Gz, -mrtd), and exported by its undecorated name
   (lib/jek_host_c.def).

   Handles. A JekHostPlugin* is a handle, not an address: it names a loaded
   plug-in until jek_host_unload. Every call that takes one checks it, and a
   handle that names no loaded plug-in (null, one already unloaded, even when
   a plug-in has been loaded again since, or any value jek_host_load did not
   return) gives JEK_HOST_HOST_ERROR, with a message that says so, and calls
   nothing. A handle's value comes back no sooner than 1,048,575 loads later
   (a slot and a 20-bit count of loads), when it may name a plug-in loaded
   since.

   Threads: one call at a time, as the plug-in requires; any thread. */
#ifndef JEK_HOST_H
#define JEK_HOST_H

/* A C header: C's header names and typedefs, which the C++ checks would
   have in C++ spelling. */
/* NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */
#include <stdint.h>

#include "abi/export_ordinals.h"
#include "host/c_api/jek_host_version.h"

/* The calling convention of every function below. */
#if defined(_WIN32)
#define JEK_HOST_CALL __cdecl
#else
#define JEK_HOST_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The version of the library that answers, as text ("major.minor.patch.build",
   JEK_HOST_VERSION_TEXT's form), from the same numbers as the
   version resource of jek_host_c.dll. A host logs it, or compares it with
   JEK_HOST_VERSION_TEXT, the version of the header it was compiled with. The
   text is static: never release it. */
const char* JEK_HOST_CALL jek_host_version(void);

enum {
  JEK_HOST_OK = 0,
  JEK_HOST_PLUGIN_ERROR = 1, /* the plug-in raised an error: see class_name and message */
  JEK_HOST_LOAD_ERROR = 2,   /* the library did not load or lacks an export */
  JEK_HOST_HOST_ERROR = 3    /* the host side failed (publishing, memory, a handle of no plug-in) */
};

/* What failed, in JekHostError's `kind`: a program switches on it rather
   than on the text. */
typedef enum JekHostErrorKind {
  /* The call succeeded. */
  JEK_HOST_ERROR_NONE = 0,
  /* The plug-in raised an error: class_name and message. */
  JEK_HOST_ERROR_RAISED = 1,
  /* LoadLibrary failed; windows_error says why: 126 no such file, 193 no
     32-bit DLL, 1114 its entry point refused (no manager published), 5 the
     name is a folder's (access denied). The message names the file. */
  JEK_HOST_ERROR_LOAD_LIBRARY = 2,
  /* The library lacks an export, which the message names. */
  JEK_HOST_ERROR_MISSING_EXPORT = 3,
  /* The memory manager could not be published; windows_error 487: the
     place is taken. */
  JEK_HOST_ERROR_PUBLISH = 4,
  /* The handle names no loaded plug-in. */
  JEK_HOST_ERROR_NO_PLUGIN = 5,
  /* An argument the call does not take (jek_host_fetch's which). */
  JEK_HOST_ERROR_ARGUMENT = 6,
  /* The plug-in broke the interface: a fault inside a call, the calling
     convention, a text that cannot be read. */
  JEK_HOST_ERROR_FAULT = 7,
  /* The host side ran out of memory. */
  JEK_HOST_ERROR_OUT_OF_MEMORY = 8,
  /* Anything else: the message says what. */
  JEK_HOST_ERROR_OTHER = 9
} JekHostErrorKind;

typedef struct JekHostError {
  char class_name[64];    /* "EConvertError", "EOutOfMemory", ... ("" for host errors) */
  char message[1024];     /* the message bytes, truncated and always 0-terminated */
  int32_t message_length; /* the whole message's length in bytes */
  int32_t kind;           /* a JekHostErrorKind */
  uint32_t windows_error; /* GetLastError of the system call that failed, 0 when none did */
} JekHostError;

typedef struct JekHostPlugin JekHostPlugin;

/* Declares `name`, a constant record (RefCount -1) holding the bytes of the
   string literal `literal` (at least one byte; a 0 byte inside counts),
   in the program's read-only data. Use it at file scope or inside a
   function (it declares a static); its value is JEK_HOST_CONSTANT_VALUE(name). A
   constant may be passed as any text argument at any time and is never
   released; the plug-in copies it when it keeps it.
     JEK_HOST_CONSTANT(m3u_extension, ".m3u");
     jek_host_in(plugin, line, JEK_HOST_CONSTANT_VALUE(m3u_extension), 1, 1, &error); */
/* `name` is a declarator, which takes no parentheses. */
/* NOLINTBEGIN(bugprone-macro-parentheses) */
#define JEK_HOST_CONSTANT(name, literal) \
  static const struct {                  \
    int32_t ref_count;                   \
    int32_t length;                      \
    char chars[sizeof(literal)];         \
  } name = {-1, (int32_t)sizeof(literal) - 1, literal}
/* NOLINTEND(bugprone-macro-parentheses) */

/* The string value of a constant declared with JEK_HOST_CONSTANT. */
#define JEK_HOST_CONSTANT_VALUE(name) ((char*)(name).chars)

/* Loads the plug-in at `path` (an ANSI path, a plain C string), publishing
   the process heap as the shared manager first if nothing of ours is
   published yet. Returns null and fills `error` when it does not load.
   Loading a DLL that is loaded already gives a new handle on the same
   library and its one state: the plug-in starts afresh only when no handle
   of it is loaded. */
JekHostPlugin* JEK_HOST_CALL jek_host_load(const char* path, JekHostError* error);

/* Unloads the plug-in; the handle names nothing from then on. Texts fetched
   from it stay valid and are still the caller's to release. Returns
   JEK_HOST_OK, also for null, or JEK_HOST_HOST_ERROR for a handle that names
   no loaded plug-in (unloaded already, or not one jek_host_load returned). */
int JEK_HOST_CALL jek_host_unload(JekHostPlugin* plugin);

/* A new string record holding the `length` bytes at `bytes` (a 0 byte among
   them is an ordinary byte; `bytes` may be any memory, a C string too), with
   RefCount 1: the caller owns that reference and gives it up with
   jek_host_release. Null (the empty text) for a length of 0 or less, when no
   memory is left, or when no plug-in is loaded through this interface. */
char* JEK_HOST_CALL jek_host_string(const char* bytes, int32_t length);

/* Gives up the reference that *variable holds (a record's last reference
   frees it) and leaves *variable null; a null or constant value is only set
   to null. Returns 0, or -1 when the manager refused to free the block. */
int JEK_HOST_CALL jek_host_release(char** variable);

/* The Length of a string value (null, a record or a constant; a plain C
   string is none): 0 for null. Reads the record in place. */
int32_t JEK_HOST_CALL jek_host_length(const char* value);
/* The RefCount of a string value: 0 for null, -1 for a constant. */
int32_t JEK_HOST_CALL jek_host_ref_count(const char* value);

/* The exports. `line`, `ext`, `path` and `title` must be string values (see
   the top of this file); the plug-in takes its own references and the
   caller's stay the caller's. */

/* JEK_PL_In: reads one playlist line. `ext` reads only when it is ".m3u" in
   any case; strip_ext and use_ext_inf are the flags 0 or 1. Returns
   JEK_HOST_PLUGIN_ERROR (EConvertError) for an #EXTINF: duration that is no
   integer. */
int JEK_HOST_CALL jek_host_in(JekHostPlugin* plugin, char* line, char* ext, uint8_t strip_ext,
                              uint8_t use_ext_inf, JekHostError* error);
/* JEK_PL_InSave: appends one entry to the plug-in's playlist text. */
int JEK_HOST_CALL jek_host_in_save(JekHostPlugin* plugin, char* path, char* title, char* ext,
                                   JekHostError* error);
/* JEK_PL_PlayLitsInfo: the duration of the entries written next. */
int JEK_HOST_CALL jek_host_play_list_info(JekHostPlugin* plugin, int32_t duration,
                                          JekHostError* error);
/* JEK_PL_Clear: empties path, title and playlist text; the duration becomes -1. */
int JEK_HOST_CALL jek_host_clear(JekHostPlugin* plugin, JekHostError* error);
/* JEK_PL_Time into *duration. */
int JEK_HOST_CALL jek_host_time(JekHostPlugin* plugin, int32_t* duration, JekHostError* error);
/* JEK_PL_Count into *count (always 1). */
int JEK_HOST_CALL jek_host_count(JekHostPlugin* plugin, uint8_t* count, JekHostError* error);

/* What jek_host_fetch fetches: the value is the export's ordinal. */
enum {
  JEK_HOST_OUT_PATH = JEK_PL_ORDINAL_Out_1,   /* the current path */
  JEK_HOST_OUT_TITLE = JEK_PL_ORDINAL_Out_2,  /* the current title */
  JEK_HOST_OUT_SAVE = JEK_PL_ORDINAL_OutSave, /* the playlist text so far */
  JEK_HOST_DLL_INFO = JEK_PL_ORDINAL_DllInfo,
  JEK_HOST_ABOUT = JEK_PL_ORDINAL_About,
  JEK_HOST_INFO = JEK_PL_ORDINAL_Info
};
/* Fetches the text `which` into the caller's variable (an output variable,
   see the top of this file). JEK_HOST_HOST_ERROR for any other `which`. */
int JEK_HOST_CALL jek_host_fetch(JekHostPlugin* plugin, int which, char** variable,
                                 JekHostError* error);

/* What jek_host_format asks for. */
typedef enum JekHostFormatQuery {
  JEK_HOST_FORMAT_PATTERN = 0,    /* JEK_PL_Ext: the file pattern, "*.M3U" */
  JEK_HOST_FORMAT_DESCRIPTION = 1 /* JEK_PL_ExtInfo: the description, "Winamp PlayList" */
} JekHostFormatQuery;

/* JEK_PL_Ext (`describe` JEK_HOST_FORMAT_PATTERN) or JEK_PL_ExtInfo (any
   other value, JEK_HOST_FORMAT_DESCRIPTION) for a format number, into the
   caller's output variable. For a number whose low byte is not 1 the
   variable is left exactly as it was. */
int JEK_HOST_CALL jek_host_format(JekHostPlugin* plugin, int describe, uint32_t format,
                                  char** variable, JekHostError* error);

#ifdef __cplusplus
}
#endif
/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */

#endif
