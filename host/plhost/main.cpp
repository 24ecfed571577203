// plhost: a reference host for playlist plug-ins. It publishes the process
// heap as the shared memory manager, loads the plug-in and reads, writes or
// converts playlists through it the way a media host does, or times its
// reading and writing loops (bench).
#include <string>
#include <vector>

#include "host/memory_functions.h"
#include "host/plhost/bench_command.h"
#include "host/plhost/commands.h"
#include "host/plhost/console_output.h"
#include "host/plhost/file_io.h"
#include "host/plhost/options.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"
#include "host/windows_api.h"

namespace {

using namespace jek;

std::string DefaultPluginPath() {
  char path[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of("\\/");
  folder.resize(slash == std::string::npos ? 0 : slash + 1);
  return folder + "JEK_PL_M3U.dll";
}

int Fail(const std::string& message) {
  plhost::WriteErr("plhost: " + message + "\n");
  return plhost::kExitFailed;
}

int Run(const std::vector<std::string>& args) {
  plhost::Options options;
  try {
    options = plhost::ParseOptions(args);
  } catch (const plhost::UsageError& error) {
    plhost::WriteErr(std::string("plhost: ") + error.what() + "\n" + plhost::UsageText());
    return plhost::kExitFailed;
  }
  if (options.command == "help") {
    plhost::WriteOut(plhost::UsageText());
    return plhost::kExitOk;
  }
  // A missing input is reported before anything is loaded.
  if (options.command == "read" || options.command == "convert" || options.command == "bench") {
    const std::string& input = options.operands.front();
    if (GetFileAttributesA(input.c_str()) == INVALID_FILE_ATTRIBUTES) {
      return Fail("cannot open '" + input + "': " + host::SystemErrorText(GetLastError()));
    }
  }
  const std::string plugin_path = options.plugin.empty() ? DefaultPluginPath() : options.plugin;
  try {
    // The benchmark loads the plug-in itself, under one manager per phase.
    if (options.command == "bench") return plhost::RunBench(plugin_path, options);
    auto manager = host::PublishedManager::Publish(host::ProcessHeapMemory());
    const host::Plugin plugin(plugin_path, manager);
    if (options.command == "info") return plhost::RunInfo(plugin, plugin_path);
    if (options.command == "read") return plhost::RunRead(plugin, options);
    if (options.command == "write") return plhost::RunWrite(plugin, options);
    return plhost::RunConvert(plugin, options);
  } catch (const host::PublishError& error) {
    return Fail(error.what());
  } catch (const host::LoadError& error) {
    return Fail(error.what());
  } catch (const plhost::FileError& error) {
    return Fail(error.what());
  } catch (const host::PluginException& error) {
    return Fail(std::string("the plug-in raised ") + error.what());
  } catch (const std::exception& error) {
    return Fail(error.what());
  }
}

}  // namespace

int main(int argc, char** argv) { return Run(std::vector<std::string>(argv + 1, argv + argc)); }
