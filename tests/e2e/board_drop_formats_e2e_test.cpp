// The built door under boards that write BBSDEV.DRP, CHAIN.TXT, DOORFILE.SR,
// CALLINFO.BBS or TRIBBS.SYS: a BBSDEV.DRP found only through BBSDEV_DRP
// whose socket speaks UTF-8 from the first byte, a BBSDEV.DRP whose caller
// is standard input and output, CHAIN.TXT's window reaching the door's own
// code, and --check saying what each file gave.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/bbs_fixture.h"
#include "support/e2e_door.h"

namespace {

namespace fs = std::filesystem;

// A BBSDEV.DRP of a call on connection (socket, stdio, local) with its
// parameter, in the code page given; no log-off time (the usual hour).
std::string BbsDev(const std::string& connection, const std::string& parameter, const std::string& coding,
                   const std::string& version = "1.0") {
  return bbstest::NumberedLines({{1, version}, {2, connection}, {3, parameter}, {4, "J\xC3\xB6rg Caller"},
                                 {5, "42"}, {6, "80"}, {7, "25"}, {8, "Y"}, {9, "N"}, {12, coding},
                                 {13, "de-DE"}, {14, "Board 1.0"}, {15, "Test Board"}, {16, "Sysop"},
                                 {17, "50"}, {18, "2"}, {19, "N"}},
                                19);
}

// CHAIN.TXT of "Ann Chain" on COM1, a 132 x 50 window, 45 minutes.
std::string Chain() {
  return bbstest::NumberedLines({{1, "7"}, {2, "Ann"}, {3, "Ann Chain"}, {9, "132"}, {10, "50"}, {11, "80"},
                                 {14, "1"}, {16, "2700"}, {21, "38400"}, {22, "1"}, {23, "Chain Board"}},
                                31);
}

class BoardDropFormatsE2E : public ::testing::Test {
 protected:
  BoardDropFormatsE2E() : root_(e2e::FreshDir("formats")) {
    fs::create_directories(DoorDir());
    fs::create_directories(BoardDir());
    for (const char* program : {"rumour", "hello"}) fs::copy_file(e2e::BinDir() + "/" + program, DoorDir() + program);
  }
  ~BoardDropFormatsE2E() override {
    door_.reset();
    fs::remove_all(root_);
  }
  std::string DoorDir() const { return root_ + "/door/"; }
  std::string BoardDir() const { return root_ + "/board/node2/"; }
  std::string Stderr() const { return e2e::ReadFile(root_ + "/door.stderr"); }
  std::string Stdout() const { return e2e::ReadFile(root_ + "/door.stdout"); }
  std::string Said() const { return "door said: " + Stderr() + "\n[caller saw] " + caller_->Received(); }

  // Starts the program in the board's node directory, the line as
  // descriptor 3 (or as standard input and output).
  void Start(const std::string& program, std::vector<std::string> args, e2e::SocketLine line,
             std::vector<std::pair<std::string, std::string>> env = {}, bool onStdio = false) {
    env.push_back({"DOOR_LOCAL", "none"});
    e2e::DoorOptions o;
    o.program = DoorDir() + program;
    o.args = std::move(args);
    o.cwd = BoardDir();
    o.env = std::move(env);
    o.callerFd = line.door;
    o.callerOnStdio = onStdio;
    o.stderrFile = root_ + "/door.stderr";
    if (!onStdio) o.stdoutFile = root_ + "/door.stdout";
    door_ = std::make_unique<e2e::DoorProcess>(o);
    if (line.door >= 0) close(line.door);
    caller_ = std::make_unique<e2e::ByteReader>(line.caller);
  }
  int WaitExit(int ms = 30000) { return e2e::WaitExitReading(*door_, *caller_, ms); }
  void SaveARumour(const std::string& enter) {
    ASSERT_TRUE(caller_->WaitFor("Rumour")) << Said();
    caller_->Send("From the board" + enter);
    ASSERT_TRUE(caller_->WaitFor("Save Rumour")) << Said();
    caller_->Send(enter);
  }
  std::string Rumours() const { return e2e::ReadFile(DoorDir() + "RUMOUR.DAT"); }

  std::string root_;
  std::unique_ptr<e2e::DoorProcess> door_;
  std::unique_ptr<e2e::ByteReader> caller_;
};

// What a caller was sent shows the rumour box's corners in UTF-8 (U+2554,
// U+2557, U+255A, U+255D), not the CP437 byte of the top left corner, and
// no cursor question: the code page was not asked of the caller's terminal.
void ExpectUtf8BoxAndNoCursorQuestion(const std::string& seen) {
  for (const char* corner : {"\xE2\x95\x94", "\xE2\x95\x97", "\xE2\x95\x9A", "\xE2\x95\x9D"})
    EXPECT_NE(seen.find(corner), std::string::npos) << corner;
  EXPECT_EQ(seen.find('\xC9'), std::string::npos);
  EXPECT_EQ(seen.find("\x1b[6n"), std::string::npos);
}

// The board names its BBSDEV.DRP only in BBSDEV_DRP (another name, another
// directory; no argument, nothing in the start directory): the socket it
// names is the caller's, and line 12 makes the line UTF-8 at once. The
// rumour box's corners arrive as UTF-8, with no question asked of the
// caller's terminal first.
TEST_F(BoardDropFormatsE2E, BbsDevSocketFoundThroughTheVariableSpeaksUtf8WithoutAProbe) {
  const std::string drop = root_ + "/board/calls/node2.drp";
  fs::create_directories(root_ + "/board/calls");
  bbstest::WriteFile(drop, BbsDev("socket", "3", "UTF-8"));
  Start("rumour", {}, e2e::MakeTcpLine(), {{"BBSDEV_DRP", drop}});
  SaveARumour(std::string("\r\0", 2));
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_EQ(Rumours(), std::string(23, ' ') + "From the board\r\n");
  const std::string& seen = caller_->Received();
  ExpectUtf8BoxAndNoCursorQuestion(seen);
  EXPECT_NE(seen.find("Another Qel Production"), std::string::npos);
}

// The same call with DOOR_COM1=telnet,auto: the door asks only what the
// file did not say. The terminal type is asked (and answered "ANSI", a type
// that alone would mean CP437); the window (lines 6-7) and the code page
// (line 12) are not: no DO NAWS, no cursor question, and the box's corners
// arrive as UTF-8 as the file says.
TEST_F(BoardDropFormatsE2E, BbsDevSocketWithAutoAsksOnlyWhatTheFileDidNotSay) {
  const std::string iac = "\xFF", doTtype = iac + "\xFD\x18", doNaws = iac + "\xFD\x1F";
  const std::string ttypeSend = iac + "\xFA\x18\x01" + iac + "\xF0";
  const std::string drop = root_ + "/board/calls/node2.drp";
  fs::create_directories(root_ + "/board/calls");
  bbstest::WriteFile(drop, BbsDev("socket", "3", "UTF-8"));
  Start("rumour", {}, e2e::MakeTcpLine(), {{"BBSDEV_DRP", drop}, {"DOOR_COM1", "telnet,auto"}});
  ASSERT_TRUE(caller_->WaitFor(doTtype)) << Said();
  caller_->Send(iac + "\xFB\x18");  // WILL TERMINAL-TYPE
  ASSERT_TRUE(caller_->WaitFor(ttypeSend)) << Said();
  caller_->Send(iac + "\xFA\x18" + std::string(1, '\0') + "ANSI" + iac + "\xF0");
  SaveARumour(std::string("\r\0", 2));
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_EQ(Rumours(), std::string(23, ' ') + "From the board\r\n");
  const std::string& seen = caller_->Received();
  ExpectUtf8BoxAndNoCursorQuestion(seen);
  EXPECT_EQ(seen.find(doNaws), std::string::npos);
}

// stdio: standard input and output are the caller's line (raw bytes, no
// telnet), the door headless; IBM437 sends the box as the CP437 bytes.
TEST_F(BoardDropFormatsE2E, BbsDevStdioCallTakesStandardInputAndOutput) {
  bbstest::WriteFile(BoardDir() + "bbsdev.drp", BbsDev("stdio", "", "IBM437"));
  Start("rumour", {BoardDir()}, e2e::MakeSocketPair(), {}, /*onStdio=*/true);
  SaveARumour("\r");
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_EQ(Rumours(), std::string(23, ' ') + "From the board\r\n");
  const std::string& seen = caller_->Received();
  EXPECT_NE(seen.find("\xC9\xC4\xC4\xB4"), std::string::npos);  // the box's top left, as CP437
  EXPECT_EQ(seen.find("\xE2\x95\x94"), std::string::npos);
  EXPECT_NE(seen.find("Another Qel Production"), std::string::npos);
}

// A board that runs its doors on standard input and output writes a
// DOOR32.SYS of comm type 0 and sets DOOR_COM1=stdio: standard input is no
// terminal, so the caller is there, not the sysop at the keyboard.
TEST_F(BoardDropFormatsE2E, ALocalDoor32OnStandardStreamsIsAStdioCall) {
  bbstest::WriteFile(BoardDir() + "DOOR32.SYS", "0\r\n0\r\n0\r\nPipe Board\r\n1\r\nAnn Pipe\r\nAnn\r\n100\r\n45\r\n1\r\n2\r\n");
  Start("rumour", {BoardDir()}, e2e::MakeSocketPair(), {{"DOOR_COM1", "stdio"}}, /*onStdio=*/true);
  SaveARumour("\r");
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_EQ(Rumours(), std::string(23, ' ') + "From the board\r\n");
  EXPECT_NE(caller_->Received().find("Another Qel Production"), std::string::npos);
}

// The window CHAIN.TXT names reaches the door's own code (qova::Caller),
// shown by the smallest door.
TEST_F(BoardDropFormatsE2E, ChainTxtWindowReachesTheDoor) {
  bbstest::WriteFile(BoardDir() + "CHAIN.TXT", Chain());
  Start("hello", {BoardDir() + "chain.txt"}, e2e::MakeSocketPair(), {{"DOOR_COM1", "fd:3"}});
  ASSERT_TRUE(caller_->WaitFor("Press a key.")) << Said();
  caller_->Send("x");
  ASSERT_EQ(WaitExit(), 0) << Said();
  EXPECT_NE(caller_->Received().find("Hello, Ann Chain!"), std::string::npos) << Said();
  EXPECT_NE(caller_->Received().find("Your window is 132 x 50."), std::string::npos) << Said();
  EXPECT_NE(caller_->Received().find("You have 45 minutes left."), std::string::npos) << Said();
}

// --check for each format: the file, the caller, the window and code page
// it gave, and the line it names.
TEST_F(BoardDropFormatsE2E, CheckSaysWhatEachFileGave) {
  const struct {
    const char* file;
    std::string text;
    std::vector<std::string> lines;
    std::vector<std::pair<std::string, std::string>> env{{"DOOR_COM1", "fd:3"}};  // a COM port's mapping
  } cases[] = {
      {"BBSDEV.DRP", BbsDev("socket", "3", "UTF-8"),
       {"BBS: Board 1.0", "drop file: BBSDEV.DRP " + BoardDir() + "BBSDEV.DRP, read only",
        "caller: J\xC3\xB6rg Caller, security 50, 60 minutes left, ANSI, node 2",
        "window: 80x25 (from the drop file)", "code page: UTF-8 (from the drop file)",
        "line: COM1: the socket on descriptor 3, telnet, UTF-8", "ready: the door would run for this caller"},
       {}},
      {"CHAIN.TXT", Chain(),
       {"BBS: Chain Board", "caller: Ann Chain, security 80, 45 minutes left, ANSI, node 1",
        "window: 132x50 (from the drop file)", "ready"}},
      {"DOORFILE.SR",
       bbstest::NumberedLines({{1, "Bob"}, {2, "0"}, {3, "1"}, {4, "43"}, {5, "9600"}, {6, "1"}, {7, "25"}}, 8),
       {"BBS: a board writing DOORFILE.SR", "caller: Bob, security 0, 25 minutes left, plain text, node 1",
        "window: 43 rows (from the drop file)", "ready"}},
      {"CALLINFO.BBS",
       bbstest::NumberedLines({{1, "Cat Wild"}, {2, "3"}, {4, "70"}, {5, "35"}, {6, "COLOR"}, {7, "Sw0rdfish"},
                               {28, "REMOTE"}, {29, "COM1"}, {35, "3"}},
                              36),
       {"drop file: CALLINFO.BBS", "caller: Cat Wild, security 70, 35 minutes left, ANSI, node 3", "ready"}},
      {"TRIBBS.SYS",
       bbstest::NumberedLines({{2, "Tri Caller"}, {3, "Sw0rdfish"}, {4, "60"}, {6, "N"}, {7, "40"}, {11, "4"},
                               {12, "1"}, {17, "Tri Board"}},
                              18),
       {"BBS: Tri Board", "caller: Tri Caller, security 60, 40 minutes left, plain text, node 4", "ready"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    fs::remove_all(BoardDir());
    fs::create_directories(BoardDir());
    bbstest::WriteFile(BoardDir() + c.file, c.text);
    Start("rumour", {"--check"}, e2e::MakeSocketPair(), c.env);
    ASSERT_EQ(door_->Wait(), 0) << Stdout() << Stderr();
    const std::string out = Stdout();
    for (const std::string& line : c.lines) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(out.find("Sw0rdfish"), std::string::npos) << out;
  }
}

// A BBSDEV.DRP of another major version, or one the variable names that is
// not there: the door stops at once and says why on standard error.
TEST_F(BoardDropFormatsE2E, ABbsDevFileTheDoorCannotTakeStopsIt) {
  const std::string drop = root_ + "/board/node2.drp";
  const struct {
    const char* what;
    std::string text;  // "" no file at all
    std::string message;
  } cases[] = {
      {"version 2", BbsDev("socket", "3", "UTF-8", "2.0"),
       "Bad BBSDEV.DRP " + drop + ", line 1 (format version): expected version 1 (1.0, 1.1, ...), found \"2.0\""},
      {"no file", "", drop + ": cannot be opened (named by BBSDEV_DRP)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(drop);
    if (!c.text.empty()) bbstest::WriteFile(drop, c.text);
    Start("rumour", {}, e2e::MakeSocketPair(), {{"BBSDEV_DRP", drop}});
    ASSERT_EQ(WaitExit(), 0) << Said();
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    EXPECT_EQ(caller_->Received(), "");
  }
}

}  // namespace
