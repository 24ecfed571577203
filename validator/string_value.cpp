// SPDX-License-Identifier: MIT
#include "validator/string_value.h"

#include <cstddef>
#include <cstring>

#include "abi/string_record.h"
#include "host/host_text.h"
#include "host/seh_guard.h"
#include "host/windows_api.h"
#include "util/hex.h"
#include "util/module_file.h"
#include "util/text_codes.h"

namespace jek::validator {
namespace {

constexpr std::size_t kHeaderBytes = abi::kStringHeaderBytes;
// The words as the record's layout has them.
static_assert(sizeof(RecordHeader) == abi::kStringHeaderBytes);
static_assert(static_cast<std::ptrdiff_t>(offsetof(RecordHeader, ref_count)) ==
              static_cast<std::ptrdiff_t>(abi::kStringHeaderBytes) + abi::kStringRefCountOffset);
static_assert(static_cast<std::ptrdiff_t>(offsetof(RecordHeader, length)) ==
              static_cast<std::ptrdiff_t>(abi::kStringHeaderBytes) + abi::kStringLengthOffset);

struct HeaderRead {
  const char* value;
  RecordHeader header;
};

void ReadHeaderWords(void* context) noexcept {
  auto* read = static_cast<HeaderRead*>(context);
  std::memcpy(&read->header, read->value - kHeaderBytes, sizeof read->header);
}

// The header, whether the characters and the byte after them can be read,
// and that byte, in one guard: a fault leaves what was read so far.
struct ValueRead {
  const char* value;
  RecordHeader header{};
  bool header_read = false;
  bool whole = false;
  unsigned char terminator = 0xFF;
};

void ReadValue(void* context) noexcept {
  auto* read = static_cast<ValueRead*>(context);
  std::memcpy(&read->header, read->value - kHeaderBytes, sizeof read->header);
  read->header_read = true;
  if (read->header.length < 1) return;
  read->whole = host::ProbeText(read->value);
  if (read->whole) read->terminator = static_cast<unsigned char>(read->value[read->header.length]);
}

struct VariableRead {
  char* const* out;
  char* value;
};

void ReadVariableWord(void* context) noexcept {
  auto* read = static_cast<VariableRead*>(context);
  read->value = *static_cast<char* const volatile*>(read->out);
}

// Whether a write to the page of `address` faults: a constant's place.
bool InReadOnlyMemory(const void* address) noexcept {
  MEMORY_BASIC_INFORMATION region;
  if (VirtualQuery(address, &region, sizeof region) != sizeof region) return false;
  if (region.State != MEM_COMMIT || (region.Protect & PAGE_GUARD) != 0) return false;
  const DWORD access = region.Protect & 0xFFu;
  return access == PAGE_READONLY || access == PAGE_EXECUTE_READ;
}

// ", and it lies in host.exe's image, ...", when a module's image holds `value`.
std::string ImageOf(const char* value) {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<const wchar_t*>(value), &module)) {
    return {};
  }
  const std::wstring file = util::ModuleFileName(module);
  const std::wstring name = file.substr(file.find_last_of(L"\\/") + 1);
  return ", and it lies in " + util::WideToUtf8(name) +
         "'s image, where a program's plain C strings lie";
}

// "1684234849 (0x64636261)": a count no record has, shown as its bytes too.
std::string CountText(int32_t count) {
  std::string text = std::to_string(count);
  if (count < -1 || count > kMostHolders) {
    text += " (" + util::HexCode(static_cast<uint32_t>(count)) + ")";
  }
  return text;
}

}  // namespace

std::optional<RecordHeader> ReadHeader(const char* value) noexcept {
  if (reinterpret_cast<uintptr_t>(value) < kHeaderBytes) return std::nullopt;
  HeaderRead read{value, {}};
  host::CaughtException caught;
  if (host::RunGuarded(&ReadHeaderWords, &read, host::kEveryException, &caught)) {
    return std::nullopt;
  }
  return read.header;
}

bool ReadVariable(char* const* out, char** value) noexcept {
  VariableRead read{out, nullptr};
  host::CaughtException caught;
  if (host::RunGuarded(&ReadVariableWord, &read, host::kEveryException, &caught)) return false;
  *value = read.value;
  return true;
}

std::optional<ValueFault> ValueProblem(const char* value) {
  if (value == nullptr) return std::nullopt;
  ValueRead read{value};
  host::CaughtException caught;
  const bool faulted = reinterpret_cast<uintptr_t>(value) < kHeaderBytes ||
                       host::RunGuarded(&ReadValue, &read, host::kEveryException, &caught);
  const int32_t count = read.header.ref_count;
  const int32_t length = read.header.length;
  const bool sane_count = count == -1 || (count >= 1 && count <= kMostHolders);
  if (!faulted && sane_count && length >= 1 && read.whole && read.terminator == 0 &&
      (count != -1 || InReadOnlyMemory(value - kHeaderBytes))) {
    return std::nullopt;
  }
  // Only a broken value pays for its message.
  if (faulted && !read.header_read) {
    return ValueFault{"the 8 bytes before it, where a record's header lies, cannot be read"};
  }
  const std::string header =
      "its header at " +
      util::HexCode(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value - kHeaderBytes))) +
      " has ";
  ValueFault fault;
  fault.count_below_zero = count < 0;
  if (!sane_count) {
    fault.why = header + "RefCount " + CountText(count);
  } else if (length < 1) {
    fault.why = header + "Length " + std::to_string(length);
  } else if (faulted || !read.whole) {
    fault.why = header + "Length " + std::to_string(length) + ", more characters than can be read";
  } else if (read.terminator != 0) {
    fault.why = "no 0 byte follows its " + std::to_string(length) + " characters";
  } else {
    fault.why = header +
                "RefCount -1, a constant's, but it lies in writable memory, where no "
                "constant lives";
    return fault;
  }
  fault.why += ImageOf(value);
  return fault;
}

}  // namespace jek::validator
