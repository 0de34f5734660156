// The processors a product's threads may keep busy: the affinity mask and
// a control group's quota.
#include "platform/cpu_count.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string_view>

namespace gridwork {
namespace {

TEST(CpuCount, AQuotaAllowsItsProcessorsRoundedUp) {
  struct Case {
    std::string_view cpu_max;
    std::optional<unsigned> cpus;
  };
  const Case cases[] = {{"max 100000", std::nullopt},   {"200000 100000", 2u},
                        {"150000 100000", 2u},          {"50000 100000", 1u},
                        {"1000 100000", 1u},            {"250000 50000", 5u},
                        {"", std::nullopt},             {"100000", std::nullopt},
                        {"0 100000", std::nullopt},     {"100000 0", std::nullopt},
                        {"-5 100000", std::nullopt},    {"100000 100000 x", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(cpu_quota(c.cpu_max), c.cpus) << c.cpu_max;
}

// The mask is the calling thread's; the test's own is given back.
TEST(CpuCount, AThreadPinnedToOneProcessorHasOne) {
  cpu_set_t mask;
  ASSERT_EQ(sched_getaffinity(0, sizeof mask, &mask), 0);
  EXPECT_LE(usable_cpus(), static_cast<unsigned>(CPU_COUNT(&mask)));
  int first = 0;
  while (!CPU_ISSET(first, &mask)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(usable_cpus(), 1u);
  ASSERT_EQ(sched_setaffinity(0, sizeof mask, &mask), 0);
}

}  // namespace
}  // namespace gridwork
