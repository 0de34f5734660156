// A task run with the caller: on as many threads at once as asked for, the
// calling one among them.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace gridwork {
namespace {

TEST(WorkerPool, ATaskWithTheCallerRunsOnThatManyThreadsAtOnce) {
  for (unsigned count : {1u, 2u, 4u}) {
    std::mutex noting;
    std::set<std::thread::id> ran_on;
    std::atomic<unsigned> arrived{0};
    const unsigned ran = run_with_caller(count, [&] {
      {
        std::lock_guard<std::mutex> note(noting);
        ran_on.insert(std::this_thread::get_id());
      }
      // Each waits for all the others: the task ends only if all of them
      // run it at the same time.
      arrived.fetch_add(1);
      while (arrived.load() < count) std::this_thread::yield();
    });
    EXPECT_EQ(ran, count);
    EXPECT_EQ(ran_on.size(), count);
    EXPECT_EQ(ran_on.count(std::this_thread::get_id()), 1u) << count << " threads";
  }
}

}  // namespace
}  // namespace gridwork
