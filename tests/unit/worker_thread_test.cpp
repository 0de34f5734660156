// Threads on stacks of one mapping: each its own, guarded below, and a
// thread on one runs there.
#include "platform/worker_thread.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace gridwork {
namespace {

// Takes both stacks of a two-stack mapping, checks that a third request gives null and that the
// two lie apart, then runs a thread on each and looks at where its local variable lives.
TEST(ThreadStacks, GiveEachStackOnceAndThreadsRunOnThem) {
  ThreadStacks stacks(2);
  char* first = static_cast<char*>(stacks.take());
  char* second = static_cast<char*>(stacks.take());
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(stacks.take(), nullptr);
  // Either stack may have the higher address, so the lower is subtracted from the higher.
  const auto gap = second > first ? second - first : first - second;
  EXPECT_GT(static_cast<size_t>(gap), worker_stack_bytes) << "a guard page between them";
  std::memset(first, 1, worker_stack_bytes);
  for (char* stack : {first, second}) {
    uintptr_t local = 0;
    {
      // The inner block destroys the thread before local is read, so this relies on the destructor
      // waiting for the body.
      WorkerThread thread(
          [&local] {
            int here = 0;
            local = reinterpret_cast<uintptr_t>(&here);
          },
          stack);
    }
    EXPECT_GE(local, reinterpret_cast<uintptr_t>(stack));
    EXPECT_LT(local, reinterpret_cast<uintptr_t>(stack) + worker_stack_bytes);
  }
}

TEST(ThreadStacks, AThreadWithoutOneGetsItsOwn) {
  bool ran = false;
  {
    WorkerThread thread([&ran] { ran = true; }, nullptr);
  }
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace gridwork
