// SPDX-License-Identifier: MIT
#include "host/plugin.h"

#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "host/export_forward.h"
#include "host/guarded_stdcall.h"
#include "host/host_text.h"
#include "host/plugin_error.h"
#include "host/plugin_guard.h"
#include "util/exception_codes.h"
#include "util/hex.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::host {
namespace {

// The address of each field of `e`, in the order of kExportTable.
std::array<void**, kExportTable.size()> ExportFields(PluginExports& e) {
  // Expands the export list once per field, so that index i here and kExportTable[i] mean the same
  // export. Resolve and NameOf rely on that.
  return {
#define JEK_EXPORT_FIELD_ADDRESS(name, ordinal, argument_bytes, result, parameters) \
  reinterpret_cast<void**>(&e.name),
      JEK_PLUGIN_EXPORTS(JEK_EXPORT_FIELD_ADDRESS)
#undef JEK_EXPORT_FIELD_ADDRESS
  };
}

// "the structured exception 0xC0000005 (an access violation) at 0x6A2C1034
// (in bad.dll)".
std::string FaultText(const CaughtException& caught) {
  std::string text = "the structured exception " + util::ExceptionCodeText(caught.code) + " at " +
                     util::HexCode(caught.address);
  // Looks up the module that holds the faulting address. The reference count is left alone, so
  // there is nothing to free; an address outside every module just gets no name.
  HMODULE module = nullptr;
  if (GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(uintptr_t{caught.address}), &module)) {
    const std::wstring path = util::ModuleFileName(module);
    // Without a separator, `npos + 1` wraps to 0 and the whole path is used.
    text += " (in " + util::WideToUtf8(path.substr(path.find_last_of(L"\\/") + 1)) + ")";
  }
  return text;
}

// What goes in and out of TakeRaisedErrorBody, which gets a single untyped pointer: the caught
// exception in, and either the error or a C++ exception out.
struct RaisedErrorTaking {
  const CaughtException* caught;
  RaisedError error;
  std::exception_ptr thrown;
};

// Keeps a C++ exception such as std::bad_alloc from leaving through the guarded call; it is stored
// here and thrown again by TakeRaisedErrorGuarded.
void TakeRaisedErrorBody(void* context) noexcept {
  auto* taking = static_cast<RaisedErrorTaking*>(context);
  try {
    taking->error = TakeRaisedError(*taking->caught);
  } catch (...) {
    taking->thrown = std::current_exception();
  }
}

// Why GetProcAddress gave no address for the export `name` of `module`: it
// is not exported, or it is forwarded to a DLL that cannot be loaded or that
// gives no address for the function. (The loader's error code does not
// tell the two apart: Wine gives ERROR_PROC_NOT_FOUND for both.) The DLL
// is looked for as a file of data, so that none of its code runs.
std::string ExportProblem(HMODULE module, const char* name) {
  const std::optional<std::string> forwarder = ExportForwarder(module, name);
  if (!forwarder) return std::string("does not export ") + name;
  const std::string dll = ForwardedDll(*forwarder);
  std::string what;
  // Only tells whether the DLL can be found and mapped. If it can, the fault lies with the
  // function it was asked for.
  if (const HMODULE found = LoadLibraryExA(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {
    FreeLibrary(found);
    what = "gives no address for it";
  } else {
    what = "cannot be loaded (" + SystemErrorText(GetLastError()) + ")";
  }
  return "forwards " + std::string(name) + " to '" + *forwarder + "': '" + dll + "' " + what;
}

}  // namespace

// Reads the error object under a guard of its own, because a plug-in may raise with a pointer that
// leads nowhere. A fault while reading becomes a PluginFault that names the export, in place of a
// crash in the host.
RaisedError Plugin::TakeRaisedErrorGuarded(const void* function,
                                           const CaughtException& caught) const {
  RaisedErrorTaking taking{&caught, {}, nullptr};
  CaughtException fault;
  if (RunGuarded(&TakeRaisedErrorBody, &taking, kEveryException, &fault)) {
    throw PluginFault(
        std::string(NameOf(function)) +
        " raised its error with an error object that cannot be read: " + FaultText(fault));
  }
  // Back outside the guarded call, where a C++ exception may travel on as usual.
  if (taking.thrown) std::rethrow_exception(taking.thrown);
  return std::move(taking.error);
}

// The system's text for `code` without its final line break, or "error N" when it has none. A
// non-empty `file` takes the place of each "%1".
std::string SystemErrorText(uint32_t code, std::string_view file) {
  char* buffer = nullptr;
  const DWORD length = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
  std::string text = length != 0 ? std::string(buffer, length) : std::string();
  // FormatMessageA allocated the buffer itself, which makes LocalFree the matching release.
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text.empty()) text = "error " + std::to_string(code);
  // The system's text leaves its inserts as they are ("Bad EXE format for %1.").
  if (!file.empty()) {
    for (std::size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at)) {
      text.replace(at, 2, file);
      // Goes on behind the inserted name, so a file name that itself contains "%1" does not make
      // the loop run for ever.
      at += file.size();
    }
  }
  return text;
}

Plugin::Plugin(const std::string& path, std::shared_ptr<const PublishedManager> manager,
               PluginFaults faults)
    : manager_(std::move(manager)), faults_(faults) {
  Resolve(LoadLibraryA(path.c_str()), path);
}

Plugin::Plugin(const std::wstring& path, std::shared_ptr<const PublishedManager> manager,
               PluginFaults faults)
    : manager_(std::move(manager)), faults_(faults) {
  const HMODULE module = LoadLibraryW(path.c_str());
  // Saved across the name's conversion, which may overwrite it; Resolve reads the last error to
  // explain a failed load.
  const DWORD error = GetLastError();
  std::string name = util::WideToUtf8(path);
  SetLastError(error);
  Resolve(module, name);
}

// Takes over the module and fills exports_. It must be called with the last error still that of
// the load, and it throws LoadError if the module is null or if one export has no address.
void Plugin::Resolve(HMODULE module, const std::string& name) {
  // Owned before the first check, so a throw below does not leave the module loaded.
  module_ = UniqueModule(module);
  if (module_.get() == nullptr) {
    const DWORD error = GetLastError();
    throw LoadError("cannot load the plug-in '" + name + "': " + SystemErrorText(error, name),
                    error);
  }
  const auto fields = ExportFields(exports_);
  for (std::size_t i = 0; i < kExportTable.size(); ++i) {
    FARPROC address = GetProcAddress(module_.get(), kExportTable[i].name);
    if (address == nullptr) {
      const std::string problem = ExportProblem(module_.get(), kExportTable[i].name);
      throw LoadError("the plug-in '" + name + "' " + problem, 0, kExportTable[i].name, problem);
    }
    // Copies the address as bytes, because the fields are function pointers of different types
    // seen through void**.
    std::memcpy(fields[i], &address, sizeof address);
  }
}

// The module goes first, so that the manager is still held while the DLL's unload code runs. The
// cleared exports make a later call throw std::logic_error in CallWords rather than jump into
// unmapped memory.
void Plugin::Unload() noexcept {
  module_.Close();
  exports_ = {};
  manager_.reset();
}

const char* Plugin::NameOf(const void* function) const noexcept {
  // ExportFields needs a mutable object, hence the copy in this const method.
  PluginExports copy = exports_;
  const auto fields = ExportFields(copy);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (*fields[i] == function) return kExportTable[i].name;
  }
  return "an unknown export";
}

uint32_t PluginGuard::GuardedCode(const Plugin& plugin) noexcept {
  // With kThrow every structured exception is caught and reported; otherwise only the plug-in's
  // own error code is, and other faults are not intercepted here.
  return plugin.faults_ == PluginFaults::kThrow ? kEveryException : abi::kErrorExceptionCode;
}

void PluginGuard::ThrowCaught(const Plugin& plugin, const void* function,
                              const CaughtException& caught) {
  // Not an error raised by the plug-in but a fault such as an access violation, so there is no
  // error object to read.
  if (caught.code != abi::kErrorExceptionCode) {
    throw PluginFault(std::string(plugin.NameOf(function)) + " faulted: " + FaultText(caught));
  }
  // Only this mode promises to turn faults into exceptions, so only here is the error object read
  // under a guard.
  if (plugin.faults_ == PluginFaults::kThrow)
    throw PluginException(plugin.TakeRaisedErrorGuarded(function, caught));
  throw PluginException(TakeRaisedError(caught));
}

// The common path of a call: `count` 32-bit argument words go in and EAX comes back. A caught
// exception is turned into a C++ one first; the calling convention is checked only when the export
// returned normally.
uint32_t Plugin::CallWords(const void* function, uint32_t count, const uint32_t* words) const {
  if (function == nullptr) throw std::logic_error("the plug-in is not loaded");
  StdcallOutcome outcome;
  CaughtException caught;
  if (CallStdcallGuarded(function, words, count, &outcome, &caught,
                         PluginGuard::GuardedCode(*this))) {
    PluginGuard::ThrowCaught(*this, function, caught);
  }
  ThrowIfConventionBroken(NameOf(function), outcome);
  return outcome.eax;
}

void ThrowIfConventionBroken(const char* export_name, const StdcallOutcome& outcome) {
  // Under stdcall the callee removes its arguments. A rest of 4, for example, means it popped one
  // word less than it was given, so its parameter list differs from the declared one.
  if (outcome.stack_left != 0) {
    throw CallingConventionError(std::string(export_name) + " left " +
                                 std::to_string(outcome.stack_left) +
                                 " bytes of arguments on the stack");
  }
  // These registers belong to the caller, whose code may hold live values in them across the call.
  if (outcome.registers_changed) {
    throw CallingConventionError(std::string(export_name) + " did not preserve EBX, ESI and EDI");
  }
}

void Plugin::CheckHandedOut(const void* function, char** var) const {
  // The check is part of kThrow only; in the other mode the pointer is passed on unexamined.
  if (faults_ != PluginFaults::kThrow || IsReadableText(*var)) return;
  PluginGuard::ThrowUnreadable(*this, function, var);
}

void PluginGuard::ThrowUnreadable(const Plugin& plugin, const void* function, char** var) {
  // Noted before `var` is cleared, as the message needs the address; the caller is left with null
  // rather than a pointer to no text.
  const auto value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*var));
  *var = nullptr;
  throw PluginFault(std::string(plugin.NameOf(function)) +
                    " handed out a text that cannot be read: " + "no whole record at " +
                    util::HexCode(value));
}

// The reference is into the manager's own functions, so it should not be used after Unload gives
// up the manager.
const MemoryFunctions& Plugin::Memory() const {
  if (manager_ == nullptr) throw std::logic_error("the plug-in was loaded without a manager");
  return manager_->Functions();
}

}  // namespace jek::host
