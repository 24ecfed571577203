/* SPDX-License-Identifier: MIT */
/* A file that is no DLL, loaded through the C interface: jek_host_load
   fails with JEK_HOST_ERROR_LOAD_LIBRARY and Windows' error 193, and its
   message names the file where the system's text has an insert ("%1"),
   never the insert itself. The program makes the file beside itself, named
   after its own path, so that its forms may run at once in one folder. */
#include <stdio.h>
#include <string.h>

#include "c_check.h"
#include "host/c_api/jek_host.h"

int main(int argc, char** argv) {
  static const char kSuffix[] = ".not_a_dll.dll";
  char file_name[512];
  JekHostError error;
  JekHostPlugin* plugin;
  const char* reason;
  FILE* file;
  size_t length = strlen(argv[0]);
  (void)argc;
  CHECK(length + sizeof kSuffix <= sizeof file_name);
  if (length + sizeof kSuffix > sizeof file_name) return 1;
  memcpy(file_name, argv[0], length);
  memcpy(file_name + length, kSuffix, sizeof kSuffix);
  file = fopen(file_name, "wb");
  CHECK(file != NULL);
  if (file == NULL) return 1;
  fputs("a text, not a DLL\n", file);
  fclose(file);

  memset(&error, 0, sizeof error);
  plugin = jek_host_load(file_name, &error);
  CHECK(plugin == NULL);
  CHECK(error.kind == JEK_HOST_ERROR_LOAD_LIBRARY);
  CHECK(error.windows_error == 193);
  /* After the library's "cannot load the plug-in 'FILE': ", the system's
     text, which names the file again ("Bad EXE format for FILE."). */
  reason = strstr(error.message, "': ");
  CHECK(reason != NULL);
  CHECK(strstr(error.message, "%1") == NULL);
  CHECK(reason != NULL && strstr(reason, file_name) != NULL);
  if (failures != 0) fprintf(stderr, "the message: %s\n", error.message);
  if (plugin != NULL) jek_host_unload(plugin);
  remove(file_name);
  return failures;
}
