// Where and when the door offers the sysop's seat, on the test host: only
// headless with a remote caller, at SEATn.SOCK in the directory chosen, with
// the call's facts kept current and the exit code told at the end.
#include "door/seat_offer.h"

#include <gtest/gtest.h>

#include <string>

#include "app/rumour_door.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

class SeatOffer : public bbstest::BbsTest {
 protected:
  void Call(uint16_t baud) {
    bbstree::TreeOptions o;
    o.baud = baud;
    MakeTree(o);
    if (baud != 0) host_.ConnectCaller(0);
    host_.LocalKeysAt(3000, {0, 72});  // Up: a minute more, so the facts change
    host_.LocalKeysAt(4000, {0, 16});  // Alt-Q
  }
};

TEST_F(SeatOffer, ARemoteCallOffersTheSeatInTheNodesDirectory) {
  Call(38400);
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(host_.SeatPath(), NodeDir(1) + "SEAT1.SOCK");
  EXPECT_EQ(host_.SeatFacts().node, 1);
  EXPECT_EQ(host_.SeatFacts().caller, "Joe Caller");
  EXPECT_EQ(host_.SeatFacts().minutesLeft, 61);  // kept current after the offer
  EXPECT_EQ(host_.SeatFacts().activity, "Using a door created with QOVA v3.00");
  EXPECT_EQ(host_.SeatClosedWith(), 0);
}

TEST_F(SeatOffer, ALocalCallOffersNoSeat) {
  Call(0);
  EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
  EXPECT_EQ(host_.SeatPath(), "");
}

TEST_F(SeatOffer, TheSocketsDirectory) {
  struct Case {
    const char* name;
    const char* seatDir;       // DOOR_SEAT_DIR, nullptr: unset
    const char* nodeFiles;     // CONFIG.RA's node-files directory
    uint8_t node;
    std::string expected;      // relative to the test's root
  };
  const Case cases[] = {
      {"the start directory", nullptr, "", 1, "/start/SEAT1.SOCK"},
      {"the node-files directory", nullptr, "NODES", 3, "/NODES/SEAT3.SOCK"},
      {"DOOR_SEAT_DIR first", "SEATS", "NODES", 2, "/SEATS/SEAT2.SOCK"},
      {"a trailing separator", "SEATS/", "", 12, "/SEATS/SEAT12.SOCK"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoor();
    const std::string root = host_.Root();
    door.startDir = PString(root + "/start");
    door.bbsKind = kBbsRemoteAccess;
    door.nodeNumber = c.node;
    door.config.Set(config::nodeFilesPath, *c.nodeFiles ? PString(root + "/" + c.nodeFiles) : PString());
    if (c.seatDir) {
      host_.SetEnv("DOOR_SEAT_DIR", root + "/" + c.seatDir);
    } else {
      host_.UnsetEnv("DOOR_SEAT_DIR");
    }
    EXPECT_EQ(SeatSocketPath().str(), root + c.expected);
  }
}

}  // namespace
