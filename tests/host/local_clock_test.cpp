// The host's local time of day with its minute kept: every second gives
// exactly what localtime_r gives, across daylight-saving changes of whole
// and half hours, zones a quarter hour off, a clock set back or jumping
// ahead and a leap second; and the zone's rules are consulted once a minute
// while the clock runs on.
#include "platform/linux/local_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

using namespace qova::rt;

using platform::LocalClock;

namespace {

// Runs the test in the zone `zone` and gives the one it found back after.
class InZone {
 public:
  explicit InZone(const char* zone) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~InZone() {
    if (had_)
      ::setenv("TZ", old_.c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  InZone(const InZone&) = delete;
  InZone& operator=(const InZone&) = delete;

 private:
  bool had_ = false;
  std::string old_;
};

struct tm Expected(time_t t) {
  struct tm tm {};
  ::localtime_r(&t, &tm);
  return tm;
}

void ExpectSame(const struct tm& got, const struct tm& want, time_t t, const char* zone) {
  SCOPED_TRACE(std::string(zone) + " at " + std::to_string(t));
  EXPECT_EQ(got.tm_sec, want.tm_sec);
  EXPECT_EQ(got.tm_min, want.tm_min);
  EXPECT_EQ(got.tm_hour, want.tm_hour);
  EXPECT_EQ(got.tm_mday, want.tm_mday);
  EXPECT_EQ(got.tm_mon, want.tm_mon);
  EXPECT_EQ(got.tm_year, want.tm_year);
  EXPECT_EQ(got.tm_wday, want.tm_wday);
  EXPECT_EQ(got.tm_yday, want.tm_yday);
  EXPECT_EQ(got.tm_isdst, want.tm_isdst);
  EXPECT_EQ(got.tm_gmtoff, want.tm_gmtoff);
}

int g_conversions = 0;
struct tm* CountedLocaltime(const time_t* t, struct tm* out) {
  ++g_conversions;
  return ::localtime_r(t, out);
}

}  // namespace

TEST(LocalClock, EverySecondIsWhatLocaltimeSaysAcrossTheZonesChanges) {
  struct Case {
    const char* zone;
    time_t change;  // a moment the zone's offset changes (UTC seconds)
  };
  const Case cases[] = {
      {"Europe/Berlin", 1774746000},        // 2026-03-29 02:00 becomes 03:00
      {"Europe/Berlin", 1792890000},        // 2026-10-25 03:00 becomes 02:00 again
      {"Australia/Lord_Howe", 1775314800},  // back by half an hour
      {"Australia/Lord_Howe", 1791041400},  // on by half an hour
      {"America/St_Johns", 1772947800},     // an offset of -3:30, on by an hour
  };
  for (const Case& c : cases) {
    InZone zone(c.zone);
    ASSERT_NE(Expected(c.change - 1).tm_gmtoff, Expected(c.change).tm_gmtoff) << c.zone << ": no change there";
    LocalClock clock;
    // Second by second through the change, then the clock set back across
    // it and jumps ahead of every size.
    for (time_t t = c.change - 150; t <= c.change + 150; ++t) ExpectSame(clock.At(t), Expected(t), t, c.zone);
    time_t t = c.change + 150;
    for (long step : {-200L, 0L, 1L, 59L, 60L, 61L, -1L, -61L, 3599L, 3600L, 86399L, 7L, -86400L, -3600L}) {
      t += step;
      ExpectSame(clock.At(t), Expected(t), t, c.zone);
    }
  }
}

TEST(LocalClock, ZonesOffByAQuarterHourAndALeapSecondAreTurnedExactly) {
  {
    InZone zone("Asia/Kathmandu");  // +5:45
    LocalClock clock;
    for (time_t t = 1767225000; t < 1767225000 + 7200; t += 13) ExpectSame(clock.At(t), Expected(t), t, "Asia/Kathmandu");
  }
  // A zone that counts leap seconds: the clock shows 23:59:60 at the end of
  // 2016 and then 00:00:00.
  InZone zone("right/UTC");
  time_t leap = 0;
  for (time_t t = 1483228800; t < 1483228800 + 100 && leap == 0; ++t)
    if (Expected(t).tm_sec == 60) leap = t;
  ASSERT_NE(leap, 0) << "no leap second found in right/UTC";
  LocalClock clock;
  for (time_t t = leap - 70; t <= leap + 70; ++t) ExpectSame(clock.At(t), Expected(t), t, "right/UTC");
}

TEST(LocalClock, TheZonesRulesAreAskedOnceAMinuteWhileTheClockRunsOn) {
  InZone zone("Europe/Berlin");
  struct Case {
    time_t from;        // the first second read
    int seconds;        // read one after another, each several times
    int conversions;    // the zone's rules asked this often
  };
  // 1774742400 is a whole minute (2026-03-29 00:00 UTC).
  const Case cases[] = {{1774742400, 3600, 60}, {1774742430, 3600, 61}, {1774742400, 1, 1}, {1774742459, 2, 2}};
  for (const Case& c : cases) {
    g_conversions = 0;
    LocalClock clock(CountedLocaltime);
    for (int i = 0; i < c.seconds; ++i)
      for (int again = 0; again < 3; ++again) clock.At(c.from + i);
    EXPECT_EQ(g_conversions, c.conversions) << c.from << " for " << c.seconds << " s";
  }
}
