/* SPDX-License-Identifier: MIT */
// A loaded playlist plug-in: the library (LoadLibrary / FreeLibrary), its
// fourteen exports resolved by name, and guarded calls.
//
// Every call runs inside a guard that catches the plug-in's structured
// exception 0x0EEDFADE, reads and destroys its error object and throws it on
// as PluginException; and through a stub that checks the callee removed
// exactly its arguments from the stack and kept EBX, ESI and EDI. A plug-in
// loaded with PluginFaults::kThrow also has every other structured exception
// of a call, and every text it hands out whose record cannot be read, thrown
// as PluginFault.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/plugin_exports.h"
#include "host/published_manager.h"
#include "host/stdcall_call.h"
#include "host/unique_resource.h"
#include "host/windows_api.h"

namespace jek::host {

namespace detail {
// std::type_identity_t of C++20, so that the header builds as C++17: the
// arguments of Call take the export's types without deducing from them.
template <class T>
struct SameType {
  using type = T;
};
}  // namespace detail

// The library did not load, or gives no address for an export. code() is
// the Windows error (GetLastError) or 0 for an export; missing_export()
// names that export ("JEK_PL_Time"), null otherwise, and export_problem()
// says what is wrong with it, worded to follow the plug-in's name: "does not
// export JEK_PL_Time", or, for an export that names a function of another
// DLL, "forwards JEK_PL_Time to 'absent.JEK_PL_Time', and 'absent.dll'
// cannot be loaded (...)".
class LoadError : public std::runtime_error {
 public:
  LoadError(const std::string& what, uint32_t code, const char* missing_export = nullptr,
            std::string export_problem = {})
      : std::runtime_error(what),
        code_(code),
        missing_export_(missing_export),
        export_problem_(std::move(export_problem)) {}
  uint32_t code() const noexcept { return code_; }
  const char* missing_export() const noexcept { return missing_export_; }
  const std::string& export_problem() const noexcept { return export_problem_; }

 private:
  uint32_t code_;
  const char* missing_export_;  // a name of the export table, which lives as long as the program
  std::string export_problem_;
};

// An export broke the calling convention (stack or callee-saved registers).
class CallingConventionError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// What a host does with a plug-in that faults inside a call (any structured
// exception but its error exception) or hands out a text whose record
// cannot be read: let the fault take its course (kPassOn: an interface
// check that watches for it, in a process of its own), or stop with a
// PluginFault (kThrow: a host that must say what went wrong and end).
enum class PluginFaults { kPassOn, kThrow };

// A plug-in faulted inside a call or handed out a text that cannot be read.
// what() names the export: "JEK_PL_In faulted: the structured exception
// 0xC0000005 (an access violation) at 0x6A2C1034 (in bad.dll)". The
// plug-in's state is unknown from then on: it must not be called again.
class PluginFault : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The Windows text of an error code, without the trailing line break; each
// of its inserts ("%1") is `file`, the name of the file the error is about,
// when one is given.
std::string SystemErrorText(uint32_t code, std::string_view file = {});

// Throws CallingConventionError naming `export_name` when `outcome` shows
// that the call left bytes on the stack or changed EBX, ESI or EDI.
void ThrowIfConventionBroken(const char* export_name, const StdcallOutcome& outcome);

struct CaughtException;
struct RaisedError;

class Plugin {
 public:
  // Loads the library at `path` under `manager` (which the plug-in holds until
  // it is unloaded; may be null, for a host that publishes nothing) and
  // resolves the fourteen exports by name; `faults` says what its faults
  // become. Throws LoadError.
  Plugin(const std::string& path, std::shared_ptr<const PublishedManager> manager,
         PluginFaults faults = PluginFaults::kPassOn);
  // The same for a path of any characters (LoadLibraryW); messages name it in
  // UTF-8.
  Plugin(const std::wstring& path, std::shared_ptr<const PublishedManager> manager,
         PluginFaults faults = PluginFaults::kPassOn);
  // Unloads the library, then lets go of the manager.
  ~Plugin() = default;
  Plugin(Plugin&&) noexcept = default;
  Plugin& operator=(Plugin&&) noexcept = default;

  HMODULE Module() const noexcept { return module_.get(); }
  const PluginExports& Exports() const noexcept { return exports_; }
  // The manager the plug-in was loaded under (null when none).
  const PublishedManager* Manager() const noexcept { return manager_.get(); }
  // The functions of that manager, for the host's own string records.
  // Throws std::logic_error when the plug-in was loaded without one.
  const MemoryFunctions& Memory() const;
  // Unloads now; the object is empty afterwards.
  void Unload() noexcept;
  // The name of the export at `function` ("JEK_PL_In"), for messages.
  const char* NameOf(const void* function) const noexcept;

  // Calls an export through the guard and the checking stub:
  //   plugin.Call(&PluginExports::In, 0, line, ext, 1, 1);
  // Throws PluginException for an error the plug-in raised,
  // CallingConventionError when the stack or registers came back wrong, and
  // under PluginFaults::kThrow PluginFault for a fault inside the call or a
  // text left in an output variable (a char** argument) whose record cannot
  // be read; that variable is then set to null, so that its owner lets go of
  // nothing.
  template <class R, class... A>
  R Call(R (__stdcall* PluginExports::*member)(A...),
         typename detail::SameType<A>::type... args) const {
    const uint32_t words[sizeof...(A) + 1] = {StdcallSlot(args)..., 0};
    const auto* function = reinterpret_cast<const void*>(exports_.*member);
    const uint32_t eax = CallWords(function, static_cast<uint32_t>(sizeof...(A)), words);
    if (faults_ == PluginFaults::kThrow) (CheckHandedOut(function, args), ...);
    if constexpr (!std::is_void_v<R>) return static_cast<R>(eax);
  }

 private:
  // The library's read loop makes several calls inside one guard of its own
  // (host/plugin_guard.h).
  friend class PluginGuard;

  uint32_t CallWords(const void* function, uint32_t count, const uint32_t* words) const;
  // TakeRaisedError of the error the export `function` raised, under a guard
  // for every exception: an error object (or a class record, a message) that
  // cannot be read, or a destructor that faults, is a PluginFault.
  RaisedError TakeRaisedErrorGuarded(const void* function, const CaughtException& caught) const;
  // Under kThrow, the check of the text the export at `function` left in
  // `var` (nothing under kPassOn). Throws PluginFault.
  void CheckHandedOut(const void* function, char** var) const;
  // An argument that is no output variable: nothing to check.
  template <class T>
  void CheckHandedOut(const void*, T) const noexcept {}
  // Takes the module LoadLibrary gave for `name` and resolves the exports.
  // Throws LoadError.
  void Resolve(HMODULE module, const std::string& name);

  // Declared first so that the library goes before the manager.
  std::shared_ptr<const PublishedManager> manager_;
  UniqueModule module_;
  PluginExports exports_{};
  PluginFaults faults_ = PluginFaults::kPassOn;
};

}  // namespace jek::host
