/* The host library for C hosts: publish the process heap as the shared memory
   manager, load a playlist plug-in, call its fourteen exports inside the
   structured-exception guard, and own the returned string values.

   Every call that can fail returns JEK_HOST_OK (0) or an error code and, when
   `error` is not null, fills it in. A string value is the address of the
   first character of a record (RefCount at -8, Length at -4, a 0 byte after
   the characters), null for the empty text. Output variables must hold a
   valid value (null, a constant, or a record the host owns a reference to)
   before the call; release them with jek_host_release. Not thread-safe
   across plug-ins: one call at a time, as the plug-in requires. */
#ifndef JEK_HOST_H
#define JEK_HOST_H

/* A C header: C's header names and typedefs, which the C++ checks would
   have in C++ spelling. */
/* NOLINTBEGIN(modernize-deprecated-headers,modernize-use-using) */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  JEK_HOST_OK = 0,
  JEK_HOST_PLUGIN_ERROR = 1, /* the plug-in raised an error: see class_name and message */
  JEK_HOST_LOAD_ERROR = 2,   /* the library did not load or lacks an export */
  JEK_HOST_HOST_ERROR = 3    /* the host side failed (publishing, memory, bad handle) */
};

typedef struct JekHostError {
  char class_name[64];    /* "EConvertError", "EOutOfMemory", ... ("" for host errors) */
  char message[1024];     /* the message bytes, truncated and always 0-terminated */
  int32_t message_length; /* the whole message's length in bytes */
} JekHostError;

typedef struct JekHostPlugin JekHostPlugin;

/* Loads the plug-in at `path` (an ANSI path), publishing the process heap as
   the shared manager first if nothing of ours is published yet. Returns null
   and fills `error` when it does not load. */
JekHostPlugin* jek_host_load(const char* path, JekHostError* error);

/* Unloads the plug-in (null is ignored). Texts fetched from it stay valid. */
void jek_host_unload(JekHostPlugin* plugin);

/* A new string record with `length` bytes and RefCount 1; null for length 0
   or when no memory is left. Only while a plug-in is loaded. */
char* jek_host_string(const char* bytes, int32_t length);

/* Gives up the variable's reference and leaves it null. Returns 0, or -1
   when the manager refused to free the block. */
int jek_host_release(char** variable);

/* Length and reference count of a value (0 for null, -1 RefCount for a constant). */
int32_t jek_host_length(const char* value);
int32_t jek_host_ref_count(const char* value);

/* The exports. */
int jek_host_in(JekHostPlugin* plugin, char* line, char* ext, uint8_t strip_ext,
                uint8_t use_ext_inf, JekHostError* error);
int jek_host_in_save(JekHostPlugin* plugin, char* path, char* title, char* ext,
                     JekHostError* error);
int jek_host_play_list_info(JekHostPlugin* plugin, int32_t duration, JekHostError* error);
int jek_host_clear(JekHostPlugin* plugin, JekHostError* error);
int jek_host_time(JekHostPlugin* plugin, int32_t* duration, JekHostError* error);
int jek_host_count(JekHostPlugin* plugin, uint8_t* count, JekHostError* error);

/* Fetches into the caller's variable. */
enum {
  JEK_HOST_OUT_PATH = 13,  /* JEK_PL_Out_1 */
  JEK_HOST_OUT_TITLE = 12, /* JEK_PL_Out_2 */
  JEK_HOST_OUT_SAVE = 4,   /* JEK_PL_OutSave */
  JEK_HOST_DLL_INFO = 3,   /* JEK_PL_DllInfo */
  JEK_HOST_ABOUT = 7,      /* JEK_PL_About */
  JEK_HOST_INFO = 10       /* JEK_PL_Info */
};
int jek_host_fetch(JekHostPlugin* plugin, int which, char** variable, JekHostError* error);

/* JEK_PL_Ext (pattern) and JEK_PL_ExtInfo (description) for a format number. */
int jek_host_format(JekHostPlugin* plugin, int describe, uint32_t format, char** variable,
                    JekHostError* error);

#ifdef __cplusplus
}
#endif
/* NOLINTEND(modernize-deprecated-headers,modernize-use-using) */

#endif
