// door-node's limits on callers before a node is given: per address at
// once, per address in a minute (a sliding minute, refused connects
// counted), logins at once; the addresses remembered are bounded.
#include <gtest/gtest.h>

#include <string>

#include "door-node/caller_limits.h"

namespace {

using doornode::CallerLimits;
using Clock = CallerLimits::Clock;
using std::chrono::seconds;

const std::string kMinuteText = "Too many calls from your address this minute, call again later.";

TEST(DoorNodeLimits, ConnectsPerMinuteSlideAndCountRefusals) {
  CallerLimits limits(0, 2, 100);
  const Clock::time_point t0{};
  EXPECT_EQ(limits.Refusal("10.0.0.1", t0, 0, 0), "");
  EXPECT_EQ(limits.Refusal("10.0.0.1", t0 + seconds(10), 0, 0), "");
  EXPECT_EQ(limits.Refusal("10.0.0.1", t0 + seconds(20), 0, 0), kMinuteText);
  EXPECT_EQ(limits.Refusal("10.0.0.2", t0 + seconds(20), 0, 0), "") << "another address has its own minute";
  // The first connect is a minute old: one more fits, but the refused one
  // at 20 s still counts.
  EXPECT_EQ(limits.Refusal("10.0.0.1", t0 + seconds(61), 0, 0), kMinuteText);
  EXPECT_EQ(limits.Refusal("10.0.0.1", t0 + seconds(81), 0, 0), "");
}

TEST(DoorNodeLimits, CallsPerAddressAndLoginsAtOnce) {
  struct Case {
    int perAddress, logins, callsFrom, loginsNow;
    std::string told;
  };
  const Case cases[] = {
      {0, 5, 100, 4, ""},
      {3, 5, 2, 4, ""},
      {3, 5, 3, 0, "Too many calls from your address at once, call again later."},
      {3, 5, 0, 5, "Too many callers are logging in, call again in a moment."},
  };
  for (const Case& c : cases) {
    CallerLimits limits(c.perAddress, 0, c.logins);
    EXPECT_EQ(limits.Refusal("::1", Clock::now(), c.callsFrom, c.loginsNow), c.told)
        << c.perAddress << " " << c.logins << " " << c.callsFrom << " " << c.loginsNow;
  }
}

TEST(DoorNodeLimits, RememberedAddressesAreBounded) {
  CallerLimits limits(0, 1, 100);
  const Clock::time_point t0{};
  for (std::size_t i = 0; i < CallerLimits::kMostAddresses + 10; ++i)
    EXPECT_EQ(limits.Refusal("a" + std::to_string(i), t0, 0, 0), "") << i;
  // The newest are still remembered; the map did not grow past its bound
  // (the oldest were let go to make room).
  EXPECT_EQ(limits.Refusal("a" + std::to_string(CallerLimits::kMostAddresses + 9), t0, 0, 0), kMinuteText);
}

}  // namespace
