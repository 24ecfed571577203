// SPDX-License-Identifier: MIT
// A host that ends its process with the plug-in still loaded and texts held on
// both sides: it reads and writes a short playlist, keeps what it fetched, and
// leaves the plug-in loaded. Its manager is the process heap behind a check
// that stops the process with exit status 3 when the plug-in calls it after
// the host has withdrawn it.
//
//   jek_exit_host PLUGIN return        returns from main: the host's static
//                                      objects withdraw the manager first, and
//                                      the plug-in is unloaded after that
//   jek_exit_host PLUGIN exit-process  calls ExitProcess with the manager
//                                      still published
//
// Some texts are held by both, the last line read by the plug-in alone.
// Prints "holding" once everything is in place; exit status 0 when the
// process ended cleanly, 2 for a bad command line or a failed step.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "host/host_text.h"
#include "host/memory_functions.h"
#include "host/plugin.h"
#include "host/published_manager.h"
#include "host/windows_api.h"

namespace {

using jek::host::HostText;
using jek::host::MemoryFunctions;
using jek::host::PluginExports;

std::atomic<bool> manager_gone{false};

void StopIfGone() {
  if (!manager_gone.load()) return;
  static constexpr char kText[] = "jek_exit_host: the plug-in called a manager that is gone\n";
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kText, sizeof kText - 1, &written, nullptr);
  TerminateProcess(GetCurrentProcess(), 3);
}

void* __stdcall Obtain(int32_t size) {
  StopIfGone();
  return jek::host::ProcessHeapMemory().obtain(size);
}
int32_t __stdcall Free(void* block) {
  StopIfGone();
  return jek::host::ProcessHeapMemory().free(block);
}
void* __stdcall Resize(void* block, int32_t size) {
  StopIfGone();
  return jek::host::ProcessHeapMemory().resize(block, size);
}
constexpr MemoryFunctions kWatchedHeap{Obtain, Free, Resize};

// The host's publication, withdrawn among the static objects' destructors when
// main returns; from then on the manager counts as gone.
struct Publication {
  std::shared_ptr<const jek::host::PublishedManager> manager;
  ~Publication() {
    manager.reset();
    manager_gone.store(true);
  }
} publication;

// What the host still holds when the process ends: never destroyed, and kept
// here so that every one of them stays reachable to the end.
struct HeldToTheEnd {
  jek::host::Plugin* plugin = nullptr;
  HostText* ext = nullptr;
  HostText* path = nullptr;
  HostText* title = nullptr;
  HostText* save = nullptr;
} held;

int Run(const std::string& plugin_path, bool exit_process) {
  publication.manager = jek::host::PublishedManager::Publish(kWatchedHeap);
  // Never destroyed: the plug-in stays loaded until the process ends. It
  // finds the manager at the published place; the Plugin object holds no
  // share of the publication, so that only `publication` decides its end.
  auto* plugin = held.plugin = new jek::host::Plugin(plugin_path, nullptr);
  // Never destroyed either: the host holds these texts at the end.
  auto* ext = held.ext = new HostText(kWatchedHeap, ".m3u");
  auto read = [&](std::string_view line) {
    const HostText text(kWatchedHeap, line);
    plugin->Call(&PluginExports::In, 0, text.Get(), ext->Get(), 1, 1);
  };
  read("#EXTM3U");
  read("#EXTINF:215,Artist - Song");
  read("C:\\Music\\song.mp3");
  auto* path = held.path = new HostText(kWatchedHeap);
  auto* title = held.title = new HostText(kWatchedHeap);
  plugin->Call(&PluginExports::Out_1, path->Var());
  plugin->Call(&PluginExports::Out_2, title->Var());
  // The plug-in alone holds this line (LineText): its unload would free it.
  read("#EXTGRP:last");
  plugin->Call(&PluginExports::InSave, 0, path->Get(), title->Get(), ext->Get());
  auto* save = held.save = new HostText(kWatchedHeap);
  plugin->Call(&PluginExports::OutSave, save->Var());
  // Plug-in and host hold the path, the title and the saved text alike.
  if (path->RefCount() < 2 || title->RefCount() < 2 || save->RefCount() < 2) {
    std::fprintf(stderr, "jek_exit_host: the texts are not held on both sides\n");
    return 2;
  }
  std::printf("holding\n");
  std::fflush(stdout);
  if (exit_process) ExitProcess(0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc == 3 ? argv[2] : "";
  if (mode != "return" && mode != "exit-process") {
    std::fprintf(stderr, "usage: jek_exit_host PLUGIN return|exit-process\n");
    return 2;
  }
  try {
    return Run(argv[1], mode == "exit-process");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "jek_exit_host: %s\n", error.what());
    return 2;
  }
}
