/* SPDX-License-Identifier: MIT */
// One owner for every kind of Windows resource the host holds: modules, file
// and kernel handles, pages. A kind is a traits class that names the value,
// the value that means "nothing owned" and how to give the resource back:
//
//   struct Traits {
//     using Value = ...;
//     static Value Empty() noexcept;         // what "nothing owned" looks like
//     static bool Close(Value v) noexcept;   // gives v back; false when that failed
//   };
//
// Kinds whose "nothing" differs (null or INVALID_HANDLE_VALUE) are different
// types, so one can never be taken for the other.
#pragma once

#include <utility>

#include "host/windows_api.h"

namespace jek::host {

template <class Traits>
class UniqueResource {
 public:
  using Value = typename Traits::Value;

  // Owns nothing.
  UniqueResource() noexcept = default;
  // Takes `value`, which may be Traits::Empty() (then nothing is owned).
  explicit UniqueResource(Value value) noexcept : value_(value) {}
  UniqueResource(UniqueResource&& other) noexcept : value_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) {
      Close();
      value_ = other.release();
    }
    return *this;
  }
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  ~UniqueResource() { Close(); }

  Value get() const noexcept { return value_; }
  // Whether a resource is owned.
  bool valid() const noexcept { return value_ != Traits::Empty(); }
  // Gives up ownership without closing; the caller owns the value now.
  Value release() noexcept { return std::exchange(value_, Traits::Empty()); }
  // Gives the resource back now (nothing when none is owned); false when that
  // failed (for a file, a write may be lost).
  bool Close() noexcept {
    const Value value = release();
    return value == Traits::Empty() || Traits::Close(value);
  }

 private:
  Value value_ = Traits::Empty();
};

// What CreateFile gives: INVALID_HANDLE_VALUE means none.
struct FileHandleTraits {
  using Value = HANDLE;
  static Value Empty() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Value handle) noexcept { return CloseHandle(handle) != 0; }
};

// Processes, threads, events: null means none.
struct KernelHandleTraits {
  using Value = HANDLE;
  static Value Empty() noexcept { return nullptr; }
  static bool Close(Value handle) noexcept { return CloseHandle(handle) != 0; }
};

// A module reference from LoadLibrary.
struct ModuleTraits {
  using Value = HMODULE;
  static Value Empty() noexcept { return nullptr; }
  static bool Close(Value module) noexcept { return FreeLibrary(module) != 0; }
};

// Pages from VirtualAlloc, released whole.
struct PagesTraits {
  using Value = void*;
  static Value Empty() noexcept { return nullptr; }
  static bool Close(Value pages) noexcept { return VirtualFree(pages, 0, MEM_RELEASE) != 0; }
};

using UniqueHandle = UniqueResource<FileHandleTraits>;
using UniqueKernelHandle = UniqueResource<KernelHandleTraits>;
using UniqueModule = UniqueResource<ModuleTraits>;
using UniquePages = UniqueResource<PagesTraits>;

}  // namespace jek::host
