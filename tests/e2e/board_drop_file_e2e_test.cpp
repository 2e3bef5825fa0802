// The built door under a board that writes DOOR32.SYS or DOOR.SYS: the
// caller's socket inherited as the comm handle, the drop file named on the
// command line (as a file or its directory) or found in the start
// directory, bad files stopping the door with their reason, --check, and a
// Remote Access tree that still wins when no argument is given. Afterwards
// the board's files are as the board left them.
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/e2e_door.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// DOOR32.SYS for a call on descriptor 3: "Ann Board", security 100, node 2.
std::string Door32(const std::string& commType, const std::string& handle, const std::string& minutes = "45",
                   const std::string& emulation = "1", const std::string& security = "100") {
  return commType + "\r\n" + handle + "\r\n38400\r\nTest Board 1.0\r\n1\r\nAnn Board\r\nAnn\r\n" + security +
         "\r\n" + minutes + "\r\n" + emulation + "\r\n2\r\n";
}

// Every file of a directory and its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file()) files[e.path().string()] = e2e::ReadFile(e.path().string());
  return files;
}

class BoardDropFileE2E : public ::testing::Test {
 protected:
  BoardDropFileE2E() : root_(e2e::FreshDir("board")) {
    fs::create_directories(DoorDir());
    fs::create_directories(BoardDir());
    fs::copy_file(e2e::BinDir() + "/rumour", DoorDir() + "rumour");
  }
  ~BoardDropFileE2E() override {
    door_.reset();
    fs::remove_all(root_);
  }
  std::string DoorDir() const { return root_ + "/door/"; }
  std::string BoardDir() const { return root_ + "/board/node2/"; }
  std::string Log() const { return fs::exists(DoorDir() + "QOVA.LOG") ? e2e::ReadFile(DoorDir() + "QOVA.LOG") : ""; }
  std::string Stderr() const { return e2e::ReadFile(root_ + "/door.stderr"); }
  std::string Stdout() const { return e2e::ReadFile(root_ + "/door.stdout"); }

  // Starts the door in the board's node directory, the line as descriptor 3.
  void Start(std::vector<std::string> args, e2e::SocketLine line,
             std::vector<std::pair<std::string, std::string>> env = {}) {
    env.push_back({"DOOR_LOCAL", "none"});
    e2e::DoorOptions o;
    o.program = program_.empty() ? DoorDir() + "rumour" : program_;
    o.args = std::move(args);
    o.cwd = BoardDir();
    o.env = std::move(env);
    o.callerFd = line.door;
    o.stderrFile = root_ + "/door.stderr";
    o.stdoutFile = root_ + "/door.stdout";
    door_ = std::make_unique<e2e::DoorProcess>(o);
    if (line.door >= 0) close(line.door);
    caller_ = std::make_unique<e2e::ByteReader>(line.caller);
  }
  int WaitExit(int ms = 30000) { return e2e::WaitExitReading(*door_, *caller_, ms); }
  std::string Said() const { return "door said: " + Stderr() + "\n[caller saw] " + caller_->Received(); }
  // The caller types a rumour (a telnet NOP inside it, as a client may send) and saves it.
  void SaveARumour(const std::string& enter) {
    ASSERT_TRUE(caller_->WaitFor("Rumour")) << Said();
    caller_->Send("From the \xFF\xF1" "board" + enter);
    ASSERT_TRUE(caller_->WaitFor("Save Rumour")) << Said();
    caller_->Send(enter);
  }

  std::string root_;
  std::string program_;  // the path the door is started by; "" the copy in DoorDir()
  std::unique_ptr<e2e::DoorProcess> door_;
  std::unique_ptr<e2e::ByteReader> caller_;
};

// Telnet on TCP as the board negotiated it, the emulation from line 10, the
// drop file named three ways.
TEST_F(BoardDropFileE2E, Door32CallOverAnInheritedSocket) {
  struct Case {
    const char* what;
    std::string emulation;
    std::string fileName;   // as it lies in the node directory
    std::string argument;   // "" none, "FILE" the file's path, "DIR" the directory
  } cases[] = {
      {"ANSI, lower-case file given by path", "1", "door32.sys", "FILE"},
      {"AVATAR, the directory given", "2", "DOOR32.SYS", "DIR"},
      {"ASCII, found in the start directory", "0", "DOOR32.SYS", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(BoardDir());
    fs::create_directories(BoardDir());
    fs::remove(DoorDir() + "RUMOUR.DAT");
    bbstest::WriteFile(BoardDir() + c.fileName, Door32("2", "3", "45", c.emulation));
    const auto before = Snapshot(root_ + "/board");
    std::vector<std::string> args;
    if (c.argument == "FILE") args.push_back(BoardDir() + c.fileName);
    if (c.argument == "DIR") args.push_back(BoardDir());
    Start(args, e2e::MakeTcpLine());
    SaveARumour(std::string("\r\0", 2));
    ASSERT_EQ(WaitExit(), 0) << Said();
    EXPECT_EQ(e2e::ReadFile(DoorDir() + "RUMOUR.DAT"), std::string(23, ' ') + "From the board\r\n");
    EXPECT_EQ(Snapshot(root_ + "/board"), before);  // nothing written back, nothing added
    const std::string& seen = caller_->Received();
    // ESC [ only for ANSI, the AVATAR cursor move ^V ^H only for AVATAR.
    const bool ansi = seen.find("\x1b[") != std::string::npos, avatar = seen.find("\x16\x08") != std::string::npos;
    EXPECT_EQ(ansi, c.emulation == "1");
    EXPECT_EQ(avatar, c.emulation == "2");
    EXPECT_NE(seen.find("Another Qel Production"), std::string::npos);
  }
}

// A door directory holding a symbolic link to the installed program: the
// door's data (RUMOUR.DAT, its lock, QOVA.LOG) is the link's directory's,
// and nothing lands beside the program the link points at.
TEST_F(BoardDropFileE2E, DoorStartedThroughALinkKeepsItsDataBesideTheLink) {
  const std::string installed = root_ + "/usr/bin/";
  fs::create_directories(installed);
  fs::rename(DoorDir() + "rumour", installed + "rumour");
  fs::create_symlink(installed + "rumour", DoorDir() + "rumour");
  bbstest::WriteFile(BoardDir() + "DOOR32.SYS", Door32("2", "3"));
  struct Case {
    const char* what;
    std::string program;
  } cases[] = {
      {"the link's full path", DoorDir() + "rumour"},
      {"a path from the node's directory", "../../door/rumour"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    program_ = c.program;
    fs::remove(DoorDir() + "RUMOUR.DAT");
    Start({"--check"}, e2e::MakeSocketPair());
    ASSERT_EQ(WaitExit(), 0) << Said() << Stdout();
    EXPECT_NE(Stdout().find("activity log: " + DoorDir() + "QOVA.LOG\n"), std::string::npos) << Stdout();
    EXPECT_NE(Stdout().find("RUMOUR.DAT: " + DoorDir() + "RUMOUR.DAT, not there yet"), std::string::npos) << Stdout();

    Start({}, e2e::MakeTcpLine());
    SaveARumour(std::string("\r\0", 2));
    ASSERT_EQ(WaitExit(), 0) << Said();
    EXPECT_EQ(e2e::ReadFile(DoorDir() + "RUMOUR.DAT"), std::string(23, ' ') + "From the board\r\n");
    EXPECT_TRUE(fs::exists(DoorDir() + "RUMOUR.LCK"));
    std::vector<std::string> besideProgram;
    for (const auto& e : fs::directory_iterator(installed)) besideProgram.push_back(e.path().filename().string());
    EXPECT_EQ(besideProgram, std::vector<std::string>{"rumour"});
  }
}

// DOOR.SYS names COM1; the board maps it with DOOR_COM1 as for DORINFO1.DEF.
TEST_F(BoardDropFileE2E, DoorSysCallOnAComPortMappedByTheEnvironment) {
  const std::string text =
      bbstest::NumberedLines({{1, "COM1:"}, {2, "38400"}, {10, "Bob Sys"}, {19, "30"}, {20, "GR"}}, 52);
  bbstest::WriteFile(BoardDir() + "DOOR.SYS", text);
  const auto before = Snapshot(root_ + "/board");
  Start({BoardDir() + "DOOR.SYS"}, e2e::MakeSocketPair(), {{"DOOR_COM1", "fd:3"}});
  SaveARumour("\r");
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_NE(e2e::ReadFile(DoorDir() + "RUMOUR.DAT").find("From the \xFF\xF1" "board"), std::string::npos)
      << "no telnet on this line: the bytes are the caller's";
  EXPECT_EQ(Snapshot(root_ + "/board"), before);
}

// Each bad file: the door stops before the caller sees anything, exit 0,
// the reason on standard error and in the activity log, the board's files
// as they were.
TEST_F(BoardDropFileE2E, BadDropFilesStopTheDoorWithTheirReason) {
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  } cases[] = {
      {"a handle that is not open", Door32("2", "9"), "line 2 (comm handle): expected a descriptor open in the door as a socket, found \"9\" (it is not open)"},
      {"telnet with handle 0", Door32("2", "0"), "line 2 (comm handle): expected the descriptor of the caller's socket (3 to 1023), or DOOR_COM1 set, found \"0\""},
      {"telnet with handle -1", Door32("2", "-1"), "line 2 (comm handle): expected the descriptor of the caller's socket (3 to 1023), or DOOR_COM1 set, found \"-1\""},
      {"serial on a socket", Door32("1", "3"), "line 2 (comm handle): expected a descriptor open in the door as a terminal, found \"3\" (it is a socket)"},
      {"a security level in words", Door32("2", "3", "45", "1", "high"), "line 8 (security level): expected a level from 0 to 65535, found \"high\""},
      {"negative time left", Door32("2", "3", "-5"), "line 9 (time left): expected minutes from 0 to 65535, found \"-5\""},
      {"emulation 7", Door32("2", "3", "45", "7"), "line 10 (emulation): expected 0 (ASCII), 1 (ANSI), 2 (AVATAR), 3 (RIP) or 4, found \"7\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(DoorDir() + "QOVA.LOG");
    bbstest::WriteFile(BoardDir() + "DOOR32.SYS", c.text);
    const auto before = Snapshot(root_ + "/board");
    Start({}, e2e::MakeSocketPair());
    ASSERT_EQ(WaitExit(), 0) << Said();
    const std::string where = BoardDir() + "DOOR32.SYS, " + c.message;
    EXPECT_NE(Stderr().find("Bad DOOR32.SYS " + where), std::string::npos) << Stderr();
    EXPECT_NE(Log().find("Bad DOOR32.SYS " + where), std::string::npos) << Log();
    EXPECT_EQ(Snapshot(root_ + "/board"), before);
    EXPECT_FALSE(fs::exists(DoorDir() + "RUMOUR.DAT"));
    caller_->WaitClosed(5000);
    EXPECT_EQ(caller_->Received(), "");
  }
}

// A line named by a small number the board did not pass (it passes 3) is
// "not open", in --check and at the start alike: the door's own descriptors
// (its wake-up pipe, its files) never sit there to be taken for the line.
TEST_F(BoardDropFileE2E, ALineTheBoardDidNotPassIsNotOpen) {
  const std::string doorSys =
      bbstest::NumberedLines({{1, "COM1:"}, {2, "38400"}, {10, "Bob Sys"}, {19, "30"}, {20, "GR"}}, 52);
  struct Case {
    const char* what;
    std::string fileName, text;
    std::vector<std::pair<std::string, std::string>> env;
    std::string reason;  // in the check's stop line and on standard error at the start
  } cases[] = {
      {"DOOR32.SYS handle 4", "DOOR32.SYS", Door32("2", "4"), {},
       "line 2 (comm handle): expected a descriptor open in the door as a socket, found \"4\" (it is not open)"},
      {"DOOR32.SYS handle 5", "DOOR32.SYS", Door32("2", "5"), {},
       "line 2 (comm handle): expected a descriptor open in the door as a socket, found \"5\" (it is not open)"},
      {"DOOR_COM1=fd:4", "DOOR.SYS", doorSys, {{"DOOR_COM1", "fd:4"}},
       "DOOR_COM1=fd:4: descriptor 4 is not open (the BBS did not pass it on)"},
      {"DOOR_COM1=fd:6 over a DOOR32.SYS", "DOOR32.SYS", Door32("2", "3"), {{"DOOR_COM1", "fd:6,telnet"}},
       "DOOR_COM1=fd:6,telnet: descriptor 6 is not open (the BBS did not pass it on)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(BoardDir());
    fs::create_directories(BoardDir());
    bbstest::WriteFile(BoardDir() + c.fileName, c.text);
    Start({"--check", BoardDir() + c.fileName}, e2e::MakeSocketPair(), c.env);
    ASSERT_EQ(WaitExit(), 1) << Said() << Stdout();
    const std::string out = Stdout();
    const std::string last = out.substr(out.rfind('\n', out.size() - 2) + 1);
    EXPECT_EQ(last.rfind("stop: ", 0), 0u) << out;
    EXPECT_NE(last.find(c.reason), std::string::npos) << out;

    Start({BoardDir() + c.fileName}, e2e::MakeSocketPair(), c.env);
    ASSERT_EQ(WaitExit(), 0) << Said();
    EXPECT_NE(Stderr().find(c.reason), std::string::npos) << Stderr() << "\nlog: " << Log();
    caller_->WaitClosed(5000);
    EXPECT_EQ(caller_->Received(), "");
  }
}

// DOOR_COM1 with options only over a DOOR32.SYS call: the descriptor the
// file names, with exactly those options. With telnet the door negotiates
// on the socket (the terminal type, for auto); without it the bytes are
// raw, no telnet command sent, and the door asks the terminal itself where
// its cursor is.
TEST_F(BoardDropFileE2E, OptionsOnlyApplyToTheDescriptorTheDropFileNames) {
  struct Case {
    const char* options;
    bool telnet;
  } cases[] = {{"telnet,auto", true}, {"auto", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    bbstest::WriteFile(BoardDir() + "DOOR32.SYS", Door32("2", "3"));
    Start({BoardDir() + "DOOR32.SYS"}, e2e::MakeTcpLine(), {{"DOOR_COM1", c.options}});
    ASSERT_TRUE(caller_->WaitFor("Rumour", 20000)) << Said();
    const std::string& seen = caller_->Received();
    EXPECT_EQ(seen.find("\xFF\xFD\x18") != std::string::npos, c.telnet) << "IAC DO TERMINAL-TYPE";
    if (!c.telnet) {
      EXPECT_EQ(seen.find('\xFF'), std::string::npos) << "no telnet command on a raw line";
    }
    EXPECT_NE(seen.find("\x1b[6n"), std::string::npos) << "auto asks for the cursor position";
    door_->Signal(SIGTERM);
    EXPECT_NE(WaitExit(), -1) << Said();
    EXPECT_EQ(Stderr().find("DOOR_COM1"), std::string::npos) << Stderr();
  }
  // A DOOR.SYS names a COM port, not a descriptor: options alone reach no line.
  fs::remove(BoardDir() + "DOOR32.SYS");
  bbstest::WriteFile(BoardDir() + "DOOR.SYS",
                     bbstest::NumberedLines({{1, "COM1:"}, {2, "38400"}, {10, "Bob Sys"}, {19, "30"}, {20, "GR"}}, 52));
  Start({BoardDir() + "DOOR.SYS"}, e2e::MakeSocketPair(), {{"DOOR_COM1", "telnet,auto"}});
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_NE(Stderr().find("rumour: DOOR_COM1=telnet,auto: options only, and no DOOR32.SYS names the line's "
                          "descriptor (give fd:N, stdio or a device path first)\n"),
            std::string::npos)
      << Stderr();
}

TEST_F(BoardDropFileE2E, NoDropFileWhereTheArgumentPointsSaysSo) {
  Start({root_ + "/nowhere/DOOR32.SYS"}, e2e::MakeSocketPair());
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_NE(Stderr().find("Error opening " + root_ + "/nowhere/DOOR32.SYS! (READ)"), std::string::npos) << Stderr();
  EXPECT_NE(Stderr().find("rumour: " + root_ + "/nowhere/DOOR32.SYS: cannot be opened"), std::string::npos) << Stderr();
}

// Both kinds of files in the node directory and no argument: the Remote
// Access call, EXITINFO.BBS written back, the DOOR32.SYS (whose handle is
// not even open) untouched.
TEST_F(BoardDropFileE2E, RemoteAccessCallAsBeforeWithADoor32SysBesideIt) {
  const std::string bbs = root_ + "/ra-bbs";
  ASSERT_EQ(e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", bbs, "--multi-node", "--baud", "38400"}), 0);
  const std::string node = bbs + "/node1/";
  bbstest::WriteFile(node + "DOOR32.SYS", Door32("2", "9"));
  const std::string exitInfo = e2e::ReadFile(node + "EXITINFO.BBS");
  e2e::DoorOptions o;
  o.program = DoorDir() + "rumour";
  o.cwd = node;
  o.env = {{"DOOR_LOCAL", "none"}, {"DOOR_COM1", "fd:3"}, {"RA", bbs + "/ra"}};
  e2e::SocketLine line = e2e::MakeSocketPair();
  o.callerFd = line.door;
  o.stderrFile = root_ + "/door.stderr";
  door_ = std::make_unique<e2e::DoorProcess>(o);
  close(line.door);
  caller_ = std::make_unique<e2e::ByteReader>(line.caller);
  SaveARumour("\r");
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_EQ(e2e::WrittenBackProblem(exitInfo, e2e::ReadFile(node + "EXITINFO.BBS")), "");
  EXPECT_EQ(e2e::ReadFile(node + "DOOR32.SYS"), Door32("2", "9"));
  EXPECT_EQ(Log().find("DOOR32"), std::string::npos);
}

// --check reports and touches nothing: no RUMOUR.DAT made, no log line, the
// line not opened (the caller's end sees nothing).
TEST_F(BoardDropFileE2E, CheckSaysWhatTheDoorWouldFind) {
  struct Case {
    const char* what;
    std::string dropFile;  // "" none
    int code;
    std::vector<std::string> lines;  // expected among the output; the last is the last line
    std::vector<std::pair<std::string, std::string>> env = {};
  } cases[] = {
      {"a good DOOR32.SYS", Door32("2", "3"), 0,
       {"BBS: Test Board 1.0", "drop file: DOOR32.SYS " + BoardDir() + "DOOR32.SYS, read only (nothing is written back)",
        "caller: Ann Board, security 100, 45 minutes left, ANSI, node 2",
        "line: COM1: the socket on descriptor 3, telnet", "language: no LANGUAGE.RA: the built-in English prompts",
        "activity log: " + DoorDir() + "QOVA.LOG",
        "RUMOUR.DAT: " + DoorDir() + "RUMOUR.DAT, not there yet (made at the first call)",
        "ready: the door would run for this caller"}},
      {"no BBS", "", 1, {"stop: no CONFIG.RA here or in $RA, and no DOOR32.SYS, DOOR.SYS, BBSDEV.DRP, CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS or TRIBBS.SYS in " + root_ + "/board/node2"}},
      {"DOOR_COM1 wins, and names a descriptor not passed on", Door32("2", "3"), 1,
       {"stop: the caller's line cannot be reached (COM1: DOOR_COM1=fd:8: descriptor 8 is not open (the BBS did not pass it on))"},
       {{"DOOR_COM1", "fd:8"}}},
      {"a bad DOOR32.SYS", Door32("2", "3", "-5"), 1,
       {"stop: Bad DOOR32.SYS " + BoardDir() + "DOOR32.SYS, line 9 (time left): expected minutes from 0 to 65535, found \"-5\""}},
      // DOOR_COM1 with options only: they are the options of the descriptor DOOR32.SYS names.
      {"options only: telnet, auto", Door32("2", "3"), 0,
       {"line: COM1: the socket on descriptor 3, telnet, auto", "ready: the door would run for this caller"},
       {{"DOOR_COM1", "telnet,auto"}}},
      {"options only, without telnet: raw", Door32("2", "3"), 0,
       {"line: COM1: the socket on descriptor 3, UTF-8", "ready: the door would run for this caller"},
       {{"DOOR_COM1", "utf8"}}},
      {"options only, the handle still checked", Door32("2", "9"), 1,
       {"stop: Bad DOOR32.SYS " + BoardDir() + "DOOR32.SYS, line 2 (comm handle): expected a descriptor open in the door as a socket, found \"9\" (it is not open)"},
       {{"DOOR_COM1", "telnet,auto"}}},
      {"options only, a bad one named", Door32("2", "3"), 1,
       {"stop: the caller's line cannot be reached (COM1: DOOR_COM1=fd:3,telnet,bogus: unknown option \"bogus\" (telnet, utf8, auto))"},
       {{"DOOR_COM1", "telnet,bogus"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(BoardDir() + "DOOR32.SYS");
    if (!c.dropFile.empty()) bbstest::WriteFile(BoardDir() + "DOOR32.SYS", c.dropFile);
    const auto before = Snapshot(root_);
    Start({"--check"}, e2e::MakeSocketPair(), c.env);
    ASSERT_EQ(WaitExit(), c.code) << Said() << Stdout();
    const std::string out = Stdout();
    for (const std::string& line : c.lines) EXPECT_NE(out.find(line + "\n"), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), c.lines.back() + "\n");
    auto after = Snapshot(root_);
    after.erase(root_ + "/door.stdout");
    after.erase(root_ + "/door.stderr");
    auto was = before;
    was.erase(root_ + "/door.stdout");
    was.erase(root_ + "/door.stderr");
    EXPECT_EQ(after, was);
    caller_->Pump(100);
    EXPECT_EQ(caller_->Received(), "");
  }
}

// The board's and the caller's texts in --check's report reach the
// sysop's terminal as CP437 glyphs: 8-bit CSI (9Bh) as the cent sign, its
// UTF-8 form (C2h 9Bh) as a box corner and the cent sign; never a byte a
// terminal acts on.
TEST_F(BoardDropFileE2E, CheckShowsTheBoardsTextsAsGlyphs) {
  std::string named = Door32("2", "3");
  named.replace(named.find("Test Board 1.0"), 14, "Evil \x9b" "2J Board");
  named.replace(named.find("Ann Board"), 9, "Ann \xc2\x9b" "1m");
  struct Case {
    const char* what;
    std::string dropFile;
    int code;
    std::vector<std::string> lines;  // expected among the output, as UTF-8
  } cases[] = {
      {"the board's and the caller's names", named, 0,
       {"BBS: Evil \u00a22J Board\n", "caller: Ann \u252c\u00a21m, security 100"}},
      {"a refused value", Door32("2", "3", "\x9b" "2J"), 1,
       {"line 9 (time left): expected minutes from 0 to 65535, found \"\u00a22J\"\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bbstest::WriteFile(BoardDir() + "DOOR32.SYS", c.dropFile);
    Start({"--check"}, e2e::MakeSocketPair());
    ASSERT_EQ(WaitExit(), c.code) << Said() << Stdout();
    const std::string out = Stdout();
    for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      const auto b = static_cast<unsigned char>(out[i]);
      EXPECT_TRUE((b >= 0x20 && b != 0x7F) || b == '\n') << "byte " << int(b) << " at " << i << "\n" << out;
      if (b == 0xC2 && i + 1 < out.size())
        EXPECT_GT(static_cast<unsigned char>(out[i + 1]), 0x9F) << "a C1 control in UTF-8 at " << i;
      if (b == 0x9B) ADD_FAILURE() << "a raw 9Bh at " << i;
    }
  }
}

TEST_F(BoardDropFileE2E, HelpVersionAndAnUnknownOption) {
  struct Case {
    std::vector<std::string> args;
    int code;
    bool onStdout;
    std::string text;
  } cases[] = {
      {{"--help"}, 0, true, "usage: rumour [DROPFILE | DIRECTORY]\n"},
      {{"--version"}, 0, true, "rumour Qel!Rumour v0.4\xC3\x9F\n"},
      {{"--frobnicate"}, 2, false, "rumour: unknown option --frobnicate\nTry 'rumour --help'.\n"},
      {{"a", "b"}, 2, false, "rumour: one drop file or directory only (a and b)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    Start(c.args, e2e::SocketLine{});
    ASSERT_EQ(door_->Wait(10000), c.code);
    EXPECT_EQ((c.onStdout ? Stdout() : Stderr()).rfind(c.text, 0), 0u) << Stdout() << Stderr();
    EXPECT_EQ((c.onStdout ? Stderr() : Stdout()), "");
  }
}

// A headless door that stops at start-up keeps the local text the BBS
// expects and tells the BBS's log why on standard error.
TEST_F(BoardDropFileE2E, StopsAtStartUpSayWhyOnStandardError) {
  struct Case {
    const char* what;
    std::string doorSys;  // "" none
    std::string localText, reason;
  } cases[] = {
      {"no BBS at all", "", " \xE2\x96\xA0 No BBS system detected, halting !",
       "rumour: no CONFIG.RA here or in $RA, and no DOOR32.SYS, DOOR.SYS, BBSDEV.DRP, CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS or TRIBBS.SYS in " + root_ + "/board/node2"},
      {"a COM port nothing maps", bbstest::NumberedLines({{1, "COM2:"}, {10, "Bob Sys"}}, 52),
       "Unable to initialize fossil driver!!",
       "rumour: DOOR_COM2 is not set: it says how COM2 reaches the caller (fd:N, stdio or a device path)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(BoardDir() + "DOOR.SYS");
    if (!c.doorSys.empty()) bbstest::WriteFile(BoardDir() + "DOOR.SYS", c.doorSys);
    Start({}, e2e::MakeSocketPair());
    ASSERT_EQ(WaitExit(), 0) << Said();
    EXPECT_NE(Stderr().find(c.localText), std::string::npos) << Stderr();
    EXPECT_NE(Stderr().find(c.reason + "\n"), std::string::npos) << Stderr();
  }
}

}  // namespace

namespace {

// --check on a Remote Access tree reads what start-up reads and writes
// nothing back: EXITINFO.BBS stays as the BBS wrote it. The line's `auto`
// is named, and nothing is asked of the caller.
TEST_F(BoardDropFileE2E, CheckOnARemoteAccessTree) {
  const std::string bbs = root_ + "/ra-bbs";
  ASSERT_EQ(e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", bbs, "--multi-node", "--baud", "38400",
                             "--name", "Joe Caller"}),
            0);
  const std::string node = bbs + "/node1/";
  const auto before = Snapshot(bbs);
  e2e::DoorOptions o;
  o.program = DoorDir() + "rumour";
  o.args = {"--check"};
  o.cwd = node;
  o.env = {{"DOOR_COM1", "fd:3,telnet,auto"}, {"RA", bbs + "/ra"}};
  e2e::SocketLine line = e2e::MakeSocketPair();
  o.callerFd = line.door;
  o.stdoutFile = root_ + "/door.stdout";
  door_ = std::make_unique<e2e::DoorProcess>(o);
  close(line.door);
  ASSERT_EQ(door_->Wait(10000), 0) << Stdout();
  const std::string out = Stdout();
  for (const std::string& expected :
       {"BBS: Remote Access (CONFIG.RA), system directory " + bbs + "/ra/",
        "drop file: EXITINFO.BBS " + node + "EXITINFO.BBS, written back when the door ends",
        std::string("caller: Joe Caller, security 100, 60 minutes left, ANSI, node 1"),
        std::string("line: COM1: the socket on descriptor 3, telnet, auto"),
        std::string("ready: the door would run for this caller")})
    EXPECT_NE(out.find(expected + "\n"), std::string::npos) << expected << "\n" << out;
  EXPECT_EQ(Snapshot(bbs), before);
  char byte = 0;
  EXPECT_LE(recv(line.caller, &byte, 1, MSG_DONTWAIT), 0) << "the caller was sent a byte";
  close(line.caller);
}

}  // namespace
