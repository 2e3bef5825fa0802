// A whole call of the rumour door on a node that has a message waiting from
// another node, the message holding codes that clear the screen: the call
// runs its normal way, the message is shown once, its file is gone, and the
// caller's record goes back to the BBS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/rumour_door.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

class NodeMessageCall : public bbstest::BbsTest {
 protected:
  NodeMessageCall() {
    bbstree::TreeOptions o;
    o.baud = 38400;
    o.multiNode = true;
    MakeTree(o);
    host_.ConnectCaller(0);  // COM1
    // The BBS's time of creation, so a write-back shows.
    ExitInfoImage image = bbstree::MakeExitInfo(o);
    image.Set(exitinfo::timeOfCreation, PString("--:--"));
    bbstree::WriteImage(tree_.exitInfoFile, image);
    exitInfoBefore_ = bbstest::ReadFile(tree_.exitInfoFile);
  }
  std::string MessagePath() const { return tree_.raDir + "NODE1.RA"; }
  std::string DatPath() const { return (root_ / "doors" / "rumour" / "RUMOUR.DAT").string(); }

  std::string exitInfoBefore_;
};

TEST_F(NodeMessageCall, MessageThatClearsTheScreenIsShownOnceAndTheCallGoesOn) {
  const struct { const char* name; std::string message; } cases[] = {
      {"code S", "From node 2: `S:cleared\r\n"},
      {"code S twice, lower case", "From node 2: `s:`S:cleared\r\n"},
      {"form feed", "From node 2: \x0c" "cleared\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoor();
    host_.ClearSent();
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    bbstest::WriteFile(tree_.exitInfoFile, exitInfoBefore_);
    bbstest::WriteFile(MessagePath(), c.message);
    host_.CallerBytesAt(host_.ElapsedMs() + 2000, "Heard it\r");
    host_.CallerBytesAt(host_.ElapsedMs() + 3000, "\r");
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
    const std::string sent = host_.Sent();
    const std::size_t shown = sent.find("From node 2");
    EXPECT_NE(shown, std::string::npos);
    EXPECT_EQ(shown, sent.rfind("From node 2"));
    EXPECT_NE(sent.find("Another Qel Production"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(MessagePath()));
    EXPECT_EQ(e2e::WrittenBackProblem(exitInfoBefore_, bbstest::ReadFile(tree_.exitInfoFile)), "");
    EXPECT_NE(bbstest::ReadFile(DatPath()).find("Heard it"), std::string::npos);
    std::filesystem::remove(DatPath());
  }
}

}  // namespace
