// Owns a kernel handle (file, process, thread) and closes it when it goes.
#pragma once

#include <utility>

#include "host/windows_api.h"

namespace jek::host {

class UniqueHandle {
 public:
  // Takes `handle`, which may be null or INVALID_HANDLE_VALUE (then nothing is owned).
  explicit UniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Close(); }

  HANDLE get() const noexcept { return handle_; }
  // Whether a handle is owned.
  bool valid() const noexcept { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }
  // Closes the handle now; false when CloseHandle failed (a write may be lost).
  bool Close() noexcept {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return handle == nullptr || handle == INVALID_HANDLE_VALUE || CloseHandle(handle);
  }

 private:
  HANDLE handle_;
};

}  // namespace jek::host
