// Who is on the other nodes and messages to them (qova/node.h): read from
// the BBS's files, and a message shown on the node it was left for.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/node.h"
#include "qova/test.h"

namespace {

using qova::test::CallerScreen;
using qova::test::TestBbs;

// Each test runs a small door inside a TestBbs host and compares the node list or the message file
// with what the host was given. Callers and keys are set up before Run, the lambda given to Run is
// the door and calls StartDoor first, and results come out through captured variables. Run must
// return 0 before they are judged. The last test carries the message file of one host over to a
// second.
TEST(WhoIsOn, EveryCallerOnLineWithWhatTheyDo) {
  TestBbs bbs({.callerName = "Ann Other", .nodes = 4, .node = 1});
  // Node 3 stays empty, so the list must skip it: three entries for four nodes, in node order.
  bbs.OtherCallerOn(2, "Bob Other", "Writing on the wall");
  bbs.OtherCallerOn(4, "Cy Third");
  std::vector<qova::NodeCaller> on;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    on = qova::WhoIsOn();
  }), 0);
  // Fatal on a mismatch, since the lines below index up to on[2].
  ASSERT_EQ(on.size(), 3u);
  EXPECT_EQ(on[0].node, 1);
  EXPECT_EQ(on[0].name, "Ann Other");
  EXPECT_FALSE(on[0].doing.empty());  // the door's own activity line
  EXPECT_EQ(on[1].node, 2);
  EXPECT_EQ(on[1].name, "Bob Other");
  EXPECT_EQ(on[1].location, "Elsewhere");
  EXPECT_EQ(on[1].doing, "Writing on the wall");
  EXPECT_EQ(on[2].node, 4);
  EXPECT_EQ(on[2].name, "Cy Third");
}

TEST(SendNodeMessage, AppendsTheMessageWholeInTheFormTheDoorReads) {
  TestBbs bbs({.callerName = "Ann Other", .nodes = 4, .node = 1});
  std::vector<bool> sent;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    // The bare line feed must become CR LF. The ESC byte must go, so that "[2J" arrives as plain
    // text and cannot clear the other caller's screen.
    sent.push_back(qova::SendNodeMessage(2, "Hi Bob\nmeet me on the \x1b[2Jwall"));
    sent.push_back(qova::SendNodeMessage(2, "second"));
    // Refused are the sender's own node and numbers outside the BBS's nodes, here 0 and 256.
    sent.push_back(qova::SendNodeMessage(1, "to myself"));
    sent.push_back(qova::SendNodeMessage(0, "nowhere"));
    sent.push_back(qova::SendNodeMessage(256, "nowhere"));
  }), 0);
  EXPECT_EQ(sent, (std::vector<bool>{true, true, false, false, false}));
  // The second message follows the first without replacing it, each with its own header and "Press
  // Enter" ending.
  EXPECT_EQ(bbs.NodeMessageFile(2),
            "\r\nMessage from Ann Other (node 1):\r\nHi Bob\r\nmeet me on the [2Jwall\r\nPress Enter\x01\r\n"
            "\r\nMessage from Ann Other (node 1):\r\nsecond\r\nPress Enter\x01\r\n");
  EXPECT_EQ(bbs.NodeMessageFile(1), "");
}

TEST(SendNodeMessage, AtMostTenLinesOf78) {
  TestBbs bbs({.nodes = 2, .node = 1});
  std::string text;
  // Every line has its own letter: 'j' fills the tenth, 'k' the eleventh.
  for (int i = 0; i < 12; ++i) text += std::string(90, static_cast<char>('a' + i)) + "\n";
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    EXPECT_TRUE(qova::SendNodeMessage(2, text));
  }), 0);
  const std::string file = bbs.NodeMessageFile(2);
  EXPECT_NE(file.find(std::string(78, 'a') + "\r\n"), std::string::npos);
  EXPECT_EQ(file.find(std::string(79, 'a')), std::string::npos);
  // Shows that long lines are cut, not wrapped: wrapped, each would take two of the ten lines and
  // 'j' would never be reached.
  EXPECT_NE(file.find(std::string(78, 'j') + "\r\n"), std::string::npos);
  EXPECT_EQ(file.find('k'), std::string::npos);
}

// Left on node 1, shown on node 2 at its door's next clear screen.
TEST(SendNodeMessage, ArrivesOnTheOtherNode) {
  std::string message;
  {
    TestBbs node1({.callerName = "Ann Other", .nodes = 2, .node = 1});
    ASSERT_EQ(node1.Run([] {
      qova::StartDoor();
      qova::SendNodeMessage(2, "Hi Bob");
    }), 0);
    message = node1.NodeMessageFile(2);
  }
  TestBbs node2({.callerName = "Bob Other", .nodes = 2, .node = 2});
  // Binary keeps the CR LF pairs as they are. The temporary stream closes at the end of this
  // statement, so the file is complete before the door runs.
  std::ofstream(node2.BbsDirectory() + "NODE2.RA", std::ios::binary) << message;
  node2.CallerTypesAt(1000, "\r");  // Enter at "Press Enter"
  ASSERT_EQ(node2.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::Write("the door's own screen");
  }), 0);
  // Half a second before the Enter, so the message still stands; the final screen below is the one
  // after it.
  const CallerScreen shown = node2.ScreenAt(500);
  EXPECT_TRUE(shown.Shows("Message from Ann Other (node 1):")) << shown.Text();
  EXPECT_TRUE(shown.Shows("Hi Bob"));
  EXPECT_TRUE(shown.Shows("Press Enter"));
  EXPECT_TRUE(node2.Screen().Shows("the door's own screen"));
  EXPECT_FALSE(node2.Screen().Shows("Hi Bob"));
  EXPECT_EQ(node2.NodeMessageFile(2), "");
}

}  // namespace
