// door-node as a service: its config file (checked line by line, --check
// saying what it would do and doing nothing), SIGHUP reading the settings
// again with a call on that goes on, and SIGTERM ending the calls as a
// lost carrier with their callers' records written back.
#include <signal.h>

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

// Each case writes its text over the same door-node.ini and runs --check on it. The expected code
// also picks the stream to search: standard output for 0, standard error otherwise.
TEST(DoorNodeServiceE2E, ConfigFileCheckedLineByLine) {
  const std::string dir = e2e::FreshDir("node-config");
  struct Case {
    const char* label;
    std::string text;
    int code;
    std::string says;  // on standard output (0) or error
  };
  const Case cases[] = {
      {"settings", "; a comment\n[door-node]\nnodes = 12\nrlogin = 0\nboard = XYZ\nboard = ABC\npasswords = yes\n", 0,
       "listen: rlogin on 127.0.0.1:0 (a port the system picks)\n"},
      {"no option", "[door-node]\nnodes = 2\n\nspeed = 9600\n", 2, "door-node: {file}:4: \"speed\" is not a door-node option"},
      {"bad value", "[door-node]\nnodes = 900\n", 2, "door-node: {file}:2: --nodes: 900 is not a number of nodes 1-250"},
      {"flag not yes or no", "[door-node]\npasswords = maybe\n", 2, "door-node: {file}:2: passwords: \"maybe\" is not yes or no"},
      {"another section", "[door-node]\n[bbs]\nnodes = 2\n", 2, "door-node: {file}:3: the section [bbs] is not door-node's"},
      {"not ini", "[door-node]\nnodes\n", 2, "door-node: {file}:2: not a setting, a [section] or a comment"},
      {"no help from a file", "[door-node]\nhelp = yes\n", 2, "door-node: {file}:2: \"help\" is not a door-node option"},
  };
  for (const Case& c : cases) {
    const std::string file = dir + "/door-node.ini";
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // door-node reads it.
    std::ofstream(file) << c.text;
    const e2e::ProgramRun run =
        e2e::RunTool("door-node", {"--config", file, "--check", "--tree", dir + "/tree"}, dir);
    EXPECT_EQ(run.code, c.code) << c.label << run.err;
    std::string says = c.says;
    // The file's path is known only at run time, so the table holds a mark of 6 characters for it.
    // The "settings" case has no mark and stays as it is.
    if (const std::size_t at = says.find("{file}"); at != std::string::npos) says.replace(at, 6, file);
    EXPECT_NE((c.code == 0 ? run.out : run.err).find(says), std::string::npos) << c.label << "\n" << run.out << run.err;
    EXPECT_FALSE(fs::exists(dir + "/tree")) << c.label << ": --check makes nothing";
  }
  // The command line wins over the file.
  std::ofstream(dir + "/door-node.ini") << "[door-node]\nnodes = 12\n";
  const e2e::ProgramRun run =
      e2e::RunTool("door-node", {"--config", dir + "/door-node.ini", "--nodes", "3", "--check", "--tree", dir + "/t"}, dir);
  // The comma belongs to the search: without it 30 or 300 nodes would match as well.
  EXPECT_NE(run.out.find("nodes: 3,"), std::string::npos) << run.out;
  fs::remove_all(dir);
}

TEST(DoorNodeServiceE2E, SighupReadsTheSettingsAgainAndTheCallGoesOn) {
  // The second argument writes the config file before door-node starts, since --config names it on
  // the command line.
  DemoBbs bbs({"--config", "{root}/door-node.ini"},
              [](DemoBbs& b) { std::ofstream(b.Root() + "/door-node.ini") << "[door-node]\nper-address = 0\n"; });
  const std::string config = bbs.Root() + "/door-node.ini";
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Hup Caller"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data();
  std::ofstream(config) << "[door-node]\nper-address = 1\nnodes = 9\n";
  // The lock file holds door-node's process number. atoi gives 0 for a missing or empty file, and
  // kill with 0 would signal the test's own process group, hence the check that follows.
  const int self = std::atoi(e2e::ReadFile(bbs.Tree() + "/door-node.lock").c_str());
  ASSERT_GT(self, 0);
  ::kill(self, SIGHUP);
  // The second caller must not connect before this line is out, or the old limit could still apply
  // to it.
  ASSERT_TRUE(bbs.WaitOutput("door-node: settings read again; the nodes stay until a restart")) << bbs.Output();
  // The new limit holds for the next caller from this address ...
  e2e::TelnetCaller second(bbs.Port());
  // With per-address now 1, the call still on fills the limit, though it began under the old
  // settings.
  EXPECT_TRUE(second.WaitFor("Too many calls from your address at once")) << second.Data();
  // ... and the call that was on goes on to its end.
  const std::size_t from = caller.Data().size();
  // Typed only after the reload and the refused caller, so the answers searched from here on show
  // the door still running.
  caller.Types("Still here\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour", 15000, from)) << caller.Data().substr(from);
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector, 15000, from));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitFor("Another Qel Production", 20000, from));
  EXPECT_NE(bbs.Rumours().find("Still here"), std::string::npos);
  // A config file gone bad keeps the settings door-node has.
  std::ofstream(config) << "[door-node]\nnodes = lots\n";
  ::kill(self, SIGHUP);
  // Polls standard error for at most 200 times 25 ms, 5 seconds. Running out is no failure here;
  // the check below then fails and prints what was said.
  for (int i = 0; i < 200 && bbs.Errors().find("the settings are kept") == std::string::npos; ++i) usleep(25000);
  EXPECT_NE(bbs.Errors().find("door-node: the settings are kept: " + config + ":2: --nodes"), std::string::npos)
      << bbs.Errors();
}

// The caller is left at the rumour prompt, so a door is running when door-node is told to stop.
TEST(DoorNodeServiceE2E, SigtermEndsTheCallsAsALostCarrierAndKeepsTheirRecords) {
  DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller, "Term Caller"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data();
  // Stop returns once door-node has ended, so the output, log and user file below are read without
  // waiting.
  EXPECT_EQ(bbs.Stop(20000), 0);
  EXPECT_NE(bbs.Output().find("node 1: Term Caller from 127.0.0.1 ended"), std::string::npos) << bbs.Output();
  // The caller never hung up: the door logs this because door-node took the line away.
  EXPECT_NE(bbs.Log().find("Carrier lost."), std::string::npos) << bbs.Log();
  // The tabs tie the match to whole fields: the name, an empty field, then 1.
  EXPECT_NE(e2e::ReadFile(bbs.Tree() + "/users.tsv").find("\tTerm Caller\t\t1\t"), std::string::npos);
  EXPECT_TRUE(caller.WaitClosed());
}

}  // namespace
