// SPDX-License-Identifier: MIT
// A host that breaks one rule of docs/abi.md, chosen by name, through the
// validator it loads (argv[1]); the test (validator_run.cmake) holds the
// validator's report to the rule the case names.
//
//   validator_host VALIDATOR CASE
//
// Each case publishes a manager (or not), loads the validator, makes its
// calls and unloads it. The validator stops the process at a break it
// cannot pass on; a case that returns ends with status 0.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "abi/shared_abi.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"
#include "util/environment.h"

namespace {

using jek::host::kExportTable;
using jek::host::PluginExports;

// --- managers: the process heap, and the faults a case gives it ---

void* __stdcall HeapObtain(int32_t size) {
  return HeapAlloc(GetProcessHeap(), 0, static_cast<SIZE_T>(size));
}
int32_t __stdcall HeapFreeBlock(void* block) {
  return HeapFree(GetProcessHeap(), 0, block) ? 0 : 1;
}
void* __stdcall HeapResize(void* block, int32_t size) {
  return HeapReAlloc(GetProcessHeap(), 0, block, static_cast<SIZE_T>(size));
}
// Keeps every freed block as it was, so that a freed record still shows
// the count its last holder left (a debugging manager's quarantine).
int32_t __stdcall KeepFreed(void*) { return 0; }
// One byte past a word boundary.
void* __stdcall UnalignedObtain(int32_t size) {
  return static_cast<char*>(HeapObtain(size + 4)) + 1;
}
int32_t __stdcall UnalignedFree(void*) { return 0; }
// A new block that does not keep the old one's bytes.
void* __stdcall ForgetfulResize(void* block, int32_t size) {
  void* moved = HeapObtain(size);
  std::memset(moved, 0, static_cast<std::size_t>(size));
  HeapFreeBlock(block);
  return moved;
}
int32_t __stdcall RefusingFree(void*) { return 1; }

struct Manager {
  void*(__stdcall* obtain)(int32_t);
  int32_t(__stdcall* free)(void*);
  void*(__stdcall* resize)(void*, int32_t);
};
constexpr Manager kHeap{HeapObtain, HeapFreeBlock, HeapResize};

void* Place() { return reinterpret_cast<void*>(uintptr_t{jek::abi::kSharedManagerPlace}); }

// Publishes `manager` as docs/abi.md [H6] says, with `version` and the
// page made read-only unless `writable`.
void Publish(const Manager& manager, uint32_t version = jek::abi::kSharedManagerVersion,
             bool writable = false) {
  void* page = VirtualAlloc(Place(), jek::abi::kSharedManagerPageSize, MEM_RESERVE | MEM_COMMIT,
                            PAGE_READWRITE);
  if (page != Place()) {
    std::fprintf(stderr, "validator_host: the place is taken\n");
    std::exit(2);
  }
  const jek::abi::SharedManagerRecord record{
      jek::abi::kSharedManagerSignature,
      version,
      jek::abi::kSharedManagerPlace,
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(manager.obtain)),
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(manager.free)),
      static_cast<uint32_t>(reinterpret_cast<uintptr_t>(manager.resize))};
  std::memcpy(page, &record, sizeof record);
  DWORD previous = 0;
  if (!writable) VirtualProtect(page, jek::abi::kSharedManagerPageSize, PAGE_READONLY, &previous);
}

void Withdraw() { VirtualFree(Place(), 0, MEM_RELEASE); }

// --- the validator ---

const wchar_t* g_validator = nullptr;

struct Loaded {
  HMODULE module = nullptr;
  PluginExports exports{};
};

// Loads the validator; a refused load ends the case with status 0, the
// validator's lines written.
Loaded Load() {
  Loaded loaded;
  loaded.module = LoadLibraryW(g_validator);
  if (loaded.module == nullptr) {
    std::printf("the load was refused\n");
    std::exit(0);
  }
  void** fields = reinterpret_cast<void**>(&loaded.exports);
  for (std::size_t i = 0; i < kExportTable.size(); ++i) {
    FARPROC address = GetProcAddress(loaded.module, kExportTable[i].name);
    std::memcpy(&fields[i], &address, sizeof address);
  }
  return loaded;
}

// A record of `text` from the process heap, RefCount 1.
char* Record(const char* text) {
  const auto length = static_cast<int32_t>(std::strlen(text));
  auto* block = static_cast<char*>(HeapObtain(length + 9));
  const int32_t header[2] = {1, length};
  std::memcpy(block, header, sizeof header);
  std::memcpy(block + 8, text, static_cast<std::size_t>(length) + 1);
  return block + 8;
}

// Gives up one reference as a host does: a decrement that frees at 0.
void GiveUp(char* value, const Manager& manager) {
  auto* count = reinterpret_cast<LONG*>(value - 8);
  if (InterlockedDecrement(count) == 0) manager.free(count);
}

bool FileExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Whether the validator's log (JEK_VALIDATOR_LOG) holds `text`.
bool LogHolds(const char* text) {
  const std::wstring path = jek::util::EnvironmentVariable(L"JEK_VALIDATOR_LOG");
  if (path.empty()) return false;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (file == nullptr) return false;
  std::string content;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    content.append(buffer, got);
  }
  std::fclose(file);
  return content.find(text) != std::string::npos;
}

// --- the cases ---

const std::map<std::string, std::function<void()>> kCases = {
    // [H2]: stack garbage in the output variable.
    {"out_garbage",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       char* path = reinterpret_cast<char*>(uintptr_t{0xCCCCCCCC});
       plugin.exports.Out_1(&path);
     }},
    // [H2]: an output argument that is no variable.
    {"out_no_variable",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       plugin.exports.DllInfo(reinterpret_cast<char**>(uintptr_t{16}));
     }},
    // [H2]: a variable holding a record whose count was never set.
    {"out_zero_count",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       char* title = Record("old title");
       reinterpret_cast<int32_t*>(title - 8)[0] = 0;
       plugin.exports.Out_2(&title);
     }},
    // [H3]: a plain C string as the line; the 8 bytes before it are text.
    {"plain_c_string",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       static const struct {
         char before[8];
         char line[16];
       } texts = {"#EXTM3U", "C:\\Music\\a.mp3"};
       char* ext = Record(".m3u");
       plugin.exports.In(0, const_cast<char*>(texts.line), ext, 0, 1);
     }},
    // [H3]: a record without its terminator.
    {"no_terminator",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       char* ext = Record(".m3u");
       char* title = Record("Song ");
       title[5] = 'x';
       plugin.exports.InSave(0, Record("C:\\a.mp3"), title, ext);
     }},
    // [H5]: a fetched text given up twice, then passed back.
    {"given_up_twice",
     [] {
       constexpr Manager keeping{HeapObtain, KeepFreed, HeapResize};
       Publish(keeping);
       const Loaded plugin = Load();
       char* info = nullptr;
       plugin.exports.DllInfo(&info);
       GiveUp(info, keeping);
       GiveUp(info, keeping);
       plugin.exports.About(&info);
     }},
    // [H12]: JEK_PL_Out_1 on one thread while JEK_PL_In runs on another,
    // held inside the plug-in by the gate (JEK_GATE_*), which is released
    // once the validator has said so.
    {"two_threads",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       const std::wstring gate = jek::util::EnvironmentVariable(L"JEK_GATE_DIR");
       char* line = Record("C:\\Music\\a.mp3");
       char* ext = Record(".m3u");
       std::thread reader([&] { plugin.exports.In(0, line, ext, 0, 1); });
       while (!FileExists(gate + L"\\reached")) Sleep(1);
       char* path = nullptr;
       std::thread fetcher([&] { plugin.exports.Out_1(&path); });
       while (!LogHolds("[H12]")) Sleep(1);
       HANDLE go = CreateFileW((gate + L"\\go").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
       CloseHandle(go);
       reader.join();
       fetcher.join();
       // Passed on after the held call: the path of the line read.
       std::printf("path after the overlap: %s\n", path);
       GiveUp(path, kHeap);
       GiveUp(line, kHeap);
       GiveUp(ext, kHeap);
       FreeLibrary(plugin.module);
     }},
    // [H6]: nothing published.
    {"no_manager", [] { Load(); }},
    // [H6]: a record of another version.
    {"wrong_version",
     [] {
       Publish(kHeap, 2);
       Load();
     }},
    // [H6]: the page left writable: said, and the run goes on.
    {"writable_record",
     [] {
       Publish(kHeap, jek::abi::kSharedManagerVersion, true);
       const Loaded plugin = Load();
       std::printf("formats: %u\n", plugin.exports.Count() & 0xFFu);
       FreeLibrary(plugin.module);
     }},
    // [M3], [M4], [M5]: a manager's wrong answers, found before the first call.
    {"unaligned_blocks",
     [] {
       Publish({UnalignedObtain, UnalignedFree, HeapResize});
       Load().exports.Time();
     }},
    {"refused_free",
     [] {
       Publish({HeapObtain, RefusingFree, HeapResize});
       Load().exports.Time();
     }},
    {"resize_loses_bytes",
     [] {
       Publish({HeapObtain, HeapFreeBlock, ForgetfulResize});
       Load().exports.Time();
     }},
    // [H7]: the publication withdrawn while the plug-in is loaded.
    {"withdrawn_early",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       plugin.exports.Clear(0);
       Withdraw();
       FreeLibrary(plugin.module);
     }},
    // A note, no break: a fetched text kept past unload.
    {"held_at_unload",
     [] {
       Publish(kHeap);
       const Loaded plugin = Load();
       char* about = nullptr;
       plugin.exports.About(&about);
       FreeLibrary(plugin.module);
     }},
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: validator_host VALIDATOR CASE\n");
    return 2;
  }
  g_validator = argv[1];
  const std::wstring wide(argv[2]);
  const auto found = kCases.find(std::string(wide.begin(), wide.end()));
  if (found == kCases.end()) {
    std::fprintf(stderr, "validator_host: no such case\n");
    return 2;
  }
  found->second();
  return 0;
}
