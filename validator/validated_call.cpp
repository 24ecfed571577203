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

// The line for a value that is no string value: [H5] for a record the
// plug-in handed out, which the host gave up too often, else `label`.
[[noreturn]] void BrokenValue(const char* label, std::size_t index, std::size_t slot,
                              const char* value, const std::string& problem, const char* prefix,
                              uint32_t caller) noexcept {
  try {
    const char* handed_out_by = State().handed_out.HandedOutBy(value);
    if (handed_out_by != nullptr) {
      Report({"H5", ArgumentPlace(index, slot),
              prefix + problem + ", a text " + handed_out_by +
                  " handed out: given up more often than it was held",
              caller});
    } else {
      Report({label, ArgumentPlace(index, slot), prefix + problem, caller});
    }
  } catch (...) {
  }
  Stop();
}

}  // namespace

void CheckText(std::size_t index, std::size_t slot, const char* value, uint32_t caller) noexcept {
  if (value == nullptr) return;
  std::optional<std::string> problem;
  try {
    problem = ValueProblem(value);
  } catch (...) {
    problem = "a value the validator ran out of memory checking";
  }
  if (problem) BrokenValue("H3", index, slot, value, *problem, "", caller);
}

char* CheckOut(std::size_t index, std::size_t slot, char** out, uint32_t caller) noexcept {
  char* value = nullptr;
  if (!ReadVariable(out, &value)) {
    try {
      Report({"H2", ArgumentPlace(index, slot),
              "the variable at " +
                  util::HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(out))) +
                  " cannot be read",
              caller});
    } catch (...) {
    }
    Stop();
  }
  if (value == nullptr) return nullptr;
  std::optional<std::string> problem;
  try {
    problem = ValueProblem(value);
  } catch (...) {
    problem = "a value the validator ran out of memory checking";
  }
  if (problem) BrokenValue("H2", index, slot, value, *problem, "the variable holds ", caller);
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
