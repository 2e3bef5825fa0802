// door-node's callers and their nodes: each call has a name of its own (asked
// at connect, or given with --name), so each door finds its own node in
// USERON.BBS; a node's record is freed when its call ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>

#include "core/records/useron_layout.h"
#include "support/demo_bbs.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

using e2e::DemoBbs;
using e2e::TelnetCaller;

// A caller past the name prompt and at the rumour entry.
std::unique_ptr<TelnetCaller> CallerInTheDoor(const DemoBbs& bbs, const std::string& name = "") {
  auto caller = std::make_unique<TelnetCaller>(bbs.Port());
  EXPECT_TRUE(e2e::AnswerNamePrompt(*caller, name)) << caller->Data();
  EXPECT_TRUE(caller->WaitFor("Enter Rumour")) << caller->Data();
  caller->WaitQuiet();
  return caller;
}

// The node ("RA01" -> 1) of each line of the activity log that says text.
std::vector<int> LogNodes(const std::string& log, const std::string& text) {
  std::vector<int> nodes;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    std::size_t ra = line.find(" RA");
    if (line.find(text) != std::string::npos && ra != std::string::npos) nodes.push_back(std::stoi(line.substr(ra + 3, 2)));
  }
  return nodes;
}

bool UserDoes(const DemoBbs& bbs, int node) { return fs::exists(bbs.Tree() + "/ra/UserDoes." + std::to_string(node)); }

// The name in USERON.BBS on a node's line, and that record's line byte.
std::string UserOnName(const DemoBbs& bbs, int node, int* line = nullptr) {
  std::string file = e2e::ReadFile(bbs.Tree() + "/ra/USERON.BBS");
  std::size_t at = useron::kSize * static_cast<std::size_t>(node - 1);
  if (file.size() < at + useron::kSize) return "<no record>";
  if (line) *line = static_cast<uint8_t>(file[at + useron::line.offset]);
  return file.substr(at + useron::name.offset + 1, static_cast<uint8_t>(file[at + useron::name.offset]));
}

// Two callers on, the first leaves, a third comes onto the free node 1 and
// leaves while the second is still on: every log line names the node of
// the call it is about, and no door touches another node's USERDOES file.
TEST(DoorNodeCallsE2E, ThreeCallersComingAndGoingEachKeepTheirNode) {
  DemoBbs bbs;
  auto first = CallerInTheDoor(bbs);
  auto second = CallerInTheDoor(bbs);
  first->Close();
  ASSERT_TRUE(bbs.WaitOutput("node 1: Demo Caller 1 from 127.0.0.1 ended")) << bbs.Output();
  auto third = CallerInTheDoor(bbs);
  ASSERT_TRUE(bbs.WaitOutput("node 1: Demo Caller 3 from 127.0.0.1 connected")) << bbs.Output();
  EXPECT_TRUE(UserDoes(bbs, 1));
  EXPECT_TRUE(UserDoes(bbs, 2));
  third->Close();
  ASSERT_TRUE(bbs.WaitOutput("node 1: Demo Caller 3 from 127.0.0.1 ended")) << bbs.Output();
  EXPECT_FALSE(UserDoes(bbs, 1));
  EXPECT_TRUE(UserDoes(bbs, 2)) << "the door on node 1 deleted node 2's USERDOES file";
  second->Close();
  ASSERT_TRUE(bbs.WaitOutput("node 2: Demo Caller 2 from 127.0.0.1 ended")) << bbs.Output();
  EXPECT_FALSE(UserDoes(bbs, 2));
  EXPECT_EQ(LogNodes(bbs.Log(), "Carrier lost."), (std::vector<int>{1, 1, 2})) << bbs.Log();
  ASSERT_TRUE(bbs.WaitOutputCount("  log: ", 3));
  EXPECT_EQ(LogNodes(bbs.Output(), "Carrier lost."), (std::vector<int>{1, 1, 2})) << bbs.Output();
}

// When a call ends its node's USERON.BBS line is free again (no name, the
// line number kept), so a later caller of that name is not taken for it.
TEST(DoorNodeCallsE2E, UserOnRecordIsClearedWhenTheCallEnds) {
  DemoBbs bbs;
  auto caller = CallerInTheDoor(bbs, "Alice Smith");
  int line = 0;
  EXPECT_EQ(UserOnName(bbs, 1, &line), "Alice Smith");
  EXPECT_EQ(line, 1);
  caller->Close();
  ASSERT_TRUE(bbs.WaitOutput("node 1: Alice Smith from 127.0.0.1 ended")) << bbs.Output();
  EXPECT_EQ(UserOnName(bbs, 1, &line), "");
  EXPECT_EQ(line, 1);
  std::string file = e2e::ReadFile(bbs.Tree() + "/ra/USERON.BBS");
  EXPECT_EQ(file.size(), 4 * useron::kSize);
  EXPECT_EQ(file[useron::status.offset], 0);
}

// What a hostile caller sends at the name prompt: telnet requests and a
// subnegotiation inside the name, control and 8-bit bytes, far too many
// characters; then the NUL of the CR NUL line end a moment after the CR,
// with the rumour typed ahead behind it. The name keeps printable ASCII up
// to the records' 35 characters, and the door gets a clean line: the rumour
// arrives whole (a NUL left for the door would have made its first key
// part of an extended key).
TEST(DoorNodeCallsE2E, HostileNameIsCleanedAndTheDoorGetsACleanLine) {
  DemoBbs bbs;
  TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(caller.WaitFor("]: ")) << caller.Data();
  const std::string iac = "\xff";
  caller.SendsRaw(iac + "\xfb\x18" + "Ev\x1b\x01" + iac + "\xfa\x18\r\n" + iac + iac + iac + "\xf0" + "e\xe9 " +
                  std::string(40, 'z') + "\r");
  usleep(50000);
  caller.SendsRaw(std::string(1, '\0') + "Hello\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour")) << caller.Data();
  const std::string name = "Eve " + std::string(31, 'z');
  EXPECT_TRUE(bbs.WaitOutput("node 1: " + name + " from 127.0.0.1 connected")) << bbs.Output();
  caller.WaitQuiet();
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitClosed(20000));
  EXPECT_EQ(bbs.Rumours(), std::string(27, ' ') + "Hello\r\n");
}

// A name another node's caller has is refused at the prompt and another asked for.
TEST(DoorNodeCallsE2E, NameInUseOnAnotherNodeIsAskedAgain) {
  DemoBbs bbs;
  auto ann = CallerInTheDoor(bbs, "Ann");
  TelnetCaller second(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(second, "Ann"));
  ASSERT_TRUE(second.WaitFor("The name Ann is taken (node 1).\r\nYour name [Demo Caller 2]: ")) << second.Data();
  second.Types("Bea\r\n");
  ASSERT_TRUE(second.WaitFor("Enter Rumour"));
  EXPECT_TRUE(bbs.WaitOutput("node 2: Bea from 127.0.0.1 connected")) << bbs.Output();
  EXPECT_EQ(UserOnName(bbs, 1), "Ann");
  EXPECT_EQ(UserOnName(bbs, 2), "Bea");
}

// A caller who says nothing at the name prompt is hung up on after a
// minute (as the door hangs up on a silent caller), and the node is free
// for the next caller.
TEST(DoorNodeCallsE2E, SilentCallerAtTheNamePromptIsHungUpOnAndTheNodeFreed) {
  DemoBbs bbs({"--nodes", "1"});
  TelnetCaller silent(bbs.Port());
  ASSERT_TRUE(silent.WaitFor("Your name [Demo Caller 1]: "));
  TelnetCaller turnedAway(bbs.Port());
  ASSERT_TRUE(turnedAway.WaitClosed());
  EXPECT_NE(turnedAway.Data().find("All nodes are busy"), std::string::npos);
  ASSERT_TRUE(silent.WaitClosed(75000));
  EXPECT_NE(silent.Data().find("No name given, goodbye."), std::string::npos);
  EXPECT_TRUE(bbs.WaitOutput("node 1: a caller from 127.0.0.1 gave no name in time, hung up")) << bbs.Output();
  TelnetCaller next(bbs.Port());
  EXPECT_TRUE(e2e::AnswerNamePrompt(next));
  EXPECT_TRUE(next.WaitFor("Enter Rumour"));
}

// --name names the callers without a prompt; a second caller while the
// first is on gets the name numbered.
TEST(DoorNodeCallsE2E, NameOnTheCommandLineIsNumberedWhileInUse) {
  DemoBbs bbs({"--name", "Jane Doe"});
  TelnetCaller first(bbs.Port());
  ASSERT_TRUE(first.WaitFor("Enter Rumour"));
  TelnetCaller second(bbs.Port());
  ASSERT_TRUE(second.WaitFor("Enter Rumour"));
  EXPECT_EQ(first.Data().find("Your name"), std::string::npos);
  EXPECT_TRUE(bbs.WaitOutput("node 1: Jane Doe from 127.0.0.1 connected")) << bbs.Output();
  EXPECT_TRUE(bbs.WaitOutput("node 2: Jane Doe 2 from 127.0.0.1 connected")) << bbs.Output();
  EXPECT_EQ(UserOnName(bbs, 1), "Jane Doe");
  EXPECT_EQ(UserOnName(bbs, 2), "Jane Doe 2");
}

}  // namespace
