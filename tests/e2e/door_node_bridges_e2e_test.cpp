// Callers door-node bridges to the door: rlogin (a door network's board
// sending its caller as "[TAG]name") and SSH (paramiko as the client: a
// guest, a key from the name's authorized_keys). Each is a whole rumour
// call; the terminal type and window size the client tells reach the door
// (its activity-log line says what it found out), and a recording door
// shows the telnet bytes door-node's bridge speaks on the door's line,
// a window change among them.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/demo_bbs.h"
#include "support/rumour_screens.h"
#include "support/stream_caller.h"
#include "support/syscall_trace.h"

namespace {

namespace fs = std::filesystem;

using e2e::DemoBbs;
using e2e::StreamCaller;

// Each step waits for the screen it answers, so no key is sent before the door can take it. A
// failed ASSERT_TRUE in here returns from this helper only, not from the test that called it. That
// is why the tests look for the rumour in bbs.Rumours() afterwards.
void SaveARumour(StreamCaller& caller, const std::string& rumour) {
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi)) << caller.Data().size();
  caller.Types(rumour + "\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitFor("Another Qel Production", 20000));
}

// Looks at one fixed path, not along PATH, so a python3 installed elsewhere counts as absent.
bool HavePython() { return ::access("/usr/bin/python3", X_OK) == 0; }

// rlogin's window-size message: rows, columns, then the pixels (unused).
std::string RloginWindow(int cols, int rows) {
  // Both numbers go high byte first, rows before columns. RloginWindow(100, 30) gives ff ff 's'
  // 's', 00 1e for the 30 rows, 00 64 for the 100 columns and four zero bytes, 12 bytes in all.
  return std::string("\xff\xffss") + char(rows >> 8) + char(rows & 0xff) + char(cols >> 8) + char(cols & 0xff) +
         std::string(4, '\0');
}

TEST(DoorNodeRloginE2E, TaggedCallerFromAListedBoardMakesAWholeCall) {
  DemoBbs bbs({"--rlogin", "0", "--board", "XYZ"});
  const int port = bbs.ListenerPort("rlogin");
  ASSERT_GT(port, 0) << bbs.Output();
  StreamCaller caller(e2e::RloginConnect(port, "bbsuser", "[XYZ]Bob Tag", "ansi/38400"));
  // The NUL is built with a count because a plain "\0" literal would become an empty string, which
  // is found in anything. Once this wait has passed there is at least one byte, so Data()[0] below
  // can be read.
  ASSERT_TRUE(caller.WaitFor(std::string(1, '\0'), 15000)) << caller.Data();
  EXPECT_EQ(caller.Data()[0], '\0');  // the start taken
  caller.Types(RloginWindow(100, 30));
  SaveARumour(caller, "Over rlogin");
  EXPECT_NE(bbs.Rumours().find("Over rlogin"), std::string::npos);
  EXPECT_TRUE(bbs.WaitOutput("node 1: Bob Tag from 127.0.0.1 over rlogin, board XYZ connected")) << bbs.Output();
  // The caller's name without the board's tag in the drop file.
  EXPECT_NE(e2e::ReadFile(bbs.Tree() + "/node1/DORINFO1.DEF").find("\r\nBob\r\nTag\r\n"), std::string::npos);
  EXPECT_TRUE(bbs.WaitOutput("caller's terminal: ANSI, 100x30, CP437 by terminal type")) << bbs.Output();
  // The rlogin call has to be over before the local one starts: the local caller uses the same
  // name and is expected on node 1 again.
  ASSERT_TRUE(bbs.WaitOutput("Bob Tag from 127.0.0.1 over rlogin, board XYZ ended")) << bbs.Output();
  // The board's caller is remembered apart from a local caller of the same name.
  {
    e2e::TelnetCaller local(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(local, "Bob Tag"));
    ASSERT_TRUE(local.WaitFor("Enter Rumour")) << local.Data();
  }
  // This text cannot match the rlogin call's own end line, where "over rlogin" stands between the
  // address and "ended". The block above has already destroyed the local caller, which hangs up
  // its call.
  ASSERT_TRUE(bbs.WaitOutput("node 1: Bob Tag from 127.0.0.1 ended")) << bbs.Output();
  const std::string users = e2e::ReadFile(bbs.Tree() + "/users.tsv");
  EXPECT_NE(users.find("XYZ\tBob Tag\t\t1\t"), std::string::npos) << users;
  // With a newline put in front, a record on the file's first line matches too. The newline before
  // the tab demands an empty board field; "\tBob Tag" alone would also be found in the XYZ record.
  EXPECT_NE(("\n" + users).find("\n\tBob Tag\t\t1\t"), std::string::npos) << users;
}

TEST(DoorNodeRloginE2E, AListenerWithADoorOfItsOwn) {
  // rlogin callers get a door of their own (one that keeps what arrives on
  // its line), telnet callers the rumour door.
  DemoBbs bbs({"--rlogin", "0", "--door-for", "rlogin={root}/bin/recorder"}, [](DemoBbs& b) {
    // The recorder reads the door's line as descriptor 3, and timeout ends it after two seconds,
    // so the call ends without the caller hanging up. The temporary stream is closed at the end of
    // this statement, so the script is complete on disk before it is made executable.
    std::ofstream(b.Root() + "/bin/recorder") << "#!/bin/sh\nexec timeout 2 cat <&3 > \"$(dirname \"$0\")/line.bytes\"\n";
    fs::permissions(b.Root() + "/bin/recorder", fs::perms::owner_all);
  });
  StreamCaller rlogin(e2e::RloginConnect(bbs.ListenerPort("rlogin"), "u", "Rob Rec", "ansi"));
  ASSERT_TRUE(bbs.WaitOutput("node 1: Rob Rec from 127.0.0.1 over rlogin ended", 20000)) << bbs.Output();
  // rfind with position 0 tests the start of the file only: the first three bytes must be IAC WILL
  // TTYPE.
  EXPECT_EQ(e2e::ReadFile(bbs.Root() + "/bin/line.bytes").rfind("\xff\xfb\x18", 0), 0u) << "the recorder had the call";
  e2e::TelnetCaller telnet(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(telnet, "Tel Net"));
  EXPECT_TRUE(telnet.WaitFor("Enter Rumour")) << telnet.Data();
}

TEST(DoorNodeRloginE2E, StartsThatAreRefused) {
  struct Case {
    const char* label;
    std::string start;  // what the client sends first
    std::string said;   // door-node's refusal
  };
  // A start is a NUL, then the client's user, the name and the terminal, each ended by a NUL. As
  // the strings hold NULs, their lengths are given by hand and must be changed with the text:
  // "\0u\0[]Bob\0ansi\0" is 1+2+6+5 = 14. The long name is 40 characters against a limit of 35.
  const Case cases[] = {
      {"a board not listed", std::string("\0u\0[ABC]Bob\0ansi/9600\0", 22), "\x01The board ABC may not send callers here."},
      {"no rlogin start", "GET / HTTP/1.0\r\n\r\n", "\x01This is no rlogin start."},
      {"an empty tag", std::string("\0u\0[]Bob\0ansi\0", 14), "\x01The user []Bob is no [BOARD]name."},
      {"a name too long", std::string("\0u\0", 3) + std::string(40, 'x') + std::string("\0ansi\0", 6),
       "\x01The name is longer than 35 characters."},
      {"no name", std::string("\0u\0\0ansi\0", 9), "\x01The name is empty."},
  };
  // One door-node takes all the cases in turn, so a refused start must leave the listener working
  // for the next.
  DemoBbs bbs({"--rlogin", "0", "--board", "XYZ"});
  const int port = bbs.ListenerPort("rlogin");
  ASSERT_GT(port, 0) << bbs.Output();
  for (const Case& c : cases) {
    StreamCaller caller(e2e::TcpConnect(port));
    caller.Types(c.start);
    ASSERT_TRUE(caller.WaitClosed()) << c.label;
    // Compared only once the connection is closed, when the whole refusal has come, and only as
    // far as the expected text reaches.
    EXPECT_EQ(caller.Data().substr(0, c.said.size()), c.said) << c.label << ": " << caller.Data();
  }
  EXPECT_EQ(bbs.Output().find("connected"), std::string::npos) << bbs.Output();
}

TEST(DoorNodeSshE2E, GuestMakesAWholeCallWithThePtysTypeAndSize) {
  ASSERT_TRUE(HavePython()) << "python3-paramiko is needed (scripts/deps installs it)";
  DemoBbs bbs({"--ssh", "0", "--ssh-guest"});
  const int port = bbs.ListenerPort("ssh");
  ASSERT_GT(port, 0) << bbs.Output();
  // The host key made at the first start, only the user's to read.
  struct stat st {};
  ASSERT_EQ(::stat((bbs.Tree() + "/ssh_host_ed25519_key").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  e2e::SshLogin login;
  login.user = "Sam Guest";
  login.cols = 100;
  login.rows = 30;
  login.logFile = bbs.Root() + "/ssh.log";
  auto caller = e2e::StartSshCaller(port, login);
  ASSERT_TRUE(caller);
  SaveARumour(*caller, "Over ssh");
  EXPECT_NE(bbs.Rumours().find("Over ssh"), std::string::npos) << e2e::ReadFile(login.logFile);
  EXPECT_TRUE(bbs.WaitOutput("node 1: Sam Guest from 127.0.0.1 over ssh connected")) << bbs.Output();
  EXPECT_TRUE(bbs.WaitOutput("caller's terminal: XTERM-256COLOR, 100x30, UTF-8")) << bbs.Output();
}

TEST(DoorNodeSshE2E, ACallerBeyondTheNodesIsToldSoAsTheLoginBanner) {
  ASSERT_TRUE(HavePython()) << "python3-paramiko is needed (scripts/deps installs it)";
  DemoBbs bbs({"--ssh", "0", "--ssh-guest", "--nodes", "1"});
  const int port = bbs.ListenerPort("ssh");
  ASSERT_GT(port, 0) << bbs.Output();
  e2e::SshLogin first{.user = "One", .logFile = bbs.Root() + "/one.log"};
  auto on = e2e::StartSshCaller(port, first);
  // The first caller must be in the door before the second connects, or the two would race for the
  // only node.
  ASSERT_TRUE(on->WaitFor("Enter Rumour")) << e2e::ReadFile(first.logFile);
  e2e::SshLogin second{.user = "Two", .logFile = bbs.Root() + "/two.log"};
  auto refused = e2e::StartSshCaller(port, second);
  EXPECT_TRUE(refused->WaitClosed());
  // The b' is how Python prints a bytes value in the client's log.
  EXPECT_NE(e2e::ReadFile(second.logFile).find("banner: b'All nodes are busy, call again later."), std::string::npos)
      << e2e::ReadFile(second.logFile);
  EXPECT_TRUE(bbs.WaitOutput("busy: a caller from 127.0.0.1 turned away, all 1 nodes are busy")) << bbs.Output();
}

// A door in the rumour door's place that keeps what arrives on its line
// (descriptor 3) in a file beside it, for a few seconds.
void PlantRecordingDoor(DemoBbs& bbs) {
  const std::string door = bbs.Door();
  // Removed first so that the script becomes a new file; writing to the old path would follow a
  // link and overwrite its target.
  fs::remove(door);
  // The four seconds must cover both the typed bytes and the window change, since what comes after
  // them is not recorded.
  std::ofstream(door) << "#!/bin/sh\nexec timeout 4 cat <&3 > \"$(dirname \"$0\")/line.bytes\"\n";
  fs::permissions(door, fs::perms::owner_all);
}

TEST(DoorNodeSshE2E, TheDoorsLineSpeaksTelnetWithTypeSizeAndWindowChange) {
  ASSERT_TRUE(HavePython()) << "python3-paramiko is needed (scripts/deps installs it)";
  DemoBbs bbs({"--ssh", "0", "--ssh-guest"}, PlantRecordingDoor);
  const int port = bbs.ListenerPort("ssh");
  ASSERT_GT(port, 0) << bbs.Output() << bbs.Errors();
  e2e::SshLogin login;
  login.user = "Rae";
  login.terminal = "vt220";
  login.cols = 90;
  login.rows = 33;
  // The client starts with 90x33 and changes to this size when it gets SIGUSR1, so the recording
  // holds two sizes.
  login.resizeCols = 300;  // 300 = 0x012c
  login.resizeRows = 255;  // a 255 in NAWS is doubled
  auto caller = e2e::StartSshCaller(port, login);
  ASSERT_TRUE(caller);
  ASSERT_TRUE(bbs.WaitOutput("node 1: Rae from 127.0.0.1 over ssh connected")) << bbs.Output();
  caller->Types(std::string("a\xffz", 3));
  ::kill(caller->Client(), SIGUSR1);
  // The file is read only after the recorder has ended, when nothing more is added to it.
  ASSERT_TRUE(bbs.WaitOutput("node 1: Rae from 127.0.0.1 over ssh ended", 20000)) << bbs.Output();
  const std::string line = e2e::ReadFile(bbs.Root() + "/bin/line.bytes");
  const std::string iac = "\xff";
  EXPECT_EQ(line.find(iac + "\xfb\x18"), 0u) << "WILL TTYPE first";
  // NAWS puts columns before rows, the reverse of rlogin's message: 90 is 00 5a and 33 is 00 21.
  // The length 4 keeps the NULs in the string.
  EXPECT_NE(line.find(iac + "\xfb\x1f" + iac + "\xfa\x1f" + std::string("\0\x5a\0\x21", 4) + iac + "\xf0"),
            std::string::npos)
      << "WILL NAWS and 90x33";
  EXPECT_NE(line.find(std::string("a\xff\xffz", 4)), std::string::npos) << "the caller's 255 doubled";
  // 300 goes out as 01 2c and 255 as 00 ff ff, five bytes instead of four. A single ff would be
  // read as the start of a telnet command.
  EXPECT_NE(line.find(iac + "\xfa\x1f" + std::string("\x01\x2c\0\xff\xff", 5) + iac + "\xf0"), std::string::npos)
      << "the window change as NAWS 300x255";
}

TEST(DoorNodeSshE2E, KeyFromTheNamesAuthorizedKeysLogsInAnotherIsRefused) {
  ASSERT_TRUE(HavePython()) << "python3-paramiko is needed (scripts/deps installs it)";
  ASSERT_FALSE(e2e::ProgramOnPath("ssh-keygen").empty()) << "openssh-client is needed (scripts/deps installs it)";
  std::string keys;
  DemoBbs bbs({"--ssh", "0"}, [&](DemoBbs& b) {
    // Two key pairs are made but only kim's public half is listed below, so the other is a valid
    // key that does not belong to the name.
    for (const char* k : {"/kim", "/other"})
      ASSERT_EQ(e2e::RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", b.Root() + k}), 0);
    fs::create_directories(b.Tree() + "/authorized_keys");
    fs::permissions(b.Tree() + "/authorized_keys", fs::perms::owner_all);
    // The file is named exactly as the caller logs in, space included. The comment and the empty
    // line ahead of the key must be skipped for the login to work.
    std::ofstream(b.Tree() + "/authorized_keys/Kim Key")
        << "# Kim's key\n\n" << e2e::ReadFile(b.Root() + "/kim.pub");
    keys = b.Root();
  });
  const int port = bbs.ListenerPort("ssh");
  ASSERT_GT(port, 0) << bbs.Output() << bbs.Errors();
  {
    e2e::SshLogin login{.user = "Kim Key", .auth = "key", .secret = keys + "/other", .logFile = keys + "/other.log"};
    auto caller = e2e::StartSshCaller(port, login);
    ASSERT_TRUE(caller);
    EXPECT_TRUE(caller->WaitClosed());
    EXPECT_NE(e2e::ReadFile(login.logFile).find("refused"), std::string::npos) << e2e::ReadFile(login.logFile);
  }
  e2e::SshLogin login{.user = "Kim Key", .auth = "key", .secret = keys + "/kim", .logFile = keys + "/kim.log"};
  auto caller = e2e::StartSshCaller(port, login);
  ASSERT_TRUE(caller);
  SaveARumour(*caller, "Keyed in");
  EXPECT_NE(bbs.Rumours().find("Keyed in"), std::string::npos) << e2e::ReadFile(login.logFile);
  // Without --ssh-guest a name without a key or password gets nowhere.
  e2e::SshLogin guest{.user = "Kim Key", .auth = "none", .logFile = keys + "/none.log"};
  // The name has a keys file and has just logged in with its key, yet a login that offers nothing
  // is still refused.
  auto refused = e2e::StartSshCaller(port, guest);
  EXPECT_TRUE(refused->WaitClosed());
  EXPECT_NE(e2e::ReadFile(guest.logFile).find("refused"), std::string::npos) << e2e::ReadFile(guest.logFile);
}

}  // namespace
