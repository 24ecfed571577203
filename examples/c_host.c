/* SPDX-License-Identifier: MIT */
/* A complete host on the C interface (include/host/c_api/jek_host.h): it
   loads JEK_PL_M3U.dll, reads a playlist file through it line by line,
   then writes the entries back to M3U text, entry by entry.

     c_host PLAYLIST

   Prints the plug-in's name, each entry as it is read (duration, title in
   quotes, path), each line the plug-in refused, and the text written back
   with its CR and LF bytes shown as \r and \n. Exit status 0, or 1 when the
   plug-in or the playlist cannot be had. */
/* The plug-in and jek_host_c.dll are 32-bit DLLs, which a 64-bit program can
   neither link nor load: stop here rather than at the link or at LoadLibrary. */
#if !defined(__i386__) && !defined(_M_IX86)
#error "build this host for 32-bit x86: the plug-in is a 32-bit DLL"
#endif

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "host/c_api/jek_host.h"
#include "print_visible.h"

/* Limits of this example, to keep it short: it keeps at most kMaxEntries
   entries (and says so when a playlist holds more) and reads lines of at
   most kMaxLine - 1 bytes (a longer line is passed in pieces). A real host
   grows its buffers instead: playlists have no size limit, nor has the
   plug-in. */
enum { kMaxEntries = 64, kMaxLine = 4096 };

/* An entry as read: the fetched records, which this program owns. */
typedef struct Entry {
  char* path;
  char* title;
  int32_t duration;
} Entry;

/* The playlist file's extension with its dot (".m3u"), as a new record: the
   plug-in reads a playlist only when this is ".m3u" in any case. */
static char* extension_of(const char* file_name) {
  const char* dot = strrchr(file_name, '.');
  return dot ? jek_host_string(dot, (int32_t)strlen(dot)) : NULL;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: c_host PLAYLIST\n");
    return 1;
  }
  /* The host library's version, for the host's log. */
  printf("host library: %s\n", jek_host_version());
  JekHostError error;
  /* Publishes the process heap as the shared manager, then loads the DLL. */
  JekHostPlugin* plugin = jek_host_load("JEK_PL_M3U.dll", &error);
  if (plugin == NULL) {
    /* error.kind says what failed, error.windows_error the system's code
       (126: no such file, 193: no 32-bit DLL). */
    fprintf(stderr, "c_host: %s (kind %d, Windows error %lu)\n", error.message, (int)error.kind,
            (unsigned long)error.windows_error);
    return 1;
  }
  char* name = NULL;
  jek_host_fetch(plugin, JEK_HOST_DLL_INFO, &name, &error);
  printf("plug-in: %s\n", name ? name : "");
  jek_host_release(&name);

  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) {
    fprintf(stderr, "c_host: cannot open %s\n", argv[1]);
    jek_host_unload(plugin);
    return 1;
  }
  char* ext = extension_of(argv[1]);

  /* The reading loop: one JEK_PL_In a line; a path ends an entry. */
  printf("read %s:\n", argv[1]);
  Entry entries[kMaxEntries];
  int count = 0;
  char buffer[kMaxLine];
  for (int number = 1; count < kMaxEntries && fgets(buffer, sizeof buffer, file); ++number) {
    size_t length = strcspn(buffer, "\r\n"); /* the line without its break */
    char* line = jek_host_string(buffer, (int32_t)length);
    const int status = jek_host_in(plugin, line, ext, 1, 1, &error);
    jek_host_release(&line); /* the plug-in keeps a reference of its own */
    if (status != JEK_HOST_OK) {
      /* The error object is destroyed already; the plug-in stays usable. */
      printf("  line %d: %s: %s\n", number, error.class_name, error.message);
      continue;
    }
    Entry entry = {NULL, NULL, 0};
    jek_host_fetch(plugin, JEK_HOST_OUT_PATH, &entry.path, &error);
    if (entry.path == NULL) continue; /* no entry yet: a title, a comment, a URL */
    jek_host_fetch(plugin, JEK_HOST_OUT_TITLE, &entry.title, &error);
    jek_host_time(plugin, &entry.duration, &error);
    printf("  %4d  \"%s\"  %s\n", (int)entry.duration, entry.title ? entry.title : "", entry.path);
    entries[count++] = entry;
    /* Clear after every entry: the path would stay until then, and every
       later line would seem to end an entry again. */
    jek_host_clear(plugin, &error);
  }
  if (count == kMaxEntries && !feof(file)) {
    fprintf(stderr, "c_host: only the first %d entries were read\n", kMaxEntries);
  }
  fclose(file);

  /* The writing loop: duration, then the entry, then take the text so far
     and clear it. The host supplies the line break after each path. */
  printf("written:\n");
  for (int i = 0; i < count; ++i) {
    const int32_t path_length = jek_host_length(entries[i].path);
    char* bytes = malloc((size_t)path_length + 2);
    if (bytes == NULL) break;
    memcpy(bytes, entries[i].path, (size_t)path_length);
    /* Two bytes of a line, no C string. */
    memcpy(bytes + path_length, "\r\n", 2); /* NOLINT(bugprone-not-null-terminated-result) */
    char* path = jek_host_string(bytes, path_length + 2);
    free(bytes);
    char* text = NULL;
    jek_host_play_list_info(plugin, entries[i].duration, &error);
    /* A title that ends in a space gets an #EXTINF: line, any other none. */
    jek_host_in_save(plugin, path, entries[i].title, ext, &error);
    jek_host_fetch(plugin, JEK_HOST_OUT_SAVE, &text, &error);
    jek_host_clear(plugin, &error);
    /* "#EXTM3U" starts only the first text after load. */
    print_visible(text, jek_host_length(text));
    jek_host_release(&text);
    jek_host_release(&path);
  }

  jek_host_unload(plugin);
  /* What was fetched is still readable, and still ours to release. */
  for (int i = 0; i < count; ++i) {
    jek_host_release(&entries[i].path);
    jek_host_release(&entries[i].title);
  }
  jek_host_release(&ext);
  return 0;
}
