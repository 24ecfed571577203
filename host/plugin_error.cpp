// SPDX-License-Identifier: MIT
#include "host/plugin_error.h"

#include <cstring>
#include <utility>

#include "abi/shared_abi.h"
#include "host/host_text.h"

namespace jek::host {
namespace {

// The destructor's register convention: first arguments in EAX and EDX.
using Destructor = void(__attribute__((regparm(3))) *)(void* object, uint32_t flag);

// Classes deeper than this are taken as a broken parent chain.
constexpr int kMaxClassDepth = 16;

uint32_t WordAt(uint32_t address) noexcept {
  uint32_t word;
  std::memcpy(&word, reinterpret_cast<const void*>(uintptr_t{address}), sizeof word);
  return word;
}

uint32_t ClassWord(uint32_t place, int32_t offset) noexcept {
  return WordAt(place + static_cast<uint32_t>(offset));
}

struct DestroyCall {
  Destructor destroy;
  void* object;
};

void CallDestructor(void* context) {
  auto* call = static_cast<DestroyCall*>(context);
  call->destroy(call->object, 1);
}

std::string ClassNameAt(uint32_t place) {
  const auto* name =
      reinterpret_cast<const unsigned char*>(uintptr_t{ClassWord(place, abi::kClassNameOffset)});
  if (name == nullptr) return {};
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

}  // namespace

const std::string& RaisedError::ClassName() const noexcept {
  static const std::string kNone;
  return classes.empty() ? kNone : classes.front();
}

PluginException::PluginException(RaisedError error)
    : std::runtime_error(error.ClassName() + ": " + error.message), error_(std::move(error)) {}

// Recursive: an error that a destructor raises is taken the same way, one
// level for each error object destroyed.
RaisedError TakeRaisedError(const CaughtException& exception) {  // NOLINT(misc-no-recursion)
  RaisedError error;
  error.exception = exception;
  if (exception.parameter_count <= abi::kErrorParameterObject ||
      exception.parameters[abi::kErrorParameterObject] == 0) {
    throw std::runtime_error("the plug-in raised an error without an error object");
  }
  error.object = exception.parameters[abi::kErrorParameterObject];

  abi::ErrorObject object;
  std::memcpy(&object, reinterpret_cast<const void*>(uintptr_t{error.object}), sizeof object);
  error.class_place = object.ClassRef;
  error.help_context = object.HelpContext;
  error.message_value = object.Message;
  error.message = std::string(TextOf(reinterpret_cast<const char*>(uintptr_t{object.Message})));

  const uint32_t place = object.ClassRef;
  error.class_self_matches = ClassWord(place, abi::kClassSelfOffset) == place;
  error.instance_size = static_cast<int32_t>(ClassWord(place, abi::kClassInstanceSizeOffset));
  // The parent link is the address of a word holding the parent's P; the
  // outermost class has a null link (or a link to a null word).
  for (uint32_t cls = place; cls != 0 && error.classes.size() < kMaxClassDepth;) {
    error.classes.push_back(ClassNameAt(cls));
    const uint32_t link = ClassWord(cls, abi::kClassParentOffset);
    cls = link == 0 ? 0 : WordAt(link);
  }

  DestroyCall call{
      reinterpret_cast<Destructor>(uintptr_t{ClassWord(place, abi::kClassDestroyOffset)}),
      reinterpret_cast<void*>(uintptr_t{error.object})};
  CaughtException nested;
  // Destroying frees through the shared manager, which may refuse.
  if (RunGuarded(&CallDestructor, &call, abi::kErrorExceptionCode, &nested)) {
    const RaisedError failure = TakeRaisedError(nested);
    error.destroy_failure = failure.ClassName() + ": " + failure.message;
  }
  return error;
}

}  // namespace jek::host
