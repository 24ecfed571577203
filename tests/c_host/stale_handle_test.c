/* SPDX-License-Identifier: MIT */
/* Handles that name no loaded plug-in, passed to every function of the C
   interface that takes one: a handle unloaded before the plug-in was loaded
   again, the same handle unloaded a second time, null, and values that
   jek_host_load never returned. Each call gives JEK_HOST_HOST_ERROR, says so
   in `error`, writes no output, and leaves the loaded plug-in working. */
#include <stdio.h>

#include "c_check.h"
#include "host/c_api/jek_host.h"

JEK_HOST_CONSTANT(m3u, ".m3u");
JEK_HOST_CONSTANT(line, "#EXTINF:215,Artist - Song");

/* What a call may write besides `error`: each starts with a mark and must
   keep it. */
typedef struct Outputs {
  char* text;
  int32_t duration;
  uint8_t count;
} Outputs;

#define TEXT_MARK JEK_HOST_CONSTANT_VALUE(m3u)
#define DURATION_MARK 12345
#define COUNT_MARK 77

typedef int (*Call)(JekHostPlugin* plugin, Outputs* out, JekHostError* error);

static int call_in(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  (void)out;
  return jek_host_in(p, JEK_HOST_CONSTANT_VALUE(line), JEK_HOST_CONSTANT_VALUE(m3u), 1, 1, e);
}
static int call_in_save(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  (void)out;
  return jek_host_in_save(p, JEK_HOST_CONSTANT_VALUE(line), NULL, JEK_HOST_CONSTANT_VALUE(m3u), e);
}
static int call_play_list_info(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  (void)out;
  return jek_host_play_list_info(p, 5, e);
}
static int call_clear(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  (void)out;
  return jek_host_clear(p, e);
}
static int call_time(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  return jek_host_time(p, &out->duration, e);
}
static int call_count(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  return jek_host_count(p, &out->count, e);
}
static int call_fetch(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  return jek_host_fetch(p, JEK_HOST_DLL_INFO, &out->text, e);
}
static int call_format(JekHostPlugin* p, Outputs* out, JekHostError* e) {
  return jek_host_format(p, JEK_HOST_FORMAT_PATTERN, 1, &out->text, e);
}

static const struct {
  const char* name;
  Call call;
} calls[] = {
    {"jek_host_in", call_in},
    {"jek_host_in_save", call_in_save},
    {"jek_host_play_list_info", call_play_list_info},
    {"jek_host_clear", call_clear},
    {"jek_host_time", call_time},
    {"jek_host_count", call_count},
    {"jek_host_fetch", call_fetch},
    {"jek_host_format", call_format},
};
enum { kCalls = sizeof calls / sizeof calls[0] };

/* Every call with `handle` is refused; jek_host_unload of it too, unless it
   is null, which unload ignores. */
static void check_refused(const char* label, JekHostPlugin* handle) {
  for (int i = 0; i < kCalls; ++i) {
    Outputs out = {TEXT_MARK, DURATION_MARK, COUNT_MARK};
    JekHostError error = {{0}, {0}, 0, 0, 0};
    const int status = calls[i].call(handle, &out, &error);
    if (status != JEK_HOST_HOST_ERROR || error.kind != JEK_HOST_ERROR_NO_PLUGIN ||
        error.windows_error != 0 || error.message_length == 0 || error.class_name[0] != 0 ||
        out.text != TEXT_MARK || out.duration != DURATION_MARK || out.count != COUNT_MARK) {
      fprintf(stderr, "%s with %s: status %d, message \"%s\"\n", calls[i].name, label, status,
              error.message);
      ++failures;
    }
  }
  CHECK(jek_host_unload(handle) == (handle == NULL ? JEK_HOST_OK : JEK_HOST_HOST_ERROR));
}

/* Every call with `plugin` works. */
static void check_working(const char* label, JekHostPlugin* plugin) {
  for (int i = 0; i < kCalls; ++i) {
    Outputs out = {NULL, 0, 0};
    JekHostError error;
    const int status = calls[i].call(plugin, &out, &error);
    if (status != JEK_HOST_OK) {
      fprintf(stderr, "%s with %s: status %d, message \"%s\"\n", calls[i].name, label, status,
              error.message);
      ++failures;
    }
    CHECK(jek_host_release(&out.text) == 0);
  }
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "JEK_PL_M3U.dll";
  JekHostError error;
  JekHostPlugin* first = jek_host_load(path, &error);
  if (first == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", path, error.message);
    return 1;
  }
  check_working("a loaded plug-in", first);
  CHECK(jek_host_unload(first) == JEK_HOST_OK);
  check_refused("an unloaded handle", first);

  /* Loaded again: the old handle still names nothing, and refusing it
     leaves the new load alone. */
  JekHostPlugin* second = jek_host_load(path, &error);
  CHECK(second != NULL && second != first);
  if (second == NULL) return 1;
  check_refused("a handle from before a reload", first);
  check_working("the plug-in loaded again", second);

  int local = 0;
  check_refused("null", NULL);
  check_refused("the address of a local", (JekHostPlugin*)&local);
  check_refused("all bits set", (JekHostPlugin*)~(uintptr_t)0);
  check_working("the plug-in loaded again, after the refusals", second);

  CHECK(jek_host_unload(second) == JEK_HOST_OK);
  check_refused("the second handle, unloaded", second);

  printf("%s\n",
         failures == 0 ? "stale handles: all checks passed" : "stale handles: checks failed");
  return failures == 0 ? 0 : 1;
}
