// SPDX-License-Identifier: MIT
// The three errors a host meets, each caught as the structured exception,
// its error object read through the class record and destroyed by the host.
#include <optional>
#include <string>
#include <vector>

#include "abi/shared_abi.h"
#include "checker/checks.h"
#include "checker/pe_file.h"
#include "host/plugin_error.h"
#include "host/plugin_exports.h"
#include "host/windows_api.h"

namespace jek::check {
namespace {

using host::HostText;
using host::PluginExports;
using host::RaisedError;
using namespace std::string_literals;

// The error `call` raised; none when it returned.
template <class F>
std::optional<RaisedError> ErrorOf(F&& call) {
  try {
    call();
  } catch (const host::PluginException& error) {
    return error.Error();
  }
  return std::nullopt;
}

// Whether `address` lies in the plug-in's image, whose size its file's
// headers give.
bool InsideModule(const CheckContext& c, HMODULE module, uint32_t address) {
  const auto base = reinterpret_cast<uintptr_t>(module);
  const uint32_t size = ReadHeaders(ReadFileBytes(c.PluginFile())).size_of_image;
  return address >= base && address - base < size;
}

// What every error object must show, whichever error it is.
void ExpectErrorShape(CheckContext& c, const RaisedError& e, const host::Plugin& plugin,
                      const std::vector<std::string>& classes, const std::string& message,
                      const std::string& label) {
  c.ExpectNumber(Rule::E2, e.exception.code, abi::kErrorExceptionCode,
                 label + ": the exception code");
  c.ExpectNumber(Rule::E2, e.exception.flags, abi::kErrorExceptionFlags,
                 label + ": the exception flags");
  c.ExpectNumber(Rule::E2, e.exception.parameter_count, abi::kErrorExceptionParameters,
                 label + ": the exception's parameters");
  c.Expect(Rule::E2,
           InsideModule(c, plugin.Module(), e.exception.parameters[abi::kErrorParameterAddress]),
           label + ": parameter 0 is no code address of the plug-in");
  c.ExpectNumber(Rule::E2, e.exception.parameters[abi::kErrorParameterObject], e.object,
                 label + ": parameter 1, the error object");
  std::string names;
  for (const std::string& name : e.classes) names += (names.empty() ? "" : " < ") + name;
  std::string due;
  for (const std::string& name : classes) due += (due.empty() ? "" : " < ") + name;
  c.ExpectText(Rule::E13, names, due, label + ": the classes");
  c.Expect(Rule::E13, e.class_self_matches,
           label + ": the class record's self word is not its place");
  c.ExpectNumber(Rule::E13, e.instance_size, abi::kErrorInstanceSize,
                 label + ": the instance size");
  c.ExpectText(Rule::E9, e.message, message, label + ": the message");
  c.ExpectNumber(Rule::E9, e.help_context, 0, label + ": the help context");
  c.ExpectText(Rule::E14, e.destroy_failure, "", label + ": destroying the object");
}

struct BadLine {
  std::string line;
  std::string message;
};

void ConversionErrors(CheckContext& c) {
  const BadLine cases[] = {
      {"#EXTINF:abc,Song", "'abc' is not a valid integer value"},
      {"#EXTINF:215", "'' is not a valid integer value"},
      {"#EXTINF:215 ,x", "'215 ' is not a valid integer value"},
      {"#EXTINF:215.5,x", "'215.5' is not a valid integer value"},
      {"Note, #EXTINF:215,Song", "'' is not a valid integer value"},
      {"#EXTINF:2147483648,x", "'2147483648' is not a valid integer value"},
      {"#EXTINF:\xC0\xFF,x", "'\xC0\xFF' is not a valid integer value"},
      {"#EXTINF:a\0b,x"s, "'a\0b' is not a valid integer value"s},
  };
  const HostText ext = CheckContext::Text(".m3u");
  const host::Plugin plugin = c.Load();
  for (const BadLine& bad : cases) {
    const HostText line = CheckContext::Text(bad.line);
    const std::string label = "the line " + ShownLiteral(bad.line);
    const auto error =
        ErrorOf([&] { plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1); });
    if (!c.Expect(Rule::E6, error.has_value(), label + " raised no error")) continue;
    ExpectErrorShape(c, *error, plugin, {"EConvertError", "Exception"}, bad.message, label);
    c.Expect(Rule::E10,
             !CheckMemory::Instance().Owns(reinterpret_cast<void*>(uintptr_t{error->object})),
             label + ": the destructor did not free the error object");
    c.Expect(Rule::E10,
             !CheckMemory::Instance().Owns(
                 host::BlockOf(reinterpret_cast<char*>(uintptr_t{error->message_value}))),
             label + ": the destructor did not free the message");
  }
  // Usable afterwards: the next entry is read as usual.
  const HostText info = CheckContext::Text("#EXTINF:215,Artist - Song");
  const HostText path = CheckContext::Text("C:\\Music\\song.mp3");
  plugin.Call(&PluginExports::In, 0, info.Get(), ext.Get(), 1, 1);
  plugin.Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1);
  HostText title = CheckContext::Var();
  plugin.Call(&PluginExports::Out_2, title.Var());
  c.ExpectText(Rule::E5, title.View(), "Artist - Song ", "the title read after the errors");
  c.ExpectNumber(Rule::E5, plugin.Call(&PluginExports::Time), 215,
                 "the duration read after the errors");
}

void OutOfMemory(CheckContext& c) {
  const host::Plugin plugin = c.Load();
  HostText about = CheckContext::Text("old value");
  const char* old_value = about.Get();
  CheckMemory::Instance().FailRequest(1);
  const auto error = ErrorOf([&] { plugin.Call(&PluginExports::About, about.Var()); });
  CheckMemory::Instance().FailRequest(0);
  if (!c.Expect(Rule::E7, error.has_value(), "JEK_PL_About without memory raised no error")) return;
  ExpectErrorShape(c, *error, plugin, {"EOutOfMemory", "Exception"}, "Out of memory",
                   "out of memory");
  c.Expect(Rule::X14, about.Get() == old_value,
           "out of memory: the variable changed although nothing was made");
  c.ExpectNumber(Rule::X14, about.RefCount(), 1, "out of memory: holders of the variable's record");
  // The object was made when the plug-in loaded, not from the host's
  // manager while memory ran out, and it is the same object every time.
  c.Expect(Rule::E11,
           !CheckMemory::Instance().Owns(reinterpret_cast<void*>(uintptr_t{error->object})),
           "out of memory: the error object is a block of the host's manager");
  CheckMemory::Instance().FailRequest(1);
  const auto again = ErrorOf([&] { plugin.Call(&PluginExports::About, about.Var()); });
  CheckMemory::Instance().FailRequest(0);
  if (c.Expect(Rule::E7, again.has_value(),
               "JEK_PL_About without memory a second time raised no error")) {
    c.ExpectNumber(Rule::E11, again->object, error->object,
                   "out of memory a second time: the error object's address");
  }
  plugin.Call(&PluginExports::About, about.Var());
  c.Expect(Rule::E5, about.Get() != old_value && !about.View().empty(),
           "JEK_PL_About with memory again gave no text");
}

void RefusedFree(CheckContext& c) {
  const HostText ext = CheckContext::Text(".m3u");
  const HostText line = CheckContext::Text("C:\\a.mp3");
  const host::Plugin plugin = c.Load();
  // A record with RefCount 1 in storage the manager never handed out: when
  // JEK_PL_Out_1 gives up the variable's reference, the free is refused.
  alignas(4) char foreign[16] = {1, 0, 0, 0, 3, 0, 0, 0, 'a', 'b', 'c', 0};
  char* variable = foreign + 8;
  plugin.Call(&PluginExports::In, 0, line.Get(), ext.Get(), 1, 1);
  const auto error = ErrorOf([&] { plugin.Call(&PluginExports::Out_1, &variable); });
  c.AllowRefusedFrees(1);
  if (!c.Expect(Rule::E8, error.has_value(), "a refused free raised no error")) return;
  ExpectErrorShape(c, *error, plugin, {"EInvalidPointer", "Exception"}, "Invalid pointer operation",
                   "a refused free");
  c.Expect(Rule::X13, variable == nullptr,
           "a refused free: the variable was not emptied before the free");
  HostText path = CheckContext::Var();
  plugin.Call(&PluginExports::Out_1, path.Var());
  c.ExpectText(Rule::E5, path.View(), "C:\\a.mp3", "the path after a refused free");
}

// The line read before, a record of the host's in storage the manager never
// handed out, that the host has let go of: the plug-in's line variable holds
// its last reference. Storing the next line, a path, gives it up, and the
// free is refused; the path line is then held by the host and by the
// plug-in's line variable only, and given up by the next line read.
void RefusedFreeOfTheLineBefore(CheckContext& c) {
  alignas(4) char foreign[20] = {1, 0, 0, 0, 7, 0, 0, 0, '#', 'E', 'X', 'T', 'M', '3', 'U', 0};
  const HostText ext = CheckContext::Text(".m3u");
  const HostText path = CheckContext::Text("C:\\b.mp3");
  const HostText next = CheckContext::Text("C:\\c.mp3");
  const host::Plugin plugin = c.Load();
  plugin.Call(&PluginExports::In, 0, foreign + 8, ext.Get(), 1, 1);
  if (!c.ExpectNumber(Rule::K2, foreign[0], 2, "holders of a line of the host's after it was read"))
    return;
  foreign[0] = 1;  // the host's own reference given up
  const auto error =
      ErrorOf([&] { plugin.Call(&PluginExports::In, 0, path.Get(), ext.Get(), 1, 1); });
  c.AllowRefusedFrees(1);
  const std::string what = "a path line read after a line whose free is refused";
  if (!c.Expect(Rule::E8, error.has_value(), what + " raised no error")) return;
  ExpectErrorShape(c, *error, plugin, {"EInvalidPointer", "Exception"}, "Invalid pointer operation",
                   what);
  if (!c.ExpectNumber(Rule::E5, path.RefCount(), 2, what + ": holders of the path line")) return;
  plugin.Call(&PluginExports::In, 0, next.Get(), ext.Get(), 1, 1);
  c.ExpectNumber(Rule::K2, path.RefCount(), 1,
                 what + ": holders of the path line after the next line");
  HostText out = CheckContext::Var();
  plugin.Call(&PluginExports::Out_1, out.Var());
  c.ExpectText(Rule::E5, out.View(), "C:\\c.mp3", what + ": the path after the next line");
}

// The extension read before, in storage the manager never handed out and let
// go of by the host: storing another extension gives it up, and the free is
// refused. The extension stored then is ".txt", no playlist's: a path line
// read with it afterwards changes no path.
void RefusedFreeOfTheExtensionBefore(CheckContext& c) {
  alignas(4) char foreign[16] = {1, 0, 0, 0, 4, 0, 0, 0, '.', 'm', '3', 'u', 0};
  const HostText txt = CheckContext::Text(".txt");
  const HostText first = CheckContext::Text("C:\\a.mp3");
  const HostText second = CheckContext::Text("C:\\b.mp3");
  const HostText third = CheckContext::Text("C:\\c.mp3");
  const host::Plugin plugin = c.Load();
  plugin.Call(&PluginExports::In, 0, first.Get(), foreign + 8, 1, 1);
  if (!c.ExpectNumber(Rule::K4, foreign[0], 2,
                      "holders of an extension of the host's after it was read")) {
    return;
  }
  foreign[0] = 1;  // the host's own reference given up
  const auto error =
      ErrorOf([&] { plugin.Call(&PluginExports::In, 0, second.Get(), txt.Get(), 1, 1); });
  c.AllowRefusedFrees(1);
  const std::string what = "a line read with \".txt\" after an extension whose free is refused";
  if (!c.Expect(Rule::E8, error.has_value(), what + " raised no error")) return;
  ExpectErrorShape(c, *error, plugin, {"EInvalidPointer", "Exception"}, "Invalid pointer operation",
                   what);
  plugin.Call(&PluginExports::In, 0, third.Get(), txt.Get(), 1, 1);
  HostText out = CheckContext::Var();
  plugin.Call(&PluginExports::Out_1, out.Var());
  c.ExpectText(Rule::E5, out.View(), "C:\\a.mp3",
               what + ": the path after a path line read with \".txt\"");
}

}  // namespace

void CheckRaisedErrors(CheckContext& c) {
  ConversionErrors(c);
  OutOfMemory(c);
  RefusedFree(c);
  RefusedFreeOfTheLineBefore(c);
  RefusedFreeOfTheExtensionBefore(c);
}

}  // namespace jek::check
