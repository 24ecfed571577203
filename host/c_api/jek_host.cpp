// SPDX-License-Identifier: MIT
// The C host interface over the C++ host library.
#include "host/c_api/jek_host.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string_view>
#include <type_traits>

#include "host/c_api/plugin_handles.h"
#include "host/host_text.h"
#include "host/plugin.h"
#include "host/plugin_error.h"
#include "host/published_manager.h"

namespace {

using jek::host::PluginExports;

// An export that hands out one text into the caller's variable, its only argument.
using FetchMember = void (__stdcall* PluginExports::*)(char**);

// `member` when it is such an export, else null.
template <class Member>
constexpr FetchMember Fetching(Member PluginExports::*member) noexcept {
  if constexpr (std::is_same_v<Member, void(__stdcall*)(char**)>) {
    return member;
  } else {
    return nullptr;
  }
}

// The export that jek_host_fetch calls for `which`, an ordinal of
// abi/export_list.h; null for any other number and for an export that is not
// fetched.
constexpr FetchMember FetchedBy(int which) noexcept {
  switch (which) {
#define JEK_FETCH_CASE(name, ordinal, argument_bytes, result, parameters) \
  case ordinal:                                                           \
    return Fetching(&PluginExports::name);
    JEK_PLUGIN_EXPORTS(JEK_FETCH_CASE)
#undef JEK_FETCH_CASE
    default:
      return nullptr;
  }
}

// Each text that jek_host.h names can be fetched.
constexpr bool Fetches(int which) noexcept { return FetchedBy(which) != nullptr; }
static_assert(Fetches(JEK_HOST_OUT_PATH) && Fetches(JEK_HOST_OUT_TITLE) &&
              Fetches(JEK_HOST_OUT_SAVE) && Fetches(JEK_HOST_DLL_INFO) && Fetches(JEK_HOST_ABOUT) &&
              Fetches(JEK_HOST_INFO));

const jek::host::MemoryFunctions& Memory() { return jek::host::ProcessHeapMemory(); }

// The plug-ins loaded through this interface. Never destroyed: a plug-in
// still loaded when the process ends stays loaded, for the DLL form would
// otherwise free it from inside its own DllMain.
jek::host::PluginHandles& Handles() {
  static auto* const handles =
      new jek::host::PluginHandles;  // NOLINT(cppcoreguidelines-owning-memory)
  return *handles;
}

// The publication shared by every plug-in loaded through this interface; a
// loaded plug-in keeps it alive until it is unloaded.
std::mutex publication_lock;
std::weak_ptr<const jek::host::PublishedManager> publication;

// The publication, made now when no plug-in holds one. Throws PublishError.
std::shared_ptr<const jek::host::PublishedManager> Publication() {
  const std::lock_guard<std::mutex> held(publication_lock);
  std::shared_ptr<const jek::host::PublishedManager> manager = publication.lock();
  if (!manager) {
    manager = jek::host::PublishedManager::Publish(Memory());
    publication = manager;
  }
  return manager;
}

bool Published() {
  const std::lock_guard<std::mutex> held(publication_lock);
  return !publication.expired();
}

void Fill(JekHostError* error, JekHostErrorKind kind, uint32_t windows_error,
          std::string_view class_name, std::string_view message) {
  if (error == nullptr) return;
  error->kind = kind;
  error->windows_error = windows_error;
  const std::size_t name_bytes = std::min(class_name.size(), sizeof error->class_name - 1);
  std::memcpy(error->class_name, class_name.data(), name_bytes);
  error->class_name[name_bytes] = 0;
  const std::size_t message_bytes = std::min(message.size(), sizeof error->message - 1);
  std::memcpy(error->message, message.data(), message_bytes);
  error->message[message_bytes] = 0;
  error->message_length = static_cast<int32_t>(message.size());
}

void Fill(JekHostError* error, JekHostErrorKind kind, std::string_view message) {
  Fill(error, kind, 0, "", message);
}

void FillSuccess(JekHostError* error) { Fill(error, JEK_HOST_ERROR_NONE, ""); }

// What `error` says of an exception that is no std::exception: nothing more
// is known of it, and it must not unwind into the C caller all the same.
constexpr std::string_view kUnknownException = "an exception of an unknown type";

// What `error` says of a handle that names no loaded plug-in.
constexpr std::string_view kNoPlugin =
    "no plug-in: the handle is null, unloaded or not one of ours";

// Fills `error` for the exception being handled, which no narrower handler
// took, and returns the code of the call.
int FillForCurrentException(JekHostError* error) {
  try {
    throw;
  } catch (const jek::host::PluginException& e) {
    Fill(error, JEK_HOST_ERROR_RAISED, 0, e.ClassName(), e.Message());
    return JEK_HOST_PLUGIN_ERROR;
  } catch (const jek::host::LoadError& e) {
    Fill(
        error,
        e.missing_export() != nullptr ? JEK_HOST_ERROR_MISSING_EXPORT : JEK_HOST_ERROR_LOAD_LIBRARY,
        e.code(), "", e.what());
    return JEK_HOST_LOAD_ERROR;
  } catch (const jek::host::PublishError& e) {
    Fill(error, JEK_HOST_ERROR_PUBLISH, e.code(), "", e.what());
  } catch (const jek::host::PluginFault& e) {
    Fill(error, JEK_HOST_ERROR_FAULT, e.what());
  } catch (const jek::host::CallingConventionError& e) {
    Fill(error, JEK_HOST_ERROR_FAULT, e.what());
  } catch (const std::bad_alloc& e) {
    Fill(error, JEK_HOST_ERROR_OUT_OF_MEMORY, e.what());
  } catch (const std::exception& e) {
    Fill(error, JEK_HOST_ERROR_OTHER, e.what());
  } catch (...) {
    Fill(error, JEK_HOST_ERROR_OTHER, kUnknownException);
  }
  return JEK_HOST_HOST_ERROR;
}

// Runs one call on the plug-in of `handle`, turning every C++ exception into
// a code and `error`.
template <class Body>
int Guarded(JekHostPlugin* handle, JekHostError* error, Body&& body) {
  const std::shared_ptr<const jek::host::Plugin> plugin = Handles().Find(handle);
  if (!plugin) {
    Fill(error, JEK_HOST_ERROR_NO_PLUGIN, kNoPlugin);
    return JEK_HOST_HOST_ERROR;
  }
  try {
    body(*plugin);
    FillSuccess(error);
    return JEK_HOST_OK;
  } catch (...) {
    return FillForCurrentException(error);
  }
}

}  // namespace

extern "C" {

const char* JEK_HOST_CALL jek_host_version() { return JEK_HOST_VERSION_TEXT; }

JekHostPlugin* JEK_HOST_CALL jek_host_load(const char* path, JekHostError* error) {
  try {
    JekHostPlugin* handle =
        Handles().Add(std::make_shared<const jek::host::Plugin>(path, Publication()));
    FillSuccess(error);
    return handle;
  } catch (...) {
    FillForCurrentException(error);
  }
  return nullptr;
}

int JEK_HOST_CALL jek_host_unload(JekHostPlugin* plugin) {
  // The library is freed here, or when a call on another thread that still
  // holds it returns.
  if (plugin == nullptr || Handles().Remove(plugin)) return JEK_HOST_OK;
  return JEK_HOST_HOST_ERROR;
}

char* JEK_HOST_CALL jek_host_string(const char* bytes, int32_t length) {
  if (length <= 0 || !Published()) return nullptr;
  try {
    jek::host::HostText text(Memory(), std::string_view(bytes, static_cast<std::size_t>(length)));
    char* value = text.Get();
    *text.Var() = nullptr;  // the caller owns the reference now
    return value;
  } catch (...) {
    // Out of memory, or whatever else: the C caller learns only that no string was made.
    return nullptr;
  }
}

int JEK_HOST_CALL jek_host_release(char** variable) {
  jek::host::HostText text(Memory());
  *text.Var() = *variable;
  *variable = nullptr;
  return text.Reset() ? 0 : -1;
}

int32_t JEK_HOST_CALL jek_host_length(const char* value) {
  return static_cast<int32_t>(jek::host::TextOf(value).size());
}

int32_t JEK_HOST_CALL jek_host_ref_count(const char* value) { return jek::host::RefCountOf(value); }

int JEK_HOST_CALL jek_host_in(JekHostPlugin* plugin, char* line, char* ext, uint8_t strip_ext,
                              uint8_t use_ext_inf, JekHostError* error) {
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) {
    p.Call(&PluginExports::In, 0u, line, ext, uint32_t{strip_ext}, uint32_t{use_ext_inf});
  });
}

int JEK_HOST_CALL jek_host_in_save(JekHostPlugin* plugin, char* path, char* title, char* ext,
                                   JekHostError* error) {
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) {
    p.Call(&PluginExports::InSave, 0u, path, title, ext);
  });
}

int JEK_HOST_CALL jek_host_play_list_info(JekHostPlugin* plugin, int32_t duration,
                                          JekHostError* error) {
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) {
    p.Call(&PluginExports::PlayLitsInfo, 0u, duration, 0u, 0u, static_cast<char*>(nullptr));
  });
}

int JEK_HOST_CALL jek_host_clear(JekHostPlugin* plugin, JekHostError* error) {
  return Guarded(plugin, error,
                 [&](const jek::host::Plugin& p) { p.Call(&PluginExports::Clear, 0u); });
}

int JEK_HOST_CALL jek_host_time(JekHostPlugin* plugin, int32_t* duration, JekHostError* error) {
  return Guarded(plugin, error,
                 [&](const jek::host::Plugin& p) { *duration = p.Call(&PluginExports::Time); });
}

int JEK_HOST_CALL jek_host_count(JekHostPlugin* plugin, uint8_t* count, JekHostError* error) {
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) {
    *count = static_cast<uint8_t>(p.Call(&PluginExports::Count) & 0xFFu);
  });
}

int JEK_HOST_CALL jek_host_fetch(JekHostPlugin* plugin, int which, char** variable,
                                 JekHostError* error) {
  const FetchMember member = FetchedBy(which);
  if (member == nullptr) {
    Fill(error, JEK_HOST_ERROR_ARGUMENT, "no such text to fetch");
    return JEK_HOST_HOST_ERROR;
  }
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) { p.Call(member, variable); });
}

int JEK_HOST_CALL jek_host_format(JekHostPlugin* plugin, int describe, uint32_t format,
                                  char** variable, JekHostError* error) {
  return Guarded(plugin, error, [&](const jek::host::Plugin& p) {
    p.Call(describe ? &PluginExports::ExtInfo : &PluginExports::Ext, variable, format);
  });
}

}  // extern "C"
