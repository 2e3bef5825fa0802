// The facts a door sends a seat's list: four tab-separated fields, the
// node and the minutes as numbers that fit; anything else is refused
// rather than read as some number.
#include "platform/seat_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qova::rt;

namespace {

namespace seat = platform::seat;

TEST(SeatFacts, OnlyFourFieldsWithSmallNumbersAreRead) {
  struct Case {
    std::string text;
    bool read;
    int node = 0, minutes = 0;
  } cases[] = {
      {"1\tAnn\t60\tRumour", true, 1, 60},
      {"250\t\t-5\t", true, 250, -5},
      {"999999\tAnn\t999999\tx", true, 999999, 999999},
      {"9999999\tAnn\t60\tx", false},            // seven digits
      {"1\tAnn\t99999999999999999999\tx", false},  // would overflow an int
      {"1x\tAnn\t60\tx", false},
      {"\tAnn\t60\tx", false},
      {"1\tAnn\t-\tx", false},
      {"1\tAnn\t60", false},
      {"1\tAnn\t60\tx\ty", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> payload(c.text.begin(), c.text.end());
    seat::Facts facts;
    ASSERT_EQ(seat::ReadFacts(payload, &facts), c.read);
    if (!c.read) continue;
    EXPECT_EQ(facts.node, c.node);
    EXPECT_EQ(facts.minutesLeft, c.minutes);
  }
  // What a door sends reads back as it was (a tab in a text becomes a space).
  seat::Facts sent;
  sent.node = 3;
  sent.caller = "Ann\tOther";
  sent.minutesLeft = 42;
  sent.activity = "In the door";
  std::vector<uint8_t> message;
  seat::AppendFacts(message, sent);
  seat::Facts got;
  ASSERT_TRUE(seat::ReadFacts(std::vector<uint8_t>(message.begin() + seat::kHeaderSize, message.end()), &got));
  EXPECT_EQ(got.node, 3);
  EXPECT_EQ(got.caller, "Ann Other");
  EXPECT_EQ(got.minutesLeft, 42);
  EXPECT_EQ(got.activity, "In the door");
}

}  // namespace
