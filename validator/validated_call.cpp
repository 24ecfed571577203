// SPDX-License-Identifier: MIT
#include "validator/validated_call.h"

#include <optional>
#include <string>

#include "abi/export_list.h"
#include "host/plugin_exports.h"
#include "util/hex.h"
#include "validator/report.h"
#include "validator/string_value.h"

namespace jek::validator {
namespace {

// The parameter lists of abi/export_list.h as written, for the argument's name.
constexpr const char* kParameterLists[] = {
#define JEK_PARAMETER_LIST(name, ordinal, argument_bytes, result, parameters) #parameters,
    JEK_PLUGIN_EXPORTS(JEK_PARAMETER_LIST)
#undef JEK_PARAMETER_LIST
};

// "JEK_PL_In argument 2 (line)": the slot counted from 1, named as the list names it.
std::string ArgumentPlace(std::size_t index, std::size_t slot) {
  std::string list = kParameterLists[index];
  std::size_t begin = 1;
  for (std::size_t skipped = 0; skipped < slot; ++skipped) begin = list.find(',', begin) + 1;
  std::size_t end = list.find_first_of(",)", begin);
  std::string parameter = list.substr(begin, end - begin);
  while (!parameter.empty() && parameter.back() == ' ') parameter.pop_back();
  const std::string name = parameter.substr(parameter.find_last_of(" *") + 1);
  return std::string(host::kExportTable[index].name) + " argument " + std::to_string(slot + 1) +
         " (" + name + ")";
}

// The line for a value that is no string value, `subject` the words that
// name it ("0x00A31F18", "the variable holds 0x00A31F18"). A text the
// plug-in handed out whose count went below 0 was given up more often than
// it was held ([H5]); one that is otherwise broken was, most likely, given
// up and then passed on (`label`, as for any value that is no string value).
[[noreturn]] void BrokenValue(const char* label, std::size_t index, std::size_t slot,
                              const ValueFault& fault, const std::string& subject,
                              const char* value, uint32_t caller) noexcept {
  try {
    const char* handed_out_by = State().handed_out.HandedOutBy(value);
    if (handed_out_by == nullptr) {
      Report({label, ArgumentPlace(index, slot),
              subject + ", which is no string value: " + fault.why, caller});
    } else if (fault.count_below_zero) {
      Report({"H5", ArgumentPlace(index, slot),
              subject + ", a text " + handed_out_by + " handed out, which is no string value: " +
                  fault.why + ": the host gave it up more often than it held it",
              caller});
    } else {
      Report({label, ArgumentPlace(index, slot),
              subject + ", a text " + handed_out_by + " handed out, which is no string value: " +
                  fault.why + ": most likely the host gave up its last reference before this call",
              caller});
    }
  } catch (...) {
  }
  Stop();
}

// The address of `value` as the line writes it.
std::string AddressText(const void* value) {
  return util::HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value)));
}

}  // namespace

// What is wrong with `value`; out of memory, that is said as the fault.
std::optional<ValueFault> CheckedValue(const char* value) noexcept {
  try {
    return ValueProblem(value);
  } catch (...) {
    return ValueFault{"the validator ran out of memory checking it"};
  }
}

void CheckText(std::size_t index, std::size_t slot, const char* value, uint32_t caller) noexcept {
  if (value == nullptr) return;
  const std::optional<ValueFault> fault = CheckedValue(value);
  if (!fault) return;
  std::string subject;
  try {
    subject = AddressText(value);
  } catch (...) {
  }
  BrokenValue("H3", index, slot, *fault, subject, value, caller);
}

char* CheckOut(std::size_t index, std::size_t slot, char** out, uint32_t caller) noexcept {
  char* value = nullptr;
  if (!ReadVariable(out, &value)) {
    try {
      Report({"H2", ArgumentPlace(index, slot),
              "the variable at " + AddressText(out) + " cannot be read", caller});
    } catch (...) {
    }
    Stop();
  }
  if (value == nullptr) return nullptr;
  if (const std::optional<ValueFault> fault = CheckedValue(value)) {
    std::string subject;
    try {
      subject = "the variable holds " + AddressText(value);
    } catch (...) {
    }
    BrokenValue("H2", index, slot, *fault, subject, value, caller);
  }
  // A whole record now: its count can be read.
  State().handed_out.Released(value, *reinterpret_cast<const int32_t*>(value - 8));
  return value;
}

void NoteOut(std::size_t index, char** out, const char* before) noexcept {
  // The variable was read before the call: the plug-in has just written it.
  const char* value = *out;
  if (value == nullptr || value == before) return;
  try {
    State().handed_out.Add(value, index);
  } catch (...) {
    // Out of memory for the table: this text goes unwatched.
  }
}

}  // namespace jek::validator
