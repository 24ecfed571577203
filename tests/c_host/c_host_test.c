/* A C host: loads the plug-in through the C interface, reads and writes a
   short playlist, and checks an error and the reference counts it sees. */
#include <stdio.h>
#include <string.h>

#include "host/c_api/jek_host.h"

static int failures = 0;

#define CHECK(cond)                                                      \
  do {                                                                   \
    if (!(cond)) {                                                       \
      fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
      ++failures;                                                        \
    }                                                                    \
  } while (0)

static int text_is(const char* value, const char* expected) {
  const int32_t length = jek_host_length(value);
  return length == (int32_t)strlen(expected) && memcmp(value, expected, (size_t)length) == 0;
}

static char* make(const char* text) { return jek_host_string(text, (int32_t)strlen(text)); }

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "JEK_PL_M3U.dll";
  JekHostError error;
  JekHostPlugin* plugin = jek_host_load("no-such-plugin.dll", &error);
  CHECK(plugin == NULL);
  CHECK(error.message_length > 0);

  plugin = jek_host_load(path, &error);
  if (plugin == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", path, error.message);
    return 1;
  }

  char* ext = make(".m3u");
  const char* lines[] = {"#EXTM3U", "#EXTINF:215,Artist - Song", "C:\\Music\\song.mp3"};
  for (size_t i = 0; i < sizeof lines / sizeof lines[0]; ++i) {
    char* line = make(lines[i]);
    CHECK(jek_host_in(plugin, line, ext, 1, 1, &error) == JEK_HOST_OK);
    jek_host_release(&line);
  }
  char* out_path = NULL;
  char* out_title = NULL;
  int32_t duration = 0;
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_PATH, &out_path, &error) == JEK_HOST_OK);
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_TITLE, &out_title, &error) == JEK_HOST_OK);
  CHECK(jek_host_time(plugin, &duration, &error) == JEK_HOST_OK);
  CHECK(text_is(out_path, "C:\\Music\\song.mp3"));
  CHECK(text_is(out_title, "Artist - Song "));
  CHECK(duration == 215);
  CHECK(jek_host_ref_count(out_path) == 3); /* ours, LineText and OutPath */

  char* bad = make("#EXTINF:12a,x");
  CHECK(jek_host_in(plugin, bad, ext, 1, 1, &error) == JEK_HOST_PLUGIN_ERROR);
  CHECK(strcmp(error.class_name, "EConvertError") == 0);
  CHECK(strcmp(error.message, "'12a' is not a valid integer value") == 0);
  CHECK(jek_host_ref_count(bad) == 2); /* ours and LineText */
  jek_host_release(&bad);

  CHECK(jek_host_clear(plugin, &error) == JEK_HOST_OK);
  CHECK(jek_host_play_list_info(plugin, 7, &error) == JEK_HOST_OK);
  char* save_path = make("C:\\a.mp3\r\n");
  char* save_title = make("A ");
  CHECK(jek_host_in_save(plugin, save_path, save_title, ext, &error) == JEK_HOST_OK);
  char* saved = NULL;
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_SAVE, &saved, &error) == JEK_HOST_OK);
  CHECK(text_is(saved, "#EXTM3U\r\n#EXTINF:7,A \r\nC:\\a.mp3\r\n"));

  char* pattern = NULL;
  CHECK(jek_host_format(plugin, 0, 2, &pattern, &error) == JEK_HOST_OK);
  CHECK(pattern == NULL);
  CHECK(jek_host_format(plugin, 0, 1, &pattern, &error) == JEK_HOST_OK);
  CHECK(text_is(pattern, "*.M3U"));
  uint8_t count = 0;
  CHECK(jek_host_count(plugin, &count, &error) == JEK_HOST_OK && count == 1);
  CHECK(jek_host_fetch(plugin, 99, &pattern, &error) == JEK_HOST_HOST_ERROR);

  jek_host_unload(plugin);
  /* Fetched texts outlive the plug-in. */
  CHECK(text_is(out_path, "C:\\Music\\song.mp3"));
  CHECK(jek_host_ref_count(out_path) == 1);
  char** held[] = {&out_path, &out_title, &saved, &pattern, &ext, &save_path, &save_title};
  for (size_t i = 0; i < sizeof held / sizeof held[0]; ++i) CHECK(jek_host_release(held[i]) == 0);

  printf("%s\n", failures == 0 ? "C host: all checks passed" : "C host: checks failed");
  return failures == 0 ? 0 : 1;
}
