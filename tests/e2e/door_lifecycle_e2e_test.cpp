// A whole call on the built programs: ra-files makes a BBS tree, the rumour
// door runs in the caller's node directory with the caller's line on a
// socket, and the test plays the caller. Afterwards the BBS's files are as
// the BBS expects them: EXITINFO.BBS written back, USERDOES.n gone, the
// exit code 0 or the fatal error's number.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "ra-files/bbstree.h"
#include "services/prompt_file_format.h"
#include "support/bbs_fixture.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Runs a shell command line of the test's own making; its standard output.
std::string Output(const std::string& command) {
  std::string out;
  FILE* f = popen(command.c_str(), "r");
  if (!f) return out;
  char buf[4096];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

class DoorLifecycleE2E : public ::testing::Test {
 protected:
  DoorLifecycleE2E() : root_(e2e::FreshDir("lifecycle")) {
    // The door's own copy, so its RUMOUR.DAT is this test's.
    fs::create_directories(DoorDir());
    fs::copy_file(e2e::BinDir() + "/rumour", DoorDir() + "rumour");
  }
  ~DoorLifecycleE2E() override {
    door_.reset();
    fs::remove_all(root_);
  }
  std::string DoorDir() const { return (root_ / "doors" / "rumour").string() + "/"; }
  std::string Bbs() const { return (root_ / "bbs").string(); }

  // ra-files make <root>/bbs with the options given.
  void MakeTree(std::vector<std::string> options) {
    std::vector<std::string> argv = {e2e::BinDir() + "/ra-files", "make", Bbs()};
    argv.insert(argv.end(), options.begin(), options.end());
    ASSERT_EQ(e2e::RunProgram(argv), 0);
  }

  // Bytes of the caller's record no field of the door names get a pattern,
  // so the write-back is seen to carry them through.
  void MarkUnusedBytes(const std::string& exitInfoFile) {
    std::string bytes = e2e::ReadFile(exitInfoFile);
    ASSERT_EQ(bytes.size(), exitinfo::kSize);
    std::vector<bool> used(exitinfo::kSize, false);
    for (const records::FieldInfo& f : exitinfo::kFields)
      for (std::size_t i = f.offset; i < f.offset + f.Width(); ++i) used[i] = true;
    for (std::size_t i = 0; i < bytes.size(); ++i)
      if (!used[i]) bytes[i] = static_cast<char>(0x80 | (i % 101));
    bbstest::WriteFile(exitInfoFile, bytes);
  }

  // Starts the door in the node directory with the line as fd 3.
  void StartDoor(const std::string& nodeDir, e2e::SocketLine line, const std::string& com,
                 std::vector<std::pair<std::string, std::string>> env) {
    env.push_back({"DOOR_COM1", com});
    env.push_back({"DOOR_LOCAL", "none"});
    errPath_ = (root_ / "door.stderr").string();
    e2e::DoorOptions o;
    o.program = DoorDir() + "rumour";
    o.cwd = nodeDir;
    o.env = env;
    o.callerFd = line.door;
    o.stderrFile = errPath_;
    door_ = std::make_unique<e2e::DoorProcess>(o);
    close(line.door);
    caller_ = std::make_unique<e2e::ByteReader>(line.caller);
  }

  // Waits for the door to end, reading what it still sends (a caller who
  // stops reading would hold it up on a full line); its exit code, or -1.
  int WaitExit(int ms = 30000) { return e2e::WaitExitReading(*door_, *caller_, ms); }
  // What the door wrote to standard error, and the end of what the caller saw.
  std::string DoorStderr() const {
    std::string tail = caller_ ? caller_->Received() : std::string();
    if (tail.size() > 400) tail = tail.substr(tail.size() - 400);
    return e2e::ReadFile(errPath_) + "\n[caller saw, last bytes] " + tail;
  }

  // The caller's part: the title, a rumour and Enter, Enter at the selector.
  void PlayTheCaller(const std::string& rumour, const std::string& enter, const std::string& userDoes) {
    ASSERT_TRUE(caller_->WaitFor("Qel!Rumour")) << "no title; door said: " << DoorStderr();
    if (!userDoes.empty()) {
      EXPECT_TRUE(fs::exists(userDoes)) << userDoes << " missing during the call";
    }
    caller_->Send(rumour + enter);
    ASSERT_TRUE(caller_->WaitFor("Save Rumour")) << "no selector; door said: " << DoorStderr();
    caller_->Send(enter);
  }

  // EXITINFO.BBS after the call: the time of creation is HH:MM and every
  // other byte is as the BBS wrote it.
  static void ExpectWrittenBack(const std::string& before, const std::string& after) {
    EXPECT_EQ(e2e::WrittenBackProblem(before, after), "");
  }

  fs::path root_;
  std::unique_ptr<e2e::DoorProcess> door_;
  std::unique_ptr<e2e::ByteReader> caller_;
  std::string errPath_;
};

TEST_F(DoorLifecycleE2E, CallOnASocketPair) {
  MakeTree({"--multi-node", "--baud", "38400", "--name", "Joe Caller"});
  const std::string node = Bbs() + "/node1/";
  const std::string exitInfo = node + "EXITINFO.BBS";
  MarkUnusedBytes(exitInfo);
  const std::string before = e2e::ReadFile(exitInfo);
  StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", Bbs() + "/ra"}});
  PlayTheCaller("An end-to-end rumour", "\r", Bbs() + "/ra/UserDoes.1");
  EXPECT_EQ(WaitExit(), 0) << DoorStderr();
  ExpectWrittenBack(before, e2e::ReadFile(exitInfo));
  EXPECT_FALSE(fs::exists(Bbs() + "/ra/UserDoes.1"));
  const std::string rumours = e2e::ReadFile(DoorDir() + "RUMOUR.DAT");
  EXPECT_EQ(rumours, std::string(20, ' ') + "An end-to-end rumour\r\n");
}

TEST_F(DoorLifecycleE2E, CallOverTelnetOnTcp) {
  MakeTree({"--multi-node", "--baud", "38400", "--avatar"});
  const std::string node = Bbs() + "/node1/";
  const std::string exitInfo = node + "EXITINFO.BBS";
  const std::string before = e2e::ReadFile(exitInfo);
  StartDoor(node, e2e::MakeTcpLine(), "fd:3,telnet", {{"RA", Bbs() + "/ra"}});
  // A telnet client sends CR NUL for Enter.
  PlayTheCaller("Over telnet", std::string("\r\0", 2), Bbs() + "/ra/UserDoes.1");
  EXPECT_EQ(WaitExit(), 0) << DoorStderr();
  ExpectWrittenBack(before, e2e::ReadFile(exitInfo));
  EXPECT_NE(e2e::ReadFile(DoorDir() + "RUMOUR.DAT").find("Over telnet\r\n"), std::string::npos);
}

// The save cannot open the store's lock file (a directory in its place): a
// fatal I/O error. The door ends with the error's number, still writes
// EXITINFO.BBS back, logs the error, and RUMOUR.DAT is as it was.
TEST_F(DoorLifecycleE2E, FatalWriteErrorOnTheRumourStore) {
  MakeTree({"--multi-node", "--baud", "2400"});
  const std::string node = Bbs() + "/node1/";
  const std::string exitInfo = node + "EXITINFO.BBS";
  const std::string before = e2e::ReadFile(exitInfo);
  bbstest::WriteFile(DoorDir() + "RUMOUR.DAT", "                   An older rumour\r\n");
  fs::create_directories(DoorDir() + "RUMOUR.LCK");
  const std::string trace = Bbs() + "/door-trace.txt";
  StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", Bbs() + "/ra"}, {"DOOR_TRACE", trace}});
  PlayTheCaller("Never stored", "\r", "");
  const int code = WaitExit();
  // Why, for the sysop: the failed call, its path and the system's words,
  // on standard error and in the trace (never in the log or to the caller).
  const std::string why = "RUMOUR.LCK: " + std::string(std::strerror(EISDIR)) + " (errno 21)";
  EXPECT_NE(DoorStderr().find("open "), std::string::npos) << DoorStderr();
  EXPECT_NE(DoorStderr().find(why), std::string::npos) << DoorStderr();
  EXPECT_NE(e2e::ReadFile(trace).find("rumour_store.cpp:"), std::string::npos) << e2e::ReadFile(trace);
  EXPECT_NE(e2e::ReadFile(trace).find(why), std::string::npos) << e2e::ReadFile(trace);
  const std::string log = e2e::ReadFile(Bbs() + "/ra/RA.LOG");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, std::regex("Runtime error ([0-9]+) at [0-9A-F]{4}:[0-9A-F]{4} within door, back to the BBS\\.")))
      << "log: " << log << "\ndoor said: " << DoorStderr();
  EXPECT_NE(code, 0);
  EXPECT_EQ(code, std::stoi(m[1].str()));
  ExpectWrittenBack(before, e2e::ReadFile(exitInfo));
  EXPECT_EQ(e2e::ReadFile(DoorDir() + "RUMOUR.DAT"), "                   An older rumour\r\n");
  EXPECT_FALSE(fs::exists(Bbs() + "/ra/UserDoes.1"));
  EXPECT_EQ(log.find("errno"), std::string::npos) << log;
}

// File names in lower case on disk and DOS paths in CONFIG.RA, the tree
// being drive C.
TEST_F(DoorLifecycleE2E, LowerCaseNamesAndDosPaths) {
  MakeTree({"--multi-node", "--baud", "9600", "--lowercase", "--dos-paths"});
  const std::string node = Bbs() + "/node1/";
  const std::string exitInfo = node + "exitinfo.bbs";
  ASSERT_TRUE(fs::exists(exitInfo));
  ASSERT_TRUE(fs::exists(Bbs() + "/ra/config.ra"));
  ASSERT_TRUE(fs::exists(node + "dorinfo1.def"));
  const std::string before = e2e::ReadFile(exitInfo);
  StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", "C:\\RA"}, {"DOOR_DRIVE_C", Bbs()}});
  PlayTheCaller("Lower case", "\r", "");
  EXPECT_EQ(WaitExit(), 0) << DoorStderr();
  ExpectWrittenBack(before, e2e::ReadFile(exitInfo));
  EXPECT_FALSE(fs::exists(node + "EXITINFO.BBS"));  // the BBS's own file, not a new one
  EXPECT_NE(e2e::ReadFile(DoorDir() + "RUMOUR.DAT").find("Lower case\r\n"), std::string::npos);
}

// SIGTERM or SIGHUP in the middle of the call ends the door as a lost
// carrier does: exit code 0, the caller's record written back.
TEST_F(DoorLifecycleE2E, TerminationSignalsEndTheCallCleanly) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(sig));
    fs::remove_all(Bbs());
    MakeTree({"--multi-node", "--baud", "38400"});
    const std::string node = Bbs() + "/node1/";
    const std::string before = e2e::ReadFile(node + "EXITINFO.BBS");
    StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", Bbs() + "/ra"}});
    ASSERT_TRUE(caller_->WaitFor("Qel!Rumour")) << DoorStderr();
    door_->Signal(sig);
    EXPECT_EQ(WaitExit(), 0) << DoorStderr();
    ExpectWrittenBack(before, e2e::ReadFile(node + "EXITINFO.BBS"));
    EXPECT_FALSE(fs::exists(Bbs() + "/ra/UserDoes.1"));
    caller_.reset();
  }
}

// No BBS: the door says so where the BBS's log sees it and ends with 0.
TEST_F(DoorLifecycleE2E, NoBbsFoundEndsWithZero) {
  MakeTree({"--multi-node"});
  const std::string node = Bbs() + "/node1/";
  const std::string before = e2e::ReadFile(node + "EXITINFO.BBS");
  StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", ""}});
  EXPECT_EQ(WaitExit(), 0);
  EXPECT_NE(DoorStderr().find("No BBS system detected, halting !"), std::string::npos) << DoorStderr();
  EXPECT_EQ(e2e::ReadFile(node + "EXITINFO.BBS"), before);
}

// The tool itself: a tree with several nodes, its records printed, and a
// prompt file built from a list.
TEST_F(DoorLifecycleE2E, RaFilesMakesDumpsAndBuildsPrompts) {
  const std::string tool = e2e::BinDir() + "/ra-files";
  MakeTree({"--nodes", "3", "--node", "2", "--baud", "19200", "--name", "Ann Other", "--minutes", "25",
            "--status-page", "10", "--com", "2"});
  const std::string node2 = Bbs() + "/node2/";
  std::string dump = Output(tool + " dump '" + node2 + "EXITINFO.BBS'");
  EXPECT_NE(dump.find("baud @0 = 19200\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("userName @241 = \"Ann Other\"\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("timeLimit @1293 = 25\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("statusLine @2263 = 10\n"), std::string::npos) << dump;
  EXPECT_NE(e2e::ReadFile(node2 + "DORINFO1.DEF").find("\r\nCOM2\r\n"), std::string::npos);
  dump = Output(tool + " dump '" + Bbs() + "/ra/USERON.BBS'");
  EXPECT_NE(dump.find("[record 1]\nname @0 = \"Ann Other\"\nhandle @36 = \"Joe\"\nline @72 = 2\n"),
            std::string::npos) << dump;
  EXPECT_NE(dump.find("[record 2]"), std::string::npos);
  dump = Output(tool + " dump '" + Bbs() + "/ra/CONFIG.RA'");
  EXPECT_NE(dump.find("versionId @0 = 512\n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("multiNode @1538 = true\n"), std::string::npos) << dump;

  const std::string list = (root_ / "prompts.txt").string();
  bbstest::WriteFile(list, "# test prompts\n3 14 Third\n1 0 First \\xFF\n");
  const std::string ral = (root_ / "TEST.RAL").string();
  ASSERT_EQ(e2e::RunProgram({tool, "prompts", list, ral}), 0);
  const std::string bytes = e2e::ReadFile(ral);
  const std::vector<uint8_t> image(bytes.begin(), bytes.end());
  std::vector<promptfile::PromptEntry> entries;
  std::string error;
  ASSERT_TRUE(promptfile::ParsePromptFile(image, &entries, &error)) << error;
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].text, "First \xFF");
  EXPECT_EQ(entries[2].colour, 14);
  EXPECT_EQ(entries[2].text, "Third");

  bbstest::WriteFile(list, "not a prompt\n");
  EXPECT_NE(e2e::RunProgram({tool, "prompts", list, ral}), 0);
  EXPECT_NE(e2e::RunProgram({tool, "dump", list}), 0);
  EXPECT_NE(e2e::RunProgram({tool, "make", Bbs(), "--baud", "x"}), 0);
}

}  // namespace

namespace {

// No LANGUAGE.RA and no prompt file anywhere: the door says so on its way
// through the fall-backs (locally only: the caller's line is not open yet,
// so a headless door puts the lines on standard error), logs the warning,
// and runs the call on its built-in English prompts.
TEST_F(DoorLifecycleE2E, MissingLanguageFilesFallBackAndAreLogged) {
  MakeTree({"--multi-node", "--baud", "38400"});
  fs::remove(Bbs() + "/ra/LANGUAGE.RA");
  fs::remove(Bbs() + "/ra/ENGLISH.RAL");
  const std::string node = Bbs() + "/node1/";
  StartDoor(node, e2e::MakeSocketPair(), "fd:3", {{"RA", Bbs() + "/ra"}});
  PlayTheCaller("Still a rumour", "\r", "");
  EXPECT_EQ(WaitExit(), 0) << DoorStderr();
  const std::string err = e2e::ReadFile(errPath_);
  EXPECT_NE(err.find("Unable to use requested .RAL file. Trying language 1."), std::string::npos) << err;
  EXPECT_NE(err.find("Unable to use language 1. Trying ENGLISH.RAL"), std::string::npos) << err;
  EXPECT_NE(err.find("WARNING: Unable to open any .RAL file. Some text may be suppressed!"), std::string::npos) << err;
  // None of it reached the caller.
  EXPECT_EQ(caller_->Received().find("Unable to use"), std::string::npos);
  const std::string log = e2e::ReadFile(Bbs() + "/ra/RA.LOG");
  EXPECT_NE(log.find("WARNING: Unable to open any .RAL file. Some text may be suppressed!"), std::string::npos) << log;
  EXPECT_NE(e2e::ReadFile(DoorDir() + "RUMOUR.DAT").find("Still a rumour\r\n"), std::string::npos);
}

}  // namespace
