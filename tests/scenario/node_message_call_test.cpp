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
#include "support/vterm_screen.h"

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

// A node message is text another caller composed: shown with its colours
// and display codes, but with none of the codes that show a file or a
// prompt, insert the call's data, hang up or run a command, even where
// CONFIG.RA allows command codes. The text after such a code shows as it
// stands; the call goes on as ever.
TEST_F(NodeMessageCall, AMessageShowsNoFileDataOrPromptAndRunsNothing) {
  bbstree::TreeOptions o;
  o.baud = 38400;
  o.multiNode = true;
  ConfigImage config = bbstree::MakeConfig(o, tree_.raDir, tree_.logFile);
  config.Set(config::commandCodesAllowed, true);
  bbstree::WriteImage(tree_.configFile, config);
  ExitInfoImage record = bbstree::MakeExitInfo(o);
  record.Set(exitinfo::timeOfCreation, PString("--:--"));
  record.Set(exitinfo::dataPhone, PString("555-0199"));
  record.Set(exitinfo::lastCaller, PString("Last Caller Name"));
  bbstree::WriteImage(tree_.exitInfoFile, record);
  const std::string recordBefore = bbstest::ReadFile(tree_.exitInfoFile);
  const std::string secret = NodeDir(1) + "SECRET";
  bbstest::WriteFile(secret + ".ASC", "the sysop's own text\r\n");

  const struct {
    const char* name;
    std::string codes;      // after "From node 2: "
    std::string shown;      // what the caller's screen shows after it
    std::string forbidden;  // never sent to the caller
  } cases[] = {
      {"^K ! shows no file", "\x0b!" + secret + "|", secret + "|", "the sysop's own text"},
      {"^X runs no command", "\x18/bin/echo ran|", "/bin/echo ran|", ""},
      {"^F inserts none of the caller's data", "[\x06" "D][\x06" "A]", "[][]", "555-0199"},
      {"^K inserts no data or prompt, hangs nobody up", "[\x0b" "B][\x0b]065][\x0bX]", "[][065][]",
       "Last Caller Name"},
      {"colours stay", "`F14:yellow\x0b[1Fblue", "yellowblue", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDoor();
    host_.ClearSent();
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    bbstest::WriteFile(tree_.exitInfoFile, recordBefore);
    bbstest::WriteFile(MessagePath(), "From node 2: " + c.codes + "\r\n");
    host_.CallerBytesAt(host_.ElapsedMs() + 2000, "Heard it\r");
    host_.CallerBytesAt(host_.ElapsedMs() + 3000, "\r");
    EXPECT_EQ(RunDoorProgram(RunRumourDoor), 0);
    const std::string sent = host_.Sent();
    if (!c.forbidden.empty()) EXPECT_EQ(sent.find(c.forbidden), std::string::npos);
    EXPECT_TRUE(host_.Children().empty());
    EXPECT_EQ(host_.DtrLowered(), 0);
    // The caller's screen just before the clear that follows the message.
    const std::size_t shown = sent.find("From node 2: ");
    ASSERT_NE(shown, std::string::npos);
    vtjudge::TerminalScreen caller;
    caller.Feed(sent.substr(0, sent.find("\x1b[2J", shown)));
    int row = 1;
    while (row < 25 && caller.RowText(row).find("From node 2: ") == std::string::npos) ++row;
    const std::string text = caller.RowText(row);
    EXPECT_EQ(text.substr(0, text.find_last_not_of(' ') + 1), "From node 2: " + c.shown);
    if (c.shown == "yellowblue") {
      const int col = static_cast<int>(text.find("yellow")) + 1;
      EXPECT_EQ(caller.Attr(col, row), 0x0E);
      EXPECT_EQ(caller.Attr(col + 6, row), 0x1F);
    }
    // The call went its whole way: the rumour saved, the record written back.
    EXPECT_NE(bbstest::ReadFile(DatPath()).find("Heard it"), std::string::npos);
    EXPECT_EQ(e2e::WrittenBackProblem(recordBefore, bbstest::ReadFile(tree_.exitInfoFile)), "");
    std::filesystem::remove(DatPath());
  }
}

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
