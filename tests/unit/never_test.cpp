// An impossible case's guard: quiet where asserts are off, fatal where on.
#include "core/never.h"

#include <gtest/gtest.h>

namespace {

TEST(Never, AFalseConditionLetsTheCodeGoOn) { EXPECT_FALSE(NEVER(2 + 2 == 5)); }

#ifdef NDEBUG
TEST(Never, ATrueConditionStillTakesTheGuard) { EXPECT_TRUE(NEVER(2 + 2 == 4)); }
#else
TEST(NeverDeathTest, ATrueConditionStopsTheProgram) {
  EXPECT_DEATH(static_cast<void>(NEVER(2 + 2 == 4)), "2 \\+ 2 == 4");
}
#endif

}  // namespace
