/*
 * Tests the platform tick helpers. TicksLeft counts a timeout down against a replaceable tick
 * source. TickCount advances with real sleeps. SleepMs and PacingSleep run through installed
 * functions until they are reset with nullptr. The FakeClock fixture lets fakeNow drive the clock.
 */
#include <gtest/gtest.h>

#include "platform/tick.h"

namespace {
uint32_t fakeNow = 0;
uint64_t fakeTick() { return fakeNow; }

struct FakeClock : ::testing::Test {
  void SetUp() override { platform::SetTickSource(fakeTick); }
  // Resetting to nullptr lets the unfixtured tests below read the real clock.
  void TearDown() override { platform::SetTickSource(nullptr); }
};
}  // namespace

TEST_F(FakeClock, TicksLeftCountsDownAndStopsAtZero) {
  fakeNow = 1000;
  EXPECT_EQ(platform::TicksLeft(1000, 500), 500u);
  fakeNow = 1499;
  EXPECT_EQ(platform::TicksLeft(1000, 500), 1u);
  fakeNow = 1500;
  EXPECT_EQ(platform::TicksLeft(1000, 500), 0u);
  fakeNow = 90000;
  // Far past the deadline it stays at zero rather than going negative.
  EXPECT_EQ(platform::TicksLeft(1000, 500), 0u);
}

TEST_F(FakeClock, TicksLeftSurvivesWrapAround) {
  uint32_t start = 0xFFFFFF00u;
  fakeNow = 0x00000010u;  // 0x110 ms after start, across the wrap
  // Unsigned subtraction wraps: 0x10 - 0xFFFFFF00 is 0x110 (272), so 1000 - 272 = 728 are left.
  EXPECT_EQ(platform::TicksLeft(start, 1000), 1000u - 0x110u);
}

TEST(Tick, RealClockAdvances) {
  uint32_t first = platform::TickCount();
  platform::SleepMs(20);
  uint32_t elapsed = platform::TickCount() - first;
  // 19 rather than 20 allows a millisecond of tick rounding.
  EXPECT_GE(elapsed, 19u);
  EXPECT_LT(elapsed, 5000u);
}

TEST(Tick, ReplacedSleepRunsInsteadOfWaiting) {
  // Static, so the lambda reaches it without a capture.
  static uint32_t slept = 0;
  platform::SetSleepFunction([](uint32_t ms) { slept += ms; });
  const uint32_t first = platform::TickCount();
  platform::SleepMs(60000);
  platform::SleepMs(500);
  platform::SetSleepFunction(nullptr);
  EXPECT_EQ(slept, 60500u);
  EXPECT_LT(platform::TickCount() - first, 5000u);
  platform::SleepMs(20);
  // Once reset, SleepMs no longer reaches the counter.
  EXPECT_EQ(slept, 60500u);
}

namespace {
uint32_t pacedMs = 0;
void recordPause(uint32_t ms) { pacedMs += ms; }
}  // namespace

TEST(Tick, PacingSleepGoesThroughTheInstalledFunctionUntilRestored) {
  platform::SetPacingSleep(recordPause);
  const uint32_t first = platform::TickCount();
  platform::PacingSleep(500);
  platform::PacingSleep(2500);
  EXPECT_EQ(pacedMs, 3000u);
  EXPECT_LT(platform::TickCount() - first, 500u) << "no real pause while replaced";

  platform::SetPacingSleep(nullptr);
  platform::PacingSleep(20);
  EXPECT_EQ(pacedMs, 3000u);
  // After the reset, PacingSleep really waits.
  EXPECT_GE(platform::TickCount() - first, 19u);
}
