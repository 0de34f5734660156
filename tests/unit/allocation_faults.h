#pragma once
// Memory that runs out on demand. The test program's operator new fails as
// an exhausted heap does, by throwing std::bad_alloc: once at the Nth
// allocation from the moment it is armed, or at every allocation of at
// least a given size. Disarmed, it is malloc and free.
#include <cstddef>

namespace gridwork {

class AllocationFaults {
 public:
  // Armed while it lives; disarmed at its end, whatever the test did.
  AllocationFaults() = default;
  AllocationFaults(const AllocationFaults&) = delete;
  AllocationFaults& operator=(const AllocationFaults&) = delete;
  ~AllocationFaults() { heal(); }

  void fail_nth(unsigned nth);           // nth = 1: the next allocation fails
  void fail_from_size(std::size_t bytes);  // until healed
  void heal();
  bool fired() const;                    // an armed failure happened
};

}  // namespace gridwork
