// door-node offering several doors: after logging in a telnet caller picks
// one from a numbered menu, a choice that is none of them asked again; one
// door offered by name means no menu at all; --check lists the doors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/demo_bbs.h"
#include "support/e2e_door.h"
#include "support/rumour_screens.h"

namespace {

namespace fs = std::filesystem;
using e2e::DemoBbs;

// The wall example beside the tree's rumour, so what it keeps is the test's own.
void CopyWall(DemoBbs& b) { fs::copy_file(e2e::BinDir() + "/wall", b.Root() + "/bin/wall"); }

// The whole menu as one search text, from its blank line to the space after the prompt. The
// numbers follow the order of the --door options, so a test that waits for this must name Rumour
// Mill first and The Wall second.
const char kMenu[] = "\r\nDoors:\r\n  1  Rumour Mill\r\n  2  The Wall\r\nYour choice [1-2]: ";

// The refused choices include some that a lenient number reader would take: "1 ", "+2" and "0001"
// come to 1 or 2, yet each must be refused. 0 and 3 lie just outside the range 1-2, and the last
// choice is a bare Enter.
TEST(DoorNodeMenuE2E, ACallerPicksTheSecondDoorAfterBadChoices) {
  DemoBbs bbs({"--door", "Rumour Mill={root}/bin/rumour", "--door", "The Wall={root}/bin/wall"}, CopyWall);
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Menu Caller")) << bbs.Errors();
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.Data();
  // Each is none of the doors: the caller is told so and asked again.
  for (const char* bad : {"x", "0", "3", "-1", "1 ", "+2", "0001", ""}) {
    // Data() keeps everything received in the call, and each refusal reads the same. Searching
    // from the length before typing keeps an earlier refusal from answering for this one.
    const std::size_t from = caller.Data().size();
    caller.Types(std::string(bad) + "\r\n");
    // The refusal and the new prompt are sought as one run, so the next choice is typed only once
    // door-node is asking again, and the list of doors is not repeated between them.
    ASSERT_TRUE(caller.WaitFor("No such door.\r\nYour choice [1-2]: ", 15000, from)) << "\"" << bad << "\"\n"
                                                                                     << caller.Data();
  }
  const std::size_t from = caller.Data().size();
  // Eight refusals have gone before, so this also shows that bad choices do not use up the call.
  caller.Types("2\r\n");
  ASSERT_TRUE(caller.WaitFor("Write on the wall", 15000, from)) << bbs.Errors() << caller.Data();
  // Looked for in the whole call, and only after the wall has drawn its text, so a rumour door run
  // first would be found too.
  EXPECT_EQ(caller.Data().find(e2e::kRumourPromptAnsi), std::string::npos) << "the rumour door ran";
  ASSERT_TRUE(bbs.WaitOutput("node 1: Menu Caller from 127.0.0.1 connected")) << bbs.Output();
  // The caller hangs up inside the wall, so the line waited for next stops at "ended" and leaves
  // the exit code open.
  caller.Close();
  EXPECT_TRUE(bbs.WaitOutput("node 1: Menu Caller from 127.0.0.1 ended")) << bbs.Output();
}

// The counterpart of picking 2: with both ends of the list tried, a number off by one would open
// the wrong door or none.
TEST(DoorNodeMenuE2E, TheFirstDoorIsHadByItsNumber) {
  DemoBbs bbs({"--door", "Rumour Mill={root}/bin/rumour", "--door", "The Wall={root}/bin/wall"}, CopyWall);
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "First Door")) << bbs.Errors();
  ASSERT_TRUE(caller.WaitFor(kMenu)) << caller.Data();
  caller.Types("1\r\n");
  EXPECT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data();
}

// With passwords the menu comes after the password: a new caller's, and a
// member's on the next call.
TEST(DoorNodeMenuE2E, TheMenuFollowsThePassword) {
  DemoBbs bbs({"--passwords", "--door", "Rumour Mill={root}/bin/rumour", "--door", "The Wall={root}/bin/wall"}, CopyWall);
  // Both calls log the same "ended" line, so they are told apart by count: 1 after the first pass,
  // 2 after the second.
  int calls = 0;
  // The passes depend on each other: one DemoBbs serves both under the same name, so the first
  // call makes the member whom the second finds. Swapping the two prompts would break the test.
  for (const char* first : {"choose a password: ", "Password: "}) {
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Pass Menu")) << bbs.Errors();
    ASSERT_TRUE(caller.WaitFor(first)) << caller.Data();
    caller.Types("open sesame\r\n");
    // Only a new caller types the password twice. The std::string makes this a comparison of text;
    // two const char pointers would be compared by address.
    if (std::string(first) != "Password: ") {
      ASSERT_TRUE(caller.WaitFor("once more: ")) << caller.Data();
      caller.Types("open sesame\r\n");
    }
    ASSERT_TRUE(caller.WaitFor(kMenu)) << first << caller.Data();
    caller.Types("2\r\n");
    ASSERT_TRUE(caller.WaitFor("Write on the wall")) << first << caller.Data();
    caller.Close();
    // Waiting here also keeps the next call from starting before this one is over.
    ASSERT_TRUE(bbs.WaitOutputCount("Pass Menu from 127.0.0.1 ended", ++calls)) << bbs.Output();
  }
}

TEST(DoorNodeMenuE2E, OneNamedDoorMeansNoMenu) {
  DemoBbs bbs({"--door", "Rumour Mill={root}/bin/rumour"});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Only Door")) << bbs.Errors();
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data();
  // The rumour prompt has already come, and a menu would have stood before it, so its absence from
  // the data now means something.
  EXPECT_EQ(caller.Data().find("Doors:"), std::string::npos) << caller.Data();
}

TEST(DoorNodeMenuE2E, CheckListsTheDoorsAndBadOnesAreErrors) {
  const std::string dir = e2e::FreshDir("node-menu-check");
  const std::string rumour = e2e::BinDir() + "/rumour", wall = e2e::BinDir() + "/wall";
  const e2e::ProgramRun run = e2e::RunTool(
      "door-node", {"--door", "Rumour Mill=" + rumour, "--door", "The Wall=" + wall, "--check", "--tree", dir + "/t"}, dir);
  EXPECT_EQ(run.code, 0) << run.err;
  // One block with its line breaks, so the count, the numbering, the order and the paths are
  // checked together. The config file below must give exactly the same block.
  const std::string listed = "telnet callers choose a door from a menu of 2:\n  door 1: Rumour Mill = " + rumour +
                             "\n  door 2: The Wall = " + wall + "\n";
  EXPECT_NE(run.out.find(listed), std::string::npos) << run.out;
  // A config file names them the same way, one line each.
  std::ofstream(dir + "/door-node.ini") << "[door-node]\ndoor = Rumour Mill=" << rumour << "\ndoor = The Wall=" << wall
                                        << "\n";
  const e2e::ProgramRun config =
      e2e::RunTool("door-node", {"--config", dir + "/door-node.ini", "--check", "--tree", dir + "/t"}, dir);
  EXPECT_EQ(config.code, 0) << config.err;
  EXPECT_NE(config.out.find(listed), std::string::npos) << config.out;
  struct Case {
    const char* label;
    std::string door;
  };
  // Each entry breaks one part of NAME=PATH and leaves the other usable, apart from the empty side
  // itself; the name of 31 characters is refused for its length alone.
  const Case cases[] = {
      {"no path", "Rumour Mill="},
      {"no name", "=" + rumour},
      {"a name too long", std::string(31, 'n') + "=" + rumour},
      {"a control character", "Bad\tName=" + rumour},
  };
  for (const Case& c : cases) {
    const e2e::ProgramRun bad = e2e::RunTool("door-node", {"--door", c.door, "--check", "--tree", dir + "/t"}, dir);
    EXPECT_EQ(bad.code, 2) << c.label << bad.out;
    // All four faults share this message, so the label is what tells which case failed.
    EXPECT_NE(bad.err.find("is not NAME=PATH"), std::string::npos) << c.label << bad.err;
  }
  fs::remove_all(dir);
}

}  // namespace
