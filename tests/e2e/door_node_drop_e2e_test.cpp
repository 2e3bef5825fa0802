// door-node standing in for a board that writes DOOR32.SYS or BBSDEV.DRP
// (the connection handed over as the descriptor the file names, BBSDEV.DRP
// found through BBSDEV_DRP), or DOOR.SYS, CHAIN.TXT, DOORFILE.SR,
// CALLINFO.BBS or TRIBBS.SYS (COM1 mapped to the connection): a whole call
// through it, the rumour saved, the drop file as door-node wrote it, no
// password shown, and no Remote Access file of the node written by the door.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/demo_bbs.h"
#include "support/rumour_screens.h"

namespace {

namespace fs = std::filesystem;

TEST(DoorNodeDropE2E, AWholeCallWithEachBoardsDropFile) {
  struct Case {
    const char* drop;
    const char* file;
    const char* firstLine;  // of the drop file: how the connection is named
  } cases[] = {
      {"door32", "DOOR32.SYS", "2\r\n3\r\n"},
      {"doorsys", "DOOR.SYS", "COM1:\r\n"},
      {"bbsdev", "BBSDEV.DRP", "1.0\r\nsocket\r\n3\r\n"},
      {"chain", "CHAIN.TXT", "1\r\nDrop\r\nDrop Caller\r\n"},
      {"doorfile", "DOORFILE.SR", "Drop\r\n1\r\n"},
      {"callinfo", "CALLINFO.BBS", "Drop Caller\r\n4\r\n"},
      {"tribbs", "TRIBBS.SYS", "1\r\nDrop Caller\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.drop);
    e2e::DemoBbs bbs({"--drop", c.drop, "--name", "Drop Caller"});
    ASSERT_TRUE(bbs.WaitOutput("listening on")) << bbs.Errors();
    const std::string node = bbs.Tree() + "/node1/";
    const std::string exitInfoBefore = e2e::ReadFile(node + "EXITINFO.BBS");
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << bbs.Output() << bbs.Errors();
    caller.Types(std::string("Via ") + c.file + "\r");
    ASSERT_TRUE(caller.WaitFor("Save Rumour"));
    ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
    caller.Types("\r");
    ASSERT_TRUE(caller.WaitClosed(20000));
    ASSERT_TRUE(bbs.WaitOutput("node 1: Drop Caller from 127.0.0.1 ended, exit code 0")) << bbs.Output();
    EXPECT_NE(bbs.Rumours().find(std::string("Via ") + c.file + "\r\n"), std::string::npos) << bbs.Rumours();
    const std::string drop = e2e::ReadFile(node + c.file);
    EXPECT_EQ(drop.rfind(c.firstLine, 0), 0u) << drop;
    EXPECT_NE(drop.find("Drop Caller\r\n"), std::string::npos) << drop;
    // The password CALLINFO.BBS and TRIBBS.SYS carry reaches neither the caller nor the log.
    EXPECT_EQ(caller.Data().find("Sw0rdfish"), std::string::npos);
    EXPECT_EQ(bbs.Output().find("Sw0rdfish"), std::string::npos) << bbs.Output();
    // The node's Remote Access record is the one of the tree door-node made, untouched.
    EXPECT_EQ(e2e::ReadFile(node + "EXITINFO.BBS"), exitInfoBefore);
  }
}

// door-node's --check names each board's drop file.
TEST(DoorNodeDropE2E, CheckNamesEachBoardsDropFile) {
  const std::string dir = e2e::FreshDir("drop-check");
  const struct {
    const char* drop;
    const char* says;
  } cases[] = {
      {"ra", "drop files ra (EXITINFO.BBS, DORINFO1.DEF)\n"}, {"door32", "drop files door32 (DOOR32.SYS)\n"},
      {"doorsys", "drop files doorsys (DOOR.SYS)\n"},         {"bbsdev", "drop files bbsdev (BBSDEV.DRP)\n"},
      {"chain", "drop files chain (CHAIN.TXT)\n"},            {"doorfile", "drop files doorfile (DOORFILE.SR)\n"},
      {"callinfo", "drop files callinfo (CALLINFO.BBS)\n"},   {"tribbs", "drop files tribbs (TRIBBS.SYS)\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drop);
    const e2e::ProgramRun run = e2e::RunTool("door-node", {"--drop", c.drop, "--check", "--tree", dir + "/t"}, dir);
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
  }
  fs::remove_all(dir);
}

TEST(DoorNodeDropE2E, AnUnknownDropFileKindIsRefused) {
  EXPECT_EQ(e2e::RunProgram({e2e::BinDir() + "/door-node", "--drop", "chain.txt"}), 2);
}

}  // namespace
