// The sysop's seat hears of the call's facts as they change: the node's
// activity written after the seat was offered reaches it at the next
// watchdog run, and nothing reaches a seat that was never offered.
#include "sysop/seat_facts.h"

#include <gtest/gtest.h>

#include <string>

#include "services/node_files.h"
#include "support/sysop_fixture.h"

using namespace qova::rt;

namespace {

class SeatFactsTest : public sysoptest::SysopTest {};

TEST_F(SeatFactsTest, TheNodesActivityReachesTheSeatWhenItChanges) {
  const struct {
    const char* name;
    bool offered;
    std::string expected;  // the activity the seat holds after the refresh
  } cases[] = {
      {"an offered seat hears of the new activity", true, "Reading rumours"},
      {"no seat offered: nothing given", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoor();
    host_.Seat().SetSeatFacts({});
    SetSeatOffered(c.offered);
    if (c.offered) PublishSeatFacts();
    WriteUserDoes("Reading rumours");
    RefreshSeatFacts();
    EXPECT_EQ(host_.SeatFacts().activity, c.expected);
  }
}

TEST_F(SeatFactsTest, ARefreshAfterTheFactsWereGivenGivesNothingNew) {
  SetSeatOffered(true);
  WriteUserDoes("Reading rumours");
  PublishSeatFacts();
  host_.Seat().SetSeatFacts({});  // what a second giving would put back
  RefreshSeatFacts();
  EXPECT_EQ(host_.SeatFacts().activity, "");
  WriteUserDoes("Writing a rumour");
  RefreshSeatFacts();
  EXPECT_EQ(host_.SeatFacts().activity, "Writing a rumour");
}

}  // namespace
