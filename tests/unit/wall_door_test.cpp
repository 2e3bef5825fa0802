// The one-liner wall on the kit's test host: what door-node cannot reach
// (the sysop's keyboard) and what takes minutes (the time-left warning).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "qova/test.h"
#include "wall/wall_door.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(WallDoor, TheSysopsAltWWipesTheNewestLine) {
  qova::test::TestBbs bbs;
  std::ofstream(bbs.DoorDirectory() + "WALL.DAT", std::ios::binary) << "Ann: first\r\nBo: rude words\r\n";
  bbs.SysopPressesAt(1000, qova::ExtendedKey::AltW);
  bbs.CallerTypesAt(2000, "q");
  EXPECT_EQ(bbs.Run(RunWallDoor), 0);
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "WALL.DAT"), "Ann: first\r\n");
  EXPECT_NE(bbs.ActivityLog().find("The sysop wiped the wall's newest line"), std::string::npos);
}

TEST(WallDoor, ItsOwnTimeLeftWarningCountsTheLastMinutes) {
  qova::test::TestBbs bbs({.minutes = 3});
  EXPECT_EQ(bbs.Run(RunWallDoor), 0);  // nobody types: the time runs out at the menu
  const std::string& seen = bbs.CallerReceived();
  EXPECT_NE(seen.find("The wall closes for you in 2 minutes."), std::string::npos);
  EXPECT_NE(seen.find("The wall closes for you in 1 minute."), std::string::npos);
  // The kit's own warning is replaced, not added to.
  EXPECT_EQ(seen.find("minutes!"), std::string::npos);
  EXPECT_GE(bbs.ElapsedMs(), 2u * 60 * 1000);
}

TEST(WallDoor, TheWallKeepsItsLast15Lines) {
  qova::test::TestBbs bbs({.callerName = "Cy"});
  std::string typing;
  for (int i = 1; i <= 17; ++i) typing += "w" + std::to_string(i) + "\r";
  bbs.CallerTypesAt(1000, typing + "q");
  EXPECT_EQ(bbs.Run(RunWallDoor), 0);
  std::string want;
  for (int i = 3; i <= 17; ++i) want += "Cy: " + std::to_string(i) + "\r\n";
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "WALL.DAT"), want);
}

}  // namespace
