/* SPDX-License-Identifier: MIT */
/* A complete host on the raw exports, with nothing of the host library: it
   publishes its own memory manager, makes its own string records, resolves
   the exports with GetProcAddress and catches the plug-in's errors itself.
   Every layout it uses is in docs/abi.md; abi/jek_plugin.h gives them in C.

     raw_host

   Reads four lines (one of them with a broken duration), writes the two
   entries back, and prints what it got; the CR and LF bytes of the written
   text are shown as \r and \n. Exit status 0, or 1 when the manager cannot
   be published or the plug-in not loaded. It builds with GCC (MinGW-w64
   i686), which catches the error in a structured-exception frame of its
   own, and with Microsoft's compiler or clang in its mode, which catch it
   with __try/__except: the two ways differ only in "Catching the plug-in's
   errors" below. */
/* The plug-in is a 32-bit DLL, which a 64-bit program cannot load, and the
   records below hold addresses as 32-bit words: stop here rather than at
   LoadLibrary. */
#if !defined(__i386__) && !defined(_M_IX86)
#error "build this host for 32-bit x86: the plug-in is a 32-bit DLL"
#endif

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "abi/jek_plugin.h"
#include "print_visible.h"

/* --- The shared memory manager: the process heap, counting live blocks. --- */

static LONG live_blocks;

static void* __stdcall obtain(int32_t size) {
  void* block = HeapAlloc(GetProcessHeap(), 0, (SIZE_T)size);
  if (block != NULL) InterlockedIncrement(&live_blocks);
  return block;
}

static int32_t __stdcall free_block(void* block) {
  if (!HeapFree(GetProcessHeap(), 0, block)) return 1; /* not ours */
  InterlockedDecrement(&live_blocks);
  return 0;
}

static void* __stdcall resize(void* block, int32_t size) {
  if (block == NULL) return obtain(size);
  if (size <= 0) {
    free_block(block);
    return NULL;
  }
  return HeapReAlloc(GetProcessHeap(), 0, block, (SIZE_T)size);
}

#define MANAGER_PLACE ((void*)(uintptr_t)JEK_SHARED_MANAGER_PLACE)

/* Writes the record at the fixed place and makes its page read-only; before
   the plug-in is loaded, and kept until it is unloaded. */
static int publish_manager(void) {
  JekSharedManagerRecord* record = VirtualAlloc(MANAGER_PLACE, JEK_SHARED_MANAGER_PAGE_SIZE,
                                                MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
  if (record != MANAGER_PLACE) return 0; /* taken, or granted elsewhere */
  record->Signature = JEK_SHARED_MANAGER_SIGNATURE;
  record->Version = JEK_SHARED_MANAGER_VERSION;
  record->Self = (uint32_t)(uintptr_t)record;
  record->Obtain = (uint32_t)(uintptr_t)&obtain;
  record->Free = (uint32_t)(uintptr_t)&free_block;
  record->Resize = (uint32_t)(uintptr_t)&resize;
  DWORD old;
  return VirtualProtect(record, JEK_SHARED_MANAGER_PAGE_SIZE, PAGE_READONLY, &old) != 0;
}

/* --- String records: RefCount at -8, Length at -4, a 0 byte after. --- */

/* A new record with RefCount 1, or null for no bytes (the empty text). */
static char* make_record(const char* bytes, int32_t length) {
  if (length <= 0) return NULL;
  JekStringHeader* header = obtain(length + JEK_STRING_OVERHEAD);
  if (header == NULL) return NULL;
  header->RefCount = 1;
  header->Length = length;
  char* chars = (char*)header + JEK_STRING_HEADER_BYTES;
  memcpy(chars, bytes, (size_t)length);
  chars[length] = 0;
  return chars;
}

/* Gives up the variable's reference: the last one frees the block. */
static void release(char** variable) {
  char* value = *variable;
  *variable = NULL;
  if (value == NULL) return;
  JekStringHeader* header = (JekStringHeader*)(value - JEK_STRING_HEADER_BYTES);
  if (header->RefCount < 1) return; /* a constant */
  if (InterlockedDecrement((LONG*)&header->RefCount) == 0) free_block(header);
}

static int32_t length_of(const char* value) {
  return value ? ((const JekStringHeader*)(value - JEK_STRING_HEADER_BYTES))->Length : 0;
}

/* A constant record (RefCount -1) in read-only data: passed, never released. */
static const struct {
  int32_t ref_count, length;
  char chars[5];
} m3u = {JEK_STRING_CONSTANT, 4, ".m3u"};
#define M3U_EXT ((char*)m3u.chars)

/* --- The exports, resolved by name; every one is stdcall. --- */

static JekPluginExports pl;

static int resolve(HMODULE module) {
  static const char* const names[] = {JEK_PLUGIN_EXPORT_NAMES};
  FARPROC* slots = (FARPROC*)&pl; /* the fields, in the order of `names` */
  for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
    slots[i] = GetProcAddress(module, names[i]);
    if (slots[i] == NULL) return 0;
  }
  return 1;
}

/* --- Catching the plug-in's errors. ---

   run_guarded(body, context) runs body(context) and returns the error
   object of the exception JEK_ERROR_EXCEPTION_CODE (0x0EEDFADE) that the
   plug-in raised, 0 when the body returned; destroy_error(object) calls the
   object's destructor, whose address lies at JEK_CLASS_DESTROY_OFFSET of its
   class record, with the object in EAX and 1 (free it too) in DL. */

#if defined(_MSC_VER)

/* The __except filter: takes the plug-in's exception only, and copies its
   error object while the exception record is still there. */
static int take_error(const EXCEPTION_POINTERS* pointers, uint32_t* object) {
  const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
  if (record->ExceptionCode != JEK_ERROR_EXCEPTION_CODE) return EXCEPTION_CONTINUE_SEARCH;
  *object = (uint32_t)record->ExceptionInformation[JEK_ERROR_PARAMETER_OBJECT];
  return EXCEPTION_EXECUTE_HANDLER; /* unwinds the plug-in's frames, resumes below */
}

static uint32_t run_guarded(void (*body)(void*), void* context) {
  uint32_t object = 0;
  __try {
    body(context);
  } __except (take_error(GetExceptionInformation(), &object)) {
  }
  return object;
}

/* The destructor's convention is none of the compiler's, so the call is
   written out; it keeps EBX, ESI, EDI and EBP. */
static void call_destructor(void* destructor, uint32_t object) {
  __asm {
    mov eax, object
    mov dl, 1
    call destructor
  }
}

#else /* GCC */

typedef struct Frame {
  struct Frame* next; /* what the system reads: the next registration */
  void* handler;      /* and this frame's handler */
  void* resume[5];    /* __builtin_setjmp's buffer */
  uint32_t object;    /* parameter 1 of the exception: the error object */
} Frame;

static EXCEPTION_DISPOSITION __cdecl on_exception(EXCEPTION_RECORD* record, void* established,
                                                  CONTEXT* context, void* dispatcher) {
  (void)context;
  (void)dispatcher;
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) {
    return ExceptionContinueSearch;
  }
  if (record->ExceptionCode != JEK_ERROR_EXCEPTION_CODE) return ExceptionContinueSearch;
  Frame* frame = established;
  frame->object = (uint32_t)record->ExceptionInformation[JEK_ERROR_PARAMETER_OBJECT];
  RtlUnwind(frame, NULL, record, NULL); /* drops the frames above ours */
  __builtin_longjmp(frame->resume, 1);  /* never continue the raise itself */
}

/* Puts our frame first in the thread's list at fs:[0] around the body. */
static __attribute__((noinline)) uint32_t run_guarded(void (*body)(void*), void* context) {
  volatile Frame storage; /* read again after the longjmp */
  Frame* frame = (Frame*)&storage;
  frame->handler = (void*)&on_exception;
  frame->object = 0;
  if (__builtin_setjmp(frame->resume)) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(frame->next) : "memory");
    return frame->object;
  }
  __asm__ volatile("movl %%fs:0, %0" : "=r"(frame->next));
  __asm__ volatile("movl %0, %%fs:0" : : "r"(frame) : "memory");
  body(context);
  __asm__ volatile("movl %0, %%fs:0" : : "r"(frame->next) : "memory");
  return 0;
}

/* regparm(3) passes the object in EAX and the flag in EDX, so DL. */
static void call_destructor(void* destructor, uint32_t object) {
  JekErrorDestroyFn destroy;
  memcpy(&destroy, &destructor, sizeof destroy);
  destroy((void*)(uintptr_t)object, 1);
}

#endif

/* The error object: class place P, message (a string value), help context.
   Prints "class: message", then destroys it, which frees it through our
   manager. */
static void report_and_destroy(uint32_t object) {
  const JekErrorObject* error = (const JekErrorObject*)(uintptr_t)object;
  const unsigned char* place = (const unsigned char*)(uintptr_t)error->ClassRef;
  const unsigned char* name;
  memcpy(&name, place + JEK_CLASS_NAME_OFFSET, sizeof name); /* a length byte, then the chars */
  const char* message = (const char*)(uintptr_t)error->Message;
  printf("  error: %.*s: %.*s\n", name[0], (const char*)name + 1, (int)length_of(message), message);
  void* destructor;
  memcpy(&destructor, place + JEK_CLASS_DESTROY_OFFSET, sizeof destructor);
  call_destructor(destructor, object);
}

/* --- The two loops. --- */

/* One JEK_PL_In, run under the guard. The line record is made and released
   outside: a raise skips the rest of the body. */
static void read_line(void* line) { pl.In(0, line, M3U_EXT, 1, 1); }

/* Prints the current entry when the last line ended one, then clears. */
static void take_entry(char* paths[], char* titles[], int32_t durations[], int* count) {
  char* path = NULL;
  pl.Out_1(&path);
  if (path == NULL) return; /* no entry yet */
  char* title = NULL;
  pl.Out_2(&title);
  const int32_t duration = pl.Time();
  printf("  %4d  \"%s\"  %s\n", (int)duration, title ? title : "", path);
  paths[*count] = path;
  titles[*count] = title;
  durations[*count] = duration;
  ++*count;
  pl.Clear(0); /* or the next line would find this path again */
}

int main(void) {
  if (!publish_manager()) {
    fprintf(stderr, "raw_host: the manager's place is taken\n");
    return 1;
  }
  HMODULE module = LoadLibraryA("JEK_PL_M3U.dll");
  if (module == NULL || !resolve(module)) {
    fprintf(stderr, "raw_host: JEK_PL_M3U.dll did not load\n");
    return 1;
  }
  printf("JEK_PL_Time before any clear: %d\n", (int)pl.Time());

  static const char* const lines[] = {"#EXTINF:215,Artist - Song", "C:\\Music\\song.mp3",
                                      "#EXTINF:12a,Broken", "D:\\Other\\track.mp3"};
  char* paths[4];
  char* titles[4];
  int32_t durations[4];
  int count = 0;
  printf("read:\n");
  for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    char* line = make_record(lines[i], (int32_t)strlen(lines[i]));
    const uint32_t error = run_guarded(&read_line, line);
    release(&line); /* the plug-in holds a reference of its own */
    if (error != 0) report_and_destroy(error);
    take_entry(paths, titles, durations, &count);
  }

  /* Unguarded from here: only an #EXTINF: line raises on its input, and the
     process heap does not run out here. A real host guards every call, since
     each one that allocates can raise EOutOfMemory. */
  printf("written:\n");
  for (int i = 0; i < count; ++i) {
    char bytes[512];
    const int32_t n = length_of(paths[i]);
    memcpy(bytes, paths[i], (size_t)n);
    /* The line break is the host's: two bytes of a line, no C string. */
    memcpy(bytes + n, "\r\n", 2); /* NOLINT(bugprone-not-null-terminated-result) */
    char* path = make_record(bytes, n + 2);
    pl.PlayLitsInfo(0, durations[i], 0, 0, NULL);
    pl.InSave(0, path, titles[i], M3U_EXT);
    release(&path);
  }
  char* text = NULL;
  pl.OutSave(&text);
  pl.Clear(0);
  print_visible(text, length_of(text));

  FreeLibrary(module); /* the plug-in gives up what it held */
  release(&text);
  for (int i = 0; i < count; ++i) {
    release(&paths[i]);
    release(&titles[i]);
  }
  printf("blocks left in the manager: %ld\n", (long)live_blocks);
  VirtualFree(MANAGER_PLACE, 0, MEM_RELEASE); /* withdrawn after the unload */
  return 0;
}
