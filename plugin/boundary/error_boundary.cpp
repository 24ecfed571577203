// SPDX-License-Identifier: MIT
#include "boundary/error_boundary.h"

#include <cstdint>
#include <cstdlib>
#include <new>

#include "boundary/error_objects.h"
#include "boundary/windows_api.h"
#include "core/errors.h"

namespace jek::boundary {

abi::ErrorObject* RunCatching(void (*body)(void*), void* context) noexcept {
  try {
    body(context);
    return nullptr;
  } catch (const PluginError& error) {
    return MakeErrorObject(error);
  } catch (const std::bad_alloc&) {
    // A failed allocation inside the runtime.
    return PreparedError(ErrorKind::OutOfMemory);
  } catch (...) {
    // Only PluginError and bad_alloc are expected: anything else is a bug. The
    // host is told "Out of memory", the one error every caller handles; the
    // build the tests run stops here instead, so that a logic error cannot
    // pass for memory exhaustion.
#ifdef JEK_STOP_ON_UNEXPECTED_EXCEPTION
    std::abort();
#endif
    return PreparedError(ErrorKind::OutOfMemory);
  }
}

// Not inlined: its return address is the raising point inside the export.
__attribute__((noinline)) void RaiseErrorObject(abi::ErrorObject* object) noexcept {
  ULONG_PTR parameters[abi::kErrorExceptionParameters] = {};
  uint32_t ebx, esi, edi, ebp, esp;
  __asm__ volatile(
      "movl %%ebx, %0\n\t"
      "movl %%esi, %1\n\t"
      "movl %%edi, %2\n\t"
      "movl %%ebp, %3\n\t"
      "movl %%esp, %4"
      : "=m"(ebx), "=m"(esi), "=m"(edi), "=m"(ebp), "=m"(esp));
  parameters[abi::kErrorParameterAddress] =
      reinterpret_cast<ULONG_PTR>(__builtin_return_address(0));
  parameters[abi::kErrorParameterObject] = reinterpret_cast<ULONG_PTR>(object);
  parameters[2] = ebx;
  parameters[3] = esi;
  parameters[4] = edi;
  parameters[5] = ebp;
  parameters[6] = esp;
  RaiseException(abi::kErrorExceptionCode, abi::kErrorExceptionFlags,
                 abi::kErrorExceptionParameters, parameters);
  // A non-continuable exception never comes back; should a handler try, stop here.
  __builtin_trap();
}

}  // namespace jek::boundary
