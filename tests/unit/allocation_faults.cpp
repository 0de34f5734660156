#include "allocation_faults.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace gridwork {

namespace {

// Atomic, since the product's worker threads allocate too: of all the
// threads' allocations, exactly the Nth fails.
struct FaultState {
  std::atomic<unsigned> countdown{0};    // allocations left until the failure; 0 when not counting
  std::atomic<std::size_t> smallest{0};  // every allocation of this many bytes or more fails; 0 when off
  std::atomic<bool> fired{false};
};

FaultState state;

bool fails(std::size_t bytes) {
  const std::size_t smallest = state.smallest.load();
  if (smallest != 0 && bytes >= smallest) return state.fired = true;
  unsigned left = state.countdown.load();
  while (left != 0 && !state.countdown.compare_exchange_weak(left, left - 1)) {
  }
  if (left != 1) return false;
  return state.fired = true;
}

void arm(unsigned countdown, std::size_t smallest) {
  state.countdown = 0;
  state.smallest = 0;
  state.fired = false;
  state.countdown = countdown;
  state.smallest = smallest;
}

void* allocate(std::size_t bytes) {
  if (fails(bytes)) throw std::bad_alloc();
  if (void* block = std::malloc(bytes == 0 ? 1 : bytes)) return block;
  throw std::bad_alloc();
}

}  // namespace

void AllocationFaults::fail_nth(unsigned nth) { arm(nth, 0); }

void AllocationFaults::fail_from_size(std::size_t bytes) { arm(0, bytes); }

void AllocationFaults::heal() {
  state.countdown = 0;
  state.smallest = 0;
}

bool AllocationFaults::fired() const { return state.fired; }

}  // namespace gridwork

// Every form but the aligned ones, which the program does not use: the
// allocator's own forms would otherwise meet these in a mismatched pair.
void* operator new(std::size_t bytes) { return gridwork::allocate(bytes); }
void* operator new[](std::size_t bytes) { return gridwork::allocate(bytes); }
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept {
  try {
    return gridwork::allocate(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t bytes, const std::nothrow_t& tag) noexcept {
  return operator new(bytes, tag);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }
void operator delete[](void* block, std::size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { std::free(block); }
