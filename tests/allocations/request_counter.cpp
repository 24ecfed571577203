#include "tests/allocations/request_counter.h"

namespace jek::testing {
namespace {

// The counter routed now: a manager is three plain functions, with no room
// for a context of its own.
RequestCounter* active = nullptr;

}  // namespace

RequestCounter::RequestCounter() noexcept : next_(&RoutedMemory()) {
  static const MemoryManager manager{Obtain, Free, Resize};
  active = this;
  RouteMemory(manager);
}

RequestCounter::~RequestCounter() {
  RouteMemory(*next_);
  active = nullptr;
}

void* RequestCounter::Obtain(int32_t size) {
  ++active->obtains_;
  return active->next_->obtain(size);
}

int32_t RequestCounter::Free(void* block) {
  ++active->frees_;
  return active->next_->free(block);
}

void* RequestCounter::Resize(void* block, int32_t size) {
  ++active->resizes_;
  return active->next_->resize(block, size);
}

}  // namespace jek::testing
