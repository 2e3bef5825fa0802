// The end-to-end tests' seam that shortens the door's minutes: off unless
// its variable holds a length the seam takes, and then the door's clock runs
// as much faster from its first reading, and its waits as much shorter.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/linux/test_minute_seam.h"

namespace {

using qova::rt::platform::TestMinuteSeam;

constexpr uint64_t kDayMs = 24ull * 60 * 60 * 1000;

TEST(TestMinuteSeam, OffUnlessTheVariableHoldsALengthItTakes) {
  const struct {
    std::optional<std::string> value;
    bool on;
  } cases[] = {
      // 60000 is a real minute: nothing changes.
      {std::nullopt, false}, {"", false},      {"5000", true},  {"100", true},    {"60000", false},
      {"99", false},         {"60001", false}, {"-5000", false}, {"5000ms", false}, {" 5000", false},
      {"abc", false},        {"99999999999999999999999", false},
  };
  for (const auto& c : cases) {
    const TestMinuteSeam seam(c.value);
    const std::string shown = c.value ? "\"" + *c.value + "\"" : "unset";
    EXPECT_EQ(seam.On(), c.on) << shown;
    if (!seam.On()) {
      // A real call: the clock is the time of day and a wait as long as asked.
      EXPECT_EQ(seam.MinuteMs(), 60000u) << shown;
      EXPECT_EQ(seam.ClockMsOfDay(1234567), 1234567u) << shown;
      EXPECT_EQ(seam.RealMs(55), 55u) << shown;
    }
  }
}

TEST(TestMinuteSeam, AMinuteOfTheClockLastsTheLengthGiven) {
  const TestMinuteSeam seam(std::string("5000"));
  ASSERT_TRUE(seam.On());
  EXPECT_EQ(seam.MinuteMs(), 5000u);
  const uint64_t start = 10 * 3600 * 1000;  // 10:00
  EXPECT_EQ(seam.ClockMsOfDay(start), start);  // the first reading is the anchor
  EXPECT_EQ(seam.ClockMsOfDay(start + 5000), start + 60000);
  EXPECT_EQ(seam.ClockMsOfDay(start + 500), start + 6000);
  EXPECT_EQ(seam.RealMs(60000), 5000u);
  EXPECT_EQ(seam.RealMs(1092 * 55), 1092u * 55 * 5000 / 60000);
  EXPECT_EQ(seam.RealMs(1), 1u);  // never a wait of 0 for one that is not
  EXPECT_EQ(seam.RealMs(0), 0u);
}

TEST(TestMinuteSeam, TheClockGoesOnAcrossMidnight) {
  const TestMinuteSeam seam(std::string("6000"));  // ten times as fast
  const uint64_t start = kDayMs - 1000;            // 23:59:59
  EXPECT_EQ(seam.ClockMsOfDay(start), start);
  // 100 ms of real time later the clock has passed midnight by 0 ms ...
  EXPECT_EQ(seam.ClockMsOfDay(start + 100), 0u);
  // ... and at 00:00:00.5 real time (1.5 s after the anchor) by 14 s.
  EXPECT_EQ(seam.ClockMsOfDay(500), 14000u);
}

}  // namespace
