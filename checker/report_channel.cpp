// SPDX-License-Identifier: MIT
#include "checker/report_channel.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <system_error>
#include <utility>

namespace jek::check {
namespace {

// Passes one line of text from a child process to its parent through shared memory. Create makes
// the block, EnvironmentEntry writes its handle's number in decimal, and FromEnvironment parses
// that number in the child and maps the same block. Write stores the text before its size, and
// Read takes a size of zero as no line yet.
constexpr wchar_t kVariable[] = L"JEK_CHECK_REPORT";

}  // namespace

// The line's bytes, and their number, set once they are all written (0:
// nothing given yet; a line is never empty).
struct ReportChannel::Block {
  volatile LONG size;
  char bytes[65536 - sizeof(LONG)];
};

ReportChannel::ReportChannel(ReportChannel&& other) noexcept
    : mapping_(std::move(other.mapping_)), view_(std::exchange(other.view_, nullptr)) {}

ReportChannel& ReportChannel::operator=(ReportChannel&& other) noexcept {
  if (this != &other) {
    if (view_ != nullptr) UnmapViewOfFile(view_);
    mapping_ = std::move(other.mapping_);
    view_ = std::exchange(other.view_, nullptr);
  }
  return *this;
}

ReportChannel::~ReportChannel() {
  if (view_ != nullptr) UnmapViewOfFile(view_);
}

ReportChannel ReportChannel::Create() {
  ReportChannel channel;
  channel.mapping_ = host::UniqueKernelHandle(
      CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof(Block), nullptr));
  if (channel.mapping_.valid()) {
    channel.view_ = static_cast<Block*>(
        MapViewOfFile(channel.mapping_.get(), FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Block)));
  }
  if (channel.view_ == nullptr) {
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(),
                            "the channel of a check's report");
  }
  return channel;
}

ReportChannel ReportChannel::FromEnvironment() {
  ReportChannel channel;
  wchar_t value[32];
  const DWORD length = GetEnvironmentVariableW(kVariable, value, 32);
  // A result of 32 or more means the value did not fit, so the buffer was not filled; a 64-bit
  // number needs at most 20 digits.
  if (length == 0 || length >= 32) return channel;
  SetEnvironmentVariableW(kVariable, nullptr);
  wchar_t* end = nullptr;
  const auto number = static_cast<uintptr_t>(std::wcstoull(value, &end, 10));
  if (end == value || *end != L'\0') return channel;
  auto* const handle = reinterpret_cast<HANDLE>(number);
  SetHandleInformation(handle, HANDLE_FLAG_INHERIT, 0);
  auto* view = static_cast<Block*>(
      MapViewOfFile(handle, FILE_MAP_READ | FILE_MAP_WRITE, 0, 0, sizeof(Block)));
  // The handle is owned only once it maps, so a number that names no mapping is never closed here.
  if (view == nullptr) return channel;
  channel.mapping_ = host::UniqueKernelHandle(handle);
  channel.view_ = view;
  return channel;
}

std::wstring ReportChannel::EnvironmentEntry() const {
  return std::wstring(kVariable) + L"=" +
         std::to_wstring(reinterpret_cast<uintptr_t>(mapping_.get()));
}

bool ReportChannel::IsChannelEntry(std::wstring_view entry) noexcept {
  const std::size_t name = std::wcslen(kVariable);
  return entry.size() > name && entry[name] == L'=' &&
         _wcsnicmp(entry.data(), kVariable, name) == 0;
}

void ReportChannel::Write(const char* line, std::size_t size) noexcept {
  if (view_ == nullptr || size == 0) return;
  size = std::min(size, sizeof view_->bytes);
  std::memcpy(view_->bytes, line, size);
  // The exchange is a full memory barrier: a reader that sees the new size also sees the bytes
  // copied before it.
  InterlockedExchange(&view_->size, static_cast<LONG>(size));
}

std::optional<std::string> ReportChannel::Read() const {
  if (view_ == nullptr) return std::nullopt;
  const LONG size = InterlockedCompareExchange(&view_->size, 0, 0);
  // The size comes from another process, so it is checked against the block before it bounds the
  // copy: at most 65532 bytes, 65536 less the 4 of the size.
  if (size <= 0 || static_cast<std::size_t>(size) > sizeof view_->bytes) return std::nullopt;
  return std::string(view_->bytes, static_cast<std::size_t>(size));
}

}  // namespace jek::check
