// The README's pictures of a call, kept true: the caller's title screen as a
// telnet caller of door-node sees it, and the sysop's screen with the status
// line during a remote call, both read from libvterm as text rows and
// compared with docs/screens/*.txt. The README must carry each file's text
// in the block after the file's marker line.
//
// DOOR_UPDATE_SCREENS=1 rewrites the files and the README's blocks from
// what the terminals show instead of comparing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

#include "platform/cp437.h"
#include "ra-files/bbstree.h"
#include "support/demo_bbs.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

const std::string kSource = DOOR_SOURCE_DIR;

bool Updating() {
  const char* v = std::getenv("DOOR_UPDATE_SCREENS");
  return v != nullptr && std::string(v) == "1";
}

// The screen as UTF-8 text, a line per row, trailing blanks cut. A clock
// (hh:mm or hh:mm:ss) is masked so the picture does not change per run.
std::string ScreenText(const vtjudge::TerminalScreen& term) {
  std::string text;
  for (int row = 1; row <= term.Rows(); ++row) {
    std::string line;
    for (int col = 1; col <= term.Cols(); ++col) {
      char utf8[4];
      int n = platform::EncodeUtf8(platform::Cp437ToUnicode(term.Char(col, row)), utf8);
      line.append(utf8, static_cast<std::size_t>(n));
    }
    line.erase(line.find_last_not_of(' ') + 1);
    static const std::regex kClock("\\b[0-2][0-9]:[0-5][0-9](:[0-5][0-9])?\\b");
    text += std::regex_replace(line, kClock, "hh:mm") + "\n";
  }
  return text;
}

// "" when the texts are the same, else the first row that differs.
std::string FirstDifference(const std::string& want, const std::string& got) {
  std::istringstream a(want), b(got);
  std::string x, y;
  for (int row = 1;; ++row) {
    bool moreA = static_cast<bool>(std::getline(a, x)), moreB = static_cast<bool>(std::getline(b, y));
    if (!moreA && !moreB) return want == got ? "" : "the same rows, different line ends";
    if (!moreA) x = "(no row)";
    if (!moreB) y = "(no row)";
    if (x != y) return "row " + std::to_string(row) + ": expected \"" + x + "\", got \"" + y + "\"";
  }
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// The README's block for a screen file: the fenced block right after the
// line "<!-- docs/screens/NAME -->". Returns [begin, end) of its text.
bool FindReadmeBlock(const std::string& readme, const std::string& name, std::size_t* begin, std::size_t* end) {
  const std::string marker = "<!-- docs/screens/" + name + " -->\n```text\n";
  std::size_t at = readme.find(marker);
  if (at == std::string::npos) return false;
  *begin = at + marker.size();
  *end = readme.find("```\n", *begin);
  return *end != std::string::npos;
}

// Compares (or, updating, writes) docs/screens/NAME and the README's copy.
void CheckScreen(const std::string& name, const std::string& shown) {
  const std::string file = kSource + "/docs/screens/" + name;
  const std::string readmePath = kSource + "/README.md";
  std::string readme = e2e::ReadFile(readmePath);
  std::size_t begin = 0, end = 0;
  bool haveBlock = FindReadmeBlock(readme, name, &begin, &end);
  if (Updating()) {
    fs::create_directories(kSource + "/docs/screens");
    WriteText(file, shown);
    ASSERT_TRUE(haveBlock) << "README.md has no block for " << name << " to update";
    WriteText(readmePath, readme.substr(0, begin) + shown + readme.substr(end));
    return;
  }
  EXPECT_EQ(FirstDifference(e2e::ReadFile(file), shown), "")
      << "the terminal shows (DOOR_UPDATE_SCREENS=1 rewrites " << file << "):\n" << shown;
  ASSERT_TRUE(haveBlock) << "README.md has no block after <!-- docs/screens/" << name << " -->";
  EXPECT_EQ(FirstDifference(e2e::ReadFile(file), readme.substr(begin, end - begin)), "")
      << "README.md's copy of " << name << " is stale";
}

TEST(ReadmeCaptureE2E, CallerTitleScreenOverTelnet) {
  std::string root = e2e::FreshDir("capture-caller");
  fs::create_directories(root + "/bin");
  fs::copy_file(e2e::BinDir() + "/rumour", root + "/bin/rumour");
  fs::copy_file(e2e::BinDir() + "/door-node", root + "/bin/door-node");
  int port = e2e::FreePort();
  e2e::DoorOptions d;
  d.program = root + "/bin/door-node";
  d.args = {"--port", std::to_string(port), "--tree", root + "/bbs"};
  d.stdoutFile = root + "/door-node.out";
  {
    e2e::DoorProcess node(d);
    e2e::TelnetCaller caller(port);
    ASSERT_TRUE(caller.Connected());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
    ASSERT_TRUE(caller.WaitFor("Enter Rumour"));
    caller.WaitQuiet();
    vtjudge::TerminalScreen term;
    term.Feed(caller.Data());
    std::string shown = ScreenText(term);
    EXPECT_NE(shown.find("Qel!Rumour"), std::string::npos) << shown;
    CheckScreen("caller-title.txt", shown);
    caller.Close();
    node.Signal(SIGTERM);
    node.Wait(10000);
  }
  fs::remove_all(root);
}

TEST(ReadmeCaptureE2E, SysopScreenWithStatusLine) {
  std::string root = e2e::FreshDir("capture-sysop");
  bbstree::TreeOptions o;
  o.name = "Demo Caller";
  o.handle = "Demo";
  o.location = "Telnet";
  o.baud = 38400;
  bbstree::Tree tree = bbstree::MakeTree(root + "/bbs", o);
  // Paging switched on: by the paging hours the status line's [PAGE ON]
  // would change with the time of day.
  WriteText(tree.pageStatFile, "3\r\n");
  fs::create_directories(root + "/door");
  fs::copy_file(e2e::BinDir() + "/rumour", root + "/door/rumour");
  e2e::SocketLine line = e2e::MakeSocketPair();
  e2e::DoorOptions d;
  d.program = root + "/door/rumour";
  d.cwd = tree.nodeDirs[0];
  d.env = {{"RA", tree.raDir}, {"DOOR_COM1", "fd:3"}};
  d.callerFd = line.door;
  d.sysopTerminal = true;
  {
    e2e::DoorProcess door(d);
    ::close(line.door);
    e2e::ByteReader caller(line.caller);
    ASSERT_TRUE(caller.WaitFor("Enter Rumour"));
    ASSERT_TRUE(door.WaitSysopRow(18, "Enter Rumour")) << door.SysopRow(18);
    door.SysopQuiet();
    caller.WaitQuiet();
    std::string shown = ScreenText(door.SysopScreen());
    EXPECT_NE(shown.find("Demo Caller"), std::string::npos) << shown;  // the status line names the caller
    CheckScreen("sysop-title.txt", shown);
    caller.Close();  // carrier gone: the door ends on its own
    EXPECT_EQ(door.Wait(20000), 0);
  }
  fs::remove_all(root);
}

}  // namespace
