// A message from another node waiting in NODE1.RA, holding the printable
// clear-screen code any caller can type into a message, on the built door
// with the caller on a socket: the call runs its normal way to exit code 0,
// the message reaches the caller once, EXITINFO.BBS is written back and
// NODE1.RA is gone, so the node's next call is an ordinary one too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/e2e_door.h"
#include "support/rumour_screens.h"

namespace {

namespace fs = std::filesystem;

// One call that saves a rumour; "" when it ran its normal way.
std::string CallSavingARumour(e2e::DoorBbs& bbs, const std::string& rumour, std::string* callerSaw) {
  const std::string before = bbs.FreshNodeFiles(1);
  e2e::DoorCall call(bbs, 1);
  e2e::ByteReader& caller = call.Caller();
  const auto stopped = [&](const char* where) {
    *callerSaw = caller.Received();
    return where + ("\n" + call.Diagnostics());
  };
  if (!caller.WaitFor(e2e::kRumourPromptAnsi)) return stopped("no entry box");
  caller.Send(rumour + "\r");
  if (!caller.WaitFor("Save Rumour") || !caller.WaitFor(e2e::kRumourSelector)) return stopped("no selector");
  caller.Send("\r");
  const int code = call.WaitExit(15000);
  *callerSaw = caller.Received();
  std::string problems;
  if (code != 0) problems += "exit code " + std::to_string(code) + "\n";
  const std::string written = e2e::WrittenBackProblem(before, bbs.ExitInfo(1));
  if (!written.empty()) problems += "EXITINFO.BBS: " + written + "\n";
  if (bbs.Rumours().find(rumour) == std::string::npos) problems += "the rumour was not saved\n";
  if (!problems.empty()) problems += call.Diagnostics();
  return problems;
}

TEST(NodeMessageE2E, MessageWithAClearScreenCodeIsShownOnceAndGone) {
  e2e::DoorBbs bbs("nodemsg");
  const std::string message = bbs.Ra() + "NODE1.RA";
  std::ofstream(message, std::ios::binary) << "Joe from node 2 says: `S:gotcha\r\n";
  std::string saw;
  EXPECT_EQ(CallSavingARumour(bbs, "First call", &saw), "");
  const std::size_t shown = saw.find("Joe from node 2 says: ");
  EXPECT_NE(shown, std::string::npos);
  EXPECT_EQ(shown, saw.rfind("Joe from node 2 says: "));
  EXPECT_NE(saw.find("gotcha"), std::string::npos);
  EXPECT_FALSE(fs::exists(message));

  // The node's next call: nothing left to show, an ordinary call.
  EXPECT_EQ(CallSavingARumour(bbs, "Second call", &saw), "");
  EXPECT_EQ(saw.find("Joe from node 2"), std::string::npos);
}

}  // namespace
