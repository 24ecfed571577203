/* SPDX-License-Identifier: MIT */
/* A C host: loads the plug-in through the C interface, reads and writes a
   short playlist, and checks an error and the reference counts it sees. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "c_check.h"
#include "host/c_api/jek_host.h"

/* The length comes from the record, while the expected length comes from strlen, so this suits
   only expected texts without a 0 byte inside. Comparing lengths first keeps memcmp within both
   texts. */
static int text_is(const char* value, const char* expected) {
  const int32_t length = jek_host_length(value);
  return length == (int32_t)strlen(expected) && memcmp(value, expected, (size_t)length) == 0;
}

/* The caller owns the one reference of the new record and must release it. An empty text would
   give NULL, since no record is made for length 0. */
static char* make(const char* text) { return jek_host_string(text, (int32_t)strlen(text)); }

/* Constants of the kinds a C host declares: at file scope, with a 0 byte
   inside, and (in main) as a function-scope static. */
JEK_HOST_CONSTANT(constant_ext, ".M3U");
/* Its length must be 3, where strlen would stop at the 0 byte and give 1. */
JEK_HOST_CONSTANT(constant_with_nul, "a\0b");
JEK_HOST_CONSTANT(constant_path, "C:\\Music\\constant.mp3");

/* Constants as text arguments: the plug-in reads them, copies what it keeps
   and never counts them; jek_host_release only forgets them. */
static void check_constants(JekHostPlugin* plugin) {
  JEK_HOST_CONSTANT(constant_title, "Constant ");
  JekHostError error;
  char* ext = JEK_HOST_CONSTANT_VALUE(constant_ext);
  char* line = JEK_HOST_CONSTANT_VALUE(constant_path);
  /* A count of -1 marks a constant; a record made by jek_host_string starts at 1. */
  CHECK(jek_host_ref_count(ext) == -1 && jek_host_length(ext) == 4);
  CHECK(jek_host_length(JEK_HOST_CONSTANT_VALUE(constant_with_nul)) == 3);
  /* Four bytes are compared: the three of the text and the 0 that ends it. */
  CHECK(memcmp(JEK_HOST_CONSTANT_VALUE(constant_with_nul), "a\0b", 4) == 0);

  /* The plug-in keeps state between calls, so the playlist left by main has to go first. */
  CHECK(jek_host_clear(plugin, &error) == JEK_HOST_OK);
  CHECK(jek_host_in(plugin, line, ext, 1, 1, &error) == JEK_HOST_OK);
  char* path = NULL;
  char* title = NULL;
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_PATH, &path, &error) == JEK_HOST_OK);
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_TITLE, &title, &error) == JEK_HOST_OK);
  /* The bytes must match but the pointer must differ: the plug-in cannot hold a counted reference
     to a constant, so it has to make its own record. */
  CHECK(text_is(path, "C:\\Music\\constant.mp3") && path != line);
  CHECK(jek_host_ref_count(path) >= 2); /* ours and the plug-in's copy */
  /* With no #EXTINF: line since the clear, the title is the file name without folder and
     extension: "constant.mp3" gives "constant". */
  CHECK(text_is(title, "constant"));
  CHECK(jek_host_ref_count(line) == -1 && jek_host_ref_count(ext) == -1);

  /* A constant title that ends in a space gets its #EXTINF: line. */
  CHECK(jek_host_clear(plugin, &error) == JEK_HOST_OK);
  CHECK(jek_host_play_list_info(plugin, 9, &error) == JEK_HOST_OK);
  CHECK(jek_host_in_save(plugin, line, JEK_HOST_CONSTANT_VALUE(constant_title), ext, &error) ==
        JEK_HOST_OK);
  char* saved = NULL;
  CHECK(jek_host_fetch(plugin, JEK_HOST_OUT_SAVE, &saved, &error) == JEK_HOST_OK);
  /* The 9 given to jek_host_play_list_info is the duration here. The path was passed without a
     line break, so the saved text ends without one. */
  CHECK(text_is(saved, "#EXTINF:9,Constant \r\nC:\\Music\\constant.mp3"));
  CHECK(jek_host_ref_count(JEK_HOST_CONSTANT_VALUE(constant_title)) == -1);

  char* forgotten = JEK_HOST_CONSTANT_VALUE(constant_title);
  CHECK(jek_host_release(&forgotten) == 0 && forgotten == NULL);
  /* Only the variable was set to NULL; the constant's bytes must still be readable. */
  CHECK(text_is(JEK_HOST_CONSTANT_VALUE(constant_title), "Constant "));
  char** held[] = {&path, &title, &saved};
  for (size_t i = 0; i < sizeof held / sizeof held[0]; ++i) CHECK(jek_host_release(held[i]) == 0);
  CHECK(jek_host_clear(plugin, &error) == JEK_HOST_OK);
}

/* Records from bytes: any bytes, a 0 byte among them, and no record for no bytes. */
static void check_records_from_bytes(void) {
  /* The given length decides, not a 0 byte in the text: "ab" with length 1 makes a record of "a",
     while 0 and -1 make none. */
  static const struct {
    const char* bytes;
    int32_t length;
    int makes_record;
  } cases[] = {
      {"abc", 3, 1}, {"a\0b", 3, 1}, {"ab", 1, 1}, /* the first byte only */
      {"x", 0, 0},   {"x", -1, 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
    char* value = jek_host_string(cases[i].bytes, cases[i].length);
    if (!cases[i].makes_record) {
      CHECK(value == NULL);
      continue;
    }
    CHECK(value != NULL && jek_host_ref_count(value) == 1);
    /* CHECK only counts a failure and goes on, so a null value must be skipped before it is read. */
    if (value == NULL) continue;
    CHECK(jek_host_length(value) == cases[i].length);
    /* The byte after the text must be 0 even where the source goes on: for "ab" with length 1,
       value[1] is 0 and not 'b'. */
    CHECK(memcmp(value, cases[i].bytes, (size_t)cases[i].length) == 0 &&
          value[cases[i].length] == 0);
    CHECK(jek_host_release(&value) == 0 && value == NULL);
  }
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "JEK_PL_M3U.dll";
  JekHostError error;
  CHECK(strcmp(jek_host_version(), JEK_HOST_VERSION_TEXT) == 0);

  /* Failed loads say what failed as a kind and a Windows error: the place
     of the publication taken by the host itself (487), a missing file (126). */
  void* taken = VirtualAlloc((void*)0x1FFF0000, 4096, MEM_RESERVE, PAGE_READONLY);
  CHECK(taken != NULL);
  JekHostPlugin* plugin = jek_host_load(path, &error);
  CHECK(plugin == NULL && error.kind == JEK_HOST_ERROR_PUBLISH && error.windows_error == 487);
  CHECK(VirtualFree(taken, 0, MEM_RELEASE));
  plugin = jek_host_load("no-such-plugin.dll", &error);
  CHECK(plugin == NULL);
  CHECK(error.message_length > 0);
  CHECK(error.kind == JEK_HOST_ERROR_LOAD_LIBRARY && error.windows_error == 126);

  plugin = jek_host_load(path, &error);
  if (plugin == NULL) {
    fprintf(stderr, "cannot load %s: %s\n", path, error.message);
    return 1;
  }
  CHECK(error.kind == JEK_HOST_ERROR_NONE && error.windows_error == 0);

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
  CHECK(error.kind == JEK_HOST_ERROR_RAISED && error.windows_error == 0);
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
  /* The named queries, and a number whose low byte is not 1 leaving the variable alone. */
  char* description = NULL;
  CHECK(jek_host_format(plugin, JEK_HOST_FORMAT_DESCRIPTION, 1, &description, &error) ==
        JEK_HOST_OK);
  CHECK(text_is(description, "Winamp PlayList"));
  char* const described = description;
  CHECK(jek_host_format(plugin, JEK_HOST_FORMAT_DESCRIPTION, 2, &description, &error) ==
        JEK_HOST_OK);
  CHECK(description == described && jek_host_ref_count(description) == 1);
  CHECK(jek_host_format(plugin, JEK_HOST_FORMAT_PATTERN, 257, &description, &error) == JEK_HOST_OK);
  CHECK(text_is(description, "*.M3U"));
  CHECK(jek_host_release(&description) == 0);
  uint8_t count = 0;
  CHECK(jek_host_count(plugin, &count, &error) == JEK_HOST_OK && count == 1);
  CHECK(jek_host_fetch(plugin, 99, &pattern, &error) == JEK_HOST_HOST_ERROR);

  check_constants(plugin);
  check_records_from_bytes();

  jek_host_unload(plugin);
  /* Fetched texts outlive the plug-in. */
  CHECK(text_is(out_path, "C:\\Music\\song.mp3"));
  CHECK(jek_host_ref_count(out_path) == 1);
  char** held[] = {&out_path, &out_title, &saved, &pattern, &ext, &save_path, &save_title};
  for (size_t i = 0; i < sizeof held / sizeof held[0]; ++i) CHECK(jek_host_release(held[i]) == 0);

  printf("%s\n", failures == 0 ? "C host: all checks passed" : "C host: checks failed");
  return failures == 0 ? 0 : 1;
}
