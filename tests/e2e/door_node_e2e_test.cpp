// Whole calls from the caller's seat: door-node as the BBS, a scripted telnet
// caller over TCP, and libvterm as the caller's terminal. For ANSI, AVATAR
// (turned into ANSI by the tests' own interpreter) and plain callers, and a
// UTF-8 terminal; each caller's terminal found out by the door, or the code
// page forced; then four callers at once on four nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "core/records/exit_info_layout.h"
#include "ra-files/bbstree.h"
#include "support/demo_bbs.h"
#include "support/rumour_screens.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

using e2e::DemoBbs;

// Where a text stands on the terminal: its column on row, or 0.
int ColumnOf(const vtjudge::TerminalScreen& term, int row, const std::string& text) {
  std::size_t at = term.RowText(row).find(text);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// One saved call, the caller past the name prompt; the caller's terminal afterwards.
void SaveARumour(e2e::TelnetCaller& caller, const std::string& rumour,
                 const std::string& promptEnd = e2e::kRumourPromptAnsi) {
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(caller.WaitFor(promptEnd)) << caller.Data().size();
  caller.Types(rumour + "\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitFor("Another Qel Production", 20000));
  ASSERT_TRUE(caller.WaitClosed(20000));
}

// The title screen and the rest of a saved call, as a terminal shows them.
void CheckTitleScreen(const vtjudge::TerminalScreen& term) {
  EXPECT_EQ(ColumnOf(term, 1, "Qel!Rumour v0.4"), 1) << term.RowText(1);
  EXPECT_EQ(term.Char(16, 1), 0xE1);                 // the sharp s that reads as a beta
  EXPECT_EQ(term.Attr(1, 1) & 0x0F, 4);              // red title
  EXPECT_EQ(ColumnOf(term, 1, "Coded By QuOrTaLiNe"), 19);
  for (int row = 4; row <= 11; ++row) EXPECT_NE(term.RowText(row).find_first_of("$#a\"'"), std::string::npos) << row;
  EXPECT_EQ(term.Char(10, 18), 0xC9);                // the box's corners
  EXPECT_EQ(term.Char(71, 18), 0xBB);
  EXPECT_EQ(term.Char(10, 20), 0xC8);
  EXPECT_EQ(term.Char(71, 20), 0xBC);
  EXPECT_EQ(term.Char(80, 23), 'Q');                 // the pattern reaches the last cell of row 23
}

TEST(DoorNodeE2E, AnsiCallerSeesTheWholeCall) {
  DemoBbs bbs;
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(caller.Connected());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi));
  vtjudge::TerminalScreen term;
  term.Feed(caller.Data());
  CheckTitleScreen(term);
  EXPECT_EQ(ColumnOf(term, 18, "Enter Rumour"), 15);

  caller.Types("Hello world\r");
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  vtjudge::TerminalScreen selector;
  selector.Feed(caller.Data());
  EXPECT_EQ(ColumnOf(selector, 19, " SAVE "), 32);
  EXPECT_EQ(selector.Attr(33, 19), 0x47);            // highlighted: light grey on red
  EXPECT_EQ(ColumnOf(selector, 19, " ABORT "), 42);
  EXPECT_EQ(selector.Attr(43, 19), 0x0F);            // the other: white on black
  EXPECT_NE(caller.Data().find("Hello world"), std::string::npos);  // echoed as typed

  caller.Types("\r");
  ASSERT_TRUE(caller.WaitFor("Rumour Saved"));
  // The credits clear the screen right after: judge the screen as it was then.
  vtjudge::TerminalScreen saved;
  const std::string& all = caller.Data();
  saved.Feed(all.substr(0, all.find("Rumour Saved") + 12));
  EXPECT_EQ(ColumnOf(saved, 19, "Rumour Saved"), 35);  // centred: 41 - 12 div 2
  ASSERT_TRUE(caller.WaitFor("Another Qel Production", 20000));
  ASSERT_TRUE(caller.WaitClosed(20000));
  vtjudge::TerminalScreen credits;
  credits.Feed(caller.Data());
  EXPECT_EQ(ColumnOf(credits, 1, "Qel!Rumour v0.4"), 1);
  EXPECT_EQ(ColumnOf(credits, 1, "Coded By QuOrTaLiNe"), 20);
  EXPECT_EQ(ColumnOf(credits, 2, "Another Qel Production"), 1);
  EXPECT_EQ(credits.Attr(1, 2) & 0x0F, 7);

  EXPECT_EQ(bbs.Rumours(), std::string(24, ' ') + "Hello world\r\n");
  EXPECT_TRUE(bbs.WaitOutput("exit code 0"));
  EXPECT_NE(bbs.Output().find("node 1: Demo Caller 1 from 127.0.0.1 connected"), std::string::npos) << bbs.Output();
}

TEST(DoorNodeE2E, AvatarCallerSeesTheSamePicture) {
  DemoBbs bbs({"--avatar"});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAvatar));
  EXPECT_EQ(caller.Data().find("\x1b["), std::string::npos);  // no ANSI at all
  e2e::AvatarToAnsi avatar;
  vtjudge::TerminalScreen term;
  term.Feed(avatar.Translate(caller.Data()));
  CheckTitleScreen(term);
  SaveARumour(caller, "Avatar rumour", e2e::kRumourPromptAvatar);
  EXPECT_EQ(bbs.Rumours(), std::string(23, ' ') + "Avatar rumour\r\n");
}

TEST(DoorNodeE2E, PlainCallerGetsTextOnly) {
  DemoBbs bbs({"--plain"});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  SaveARumour(caller, "plain", e2e::kRumourPromptPlain);
  EXPECT_EQ(caller.Data().find('\x1b'), std::string::npos);
  EXPECT_NE(caller.Data().find("Rumour Saved"), std::string::npos);
  EXPECT_EQ(bbs.Rumours(), std::string(27, ' ') + "plain\r\n");
}

TEST(DoorNodeE2E, Utf8CallerGetsBoxCharactersAsUtf8AndAccentsAreStoredAsCp437) {
  DemoBbs bbs({"--utf8"});
  e2e::TelnetCaller caller(bbs.Port());
  ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi));
  EXPECT_NE(caller.Data().find("\xE2\x95\x94"), std::string::npos);  // U+2554, the box's corner
  EXPECT_EQ(caller.Data().find('\xC9'), std::string::npos);          // never the raw CP437 byte
  vtjudge::TerminalScreen term;
  term.FeedUtf8(caller.Data());
  CheckTitleScreen(term);
  caller.Types("Caf\xC3\xA9 na\xC3\xAFve\r");  // "Café naïve" typed on a UTF-8 terminal
  ASSERT_TRUE(caller.WaitFor("Save Rumour"));
  ASSERT_TRUE(caller.WaitFor(e2e::kRumourSelector));
  caller.Types("\r");
  ASSERT_TRUE(caller.WaitClosed(20000));
  EXPECT_EQ(bbs.Rumours(), std::string(25, ' ') + "Caf\x82 na\x8Bve\r\n");
}

// A UTF-8 xterm that tells its type and size and reports its cursor.
e2e::CallerTerminalProfile Xterm() {
  e2e::CallerTerminalProfile xterm;
  xterm.type = "xterm-256color";
  xterm.columns = 100;
  xterm.rows = 30;
  xterm.reportsCursor = true;
  return xterm;
}

// door-node's default: the door finds out each caller's terminal. The box
// corner reaches an xterm as U+2554 and a CP437 terminal as byte C9h; the
// probe leaves nothing on the screen (the title as today) and nothing in
// the rumour; the log names what was found.
TEST(DoorNodeE2E, EachCallersTerminalIsFoundOut) {
  const e2e::CallerTerminalProfile xterm = Xterm();
  e2e::CallerTerminalProfile syncterm;
  syncterm.type = "ANSI";
  syncterm.columns = 80;
  syncterm.rows = 25;
  syncterm.reportsCursor = true;
  syncterm.utf8 = false;
  e2e::CallerTerminalProfile threeColumns;
  threeColumns.reportsCursor = true;
  threeColumns.reportedColumn = 4;
  threeColumns.utf8 = false;
  e2e::CallerTerminalProfile silent;
  silent.utf8 = false;
  struct Case {
    const char* what;
    e2e::CallerTerminalProfile terminal;
    bool utf8;
    bool cursorAsked;
    std::string logged;
    std::string typed, stored;
  };
  const Case cases[] = {
      {"xterm", xterm, true, true, "XTERM-256COLOR, 100x30, UTF-8 by cursor report", "Caf\xC3\xA9 au lait",
       std::string(24, ' ') + "Caf\x82 au lait\r\n"},
      {"SyncTERM saying ANSI", syncterm, false, false, "ANSI, 80x25, CP437 by terminal type", "Caf\x82 noir",
       std::string(25, ' ') + "Caf\x82 noir\r\n"},
      {"a cursor moved three columns", threeColumns, false, true,
       "no terminal type, no window size, CP437 by cursor report", "three", std::string(27, ' ') + "three\r\n"},
      {"a caller who answers nothing", silent, false, true, "no terminal type, no window size, CP437, no answer",
       "silent", std::string(27, ' ') + "silent\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DemoBbs bbs;
    e2e::TelnetCaller caller(bbs.Port(), 5000, c.terminal);
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
    const auto named = std::chrono::steady_clock::now();
    ASSERT_TRUE(caller.WaitFor("Enter Rumour"));
    EXPECT_LT(std::chrono::steady_clock::now() - named, std::chrono::seconds(5));
    ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi));
    const std::string& data = caller.Data();
    EXPECT_EQ(data.find("\xE2\x95\x94") != std::string::npos, c.utf8);  // U+2554, the box's corner
    EXPECT_EQ(data.find('\xC9') != std::string::npos, !c.utf8);          // the CP437 byte
    EXPECT_EQ(caller.CursorQuestions() > 0, c.cursorAsked);
    vtjudge::TerminalScreen term;
    if (c.utf8)
      term.FeedUtf8(data);
    else
      term.Feed(data);
    CheckTitleScreen(term);
    SaveARumour(caller, c.typed);
    EXPECT_EQ(bbs.Rumours(), c.stored);
    ASSERT_TRUE(bbs.WaitOutput("exit code 0"));
    EXPECT_NE(bbs.Log().find("RA01 caller's terminal: " + c.logged + "\r\n"), std::string::npos) << bbs.Log();
  }
}

// A caller's window wider than 80 columns (told by NAWS) shows the door's
// screens as an 80-column one does: the title, judged at 120 columns, has
// the 80 columns of each row of an 80 x 25 caller's, cell by cell, and
// nothing beyond them. An 80-column window gets the bytes of a window the
// door knows nothing of.
TEST(DoorNodeE2E, AWideWindowShowsTheTitleAsAnEightyColumnOne) {
  // What the caller received up to the entry box; "" when it never came.
  const auto titleOf = [](uint16_t columns, uint16_t rows) {
    e2e::CallerTerminalProfile terminal;
    terminal.type = "ANSI";  // CP437 by its type: nothing else is asked
    terminal.columns = columns;
    terminal.rows = rows;
    terminal.utf8 = false;
    DemoBbs bbs;
    e2e::TelnetCaller caller(bbs.Port(), 5000, terminal);
    if (!e2e::AnswerNamePrompt(caller) || !caller.WaitFor(e2e::kRumourPromptAnsi)) return std::string();
    const std::string& data = caller.Data();
    return data.substr(0, data.find(e2e::kRumourPromptAnsi) + e2e::kRumourPromptAnsi.size());
  };
  const std::string narrow = titleOf(80, 25);
  const std::string wide = titleOf(120, 40);
  const std::string unknown = titleOf(0, 0);
  ASSERT_FALSE(narrow.empty());
  ASSERT_FALSE(wide.empty());
  EXPECT_EQ(narrow, unknown);
  vtjudge::TerminalScreen eighty(25, 80);
  eighty.Feed(narrow);
  CheckTitleScreen(eighty);
  vtjudge::TerminalScreen wider(40, 120);
  wider.Feed(wide);
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      ASSERT_EQ(wider.Char(col, row), eighty.Char(col, row)) << "column " << col << ", row " << row;
      ASSERT_EQ(wider.Attr(col, row), eighty.Attr(col, row)) << "column " << col << ", row " << row;
    }
    EXPECT_EQ(wider.RowText(row).substr(80).find_first_not_of(' '), std::string::npos) << "row " << row;
  }
  for (int row = 26; row <= 40; ++row) EXPECT_EQ(wider.RowText(row).find_first_not_of(' '), std::string::npos) << row;
}

// --cp437 and --utf8 force the code page: nothing is asked of the caller.
TEST(DoorNodeE2E, AForcedCodePageAsksNothing) {
  const e2e::CallerTerminalProfile xterm = Xterm();
  for (const char* option : {"--cp437", "--utf8"}) {
    SCOPED_TRACE(option);
    DemoBbs bbs({option});
    e2e::TelnetCaller caller(bbs.Port(), 5000, xterm);
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller));
    ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi));
    EXPECT_EQ(caller.CursorQuestions(), 0);
    EXPECT_EQ(caller.Data().find("\x1b[6n"), std::string::npos);
    EXPECT_EQ(caller.Data().find('\xC9') != std::string::npos, std::string(option) == "--cp437");
    SaveARumour(caller, "forced");
    ASSERT_TRUE(bbs.WaitOutput("exit code 0"));
    EXPECT_EQ(bbs.Log().find("caller's terminal"), std::string::npos) << bbs.Log();
  }
}

TEST(DoorNodeE2E, FourCallersAtOnceOnFourNodes) {
  DemoBbs bbs;
  std::vector<std::unique_ptr<e2e::TelnetCaller>> callers;
  for (int i = 0; i < 4; ++i) {
    callers.push_back(std::make_unique<e2e::TelnetCaller>(bbs.Port()));
    ASSERT_TRUE(e2e::AnswerNamePrompt(*callers.back())) << i;
    ASSERT_TRUE(callers.back()->WaitFor("Enter Rumour")) << i;
  }
  // All four are in the door: each node announced in its USERDOES file.
  for (int n = 1; n <= 4; ++n)
    EXPECT_TRUE(fs::exists(bbs.Tree() + "/ra/UserDoes." + std::to_string(n))) << n;
  for (int i = 0; i < 4; ++i) callers[i]->Types("rumour " + std::to_string(i + 1) + "\r");
  for (auto& c : callers) ASSERT_TRUE(c->WaitFor("Save Rumour"));
  for (auto& c : callers) c->Types("\r");
  for (auto& c : callers) ASSERT_TRUE(c->WaitClosed(20000));
  // One after the other, the nth caller is the nth call and gets node n.
  for (int n = 1; n <= 4; ++n) {
    const std::string node = std::to_string(n);
    ASSERT_TRUE(bbs.WaitOutput("node " + node + ": Demo Caller " + node + " from 127.0.0.1 ended, exit code 0"))
        << bbs.Output();
  }
  for (int n = 1; n <= 4; ++n) {
    EXPECT_FALSE(fs::exists(bbs.Tree() + "/ra/UserDoes." + std::to_string(n))) << n;
    std::string e = e2e::ReadFile(bbs.Tree() + "/node" + std::to_string(n) + "/EXITINFO.BBS");
    ASSERT_GE(e.size(), exitinfo::kSize);
    EXPECT_EQ(static_cast<uint8_t>(e[exitinfo::timeOfCreation.offset]), 5) << n;  // HH:MM written back
  }
  std::string rumours = bbs.Rumours();
  for (int i = 1; i <= 4; ++i) EXPECT_NE(rumours.find("rumour " + std::to_string(i) + "\r\n"), std::string::npos) << rumours;
  EXPECT_EQ(std::count(rumours.begin(), rumours.end(), '\n'), 4);
}

}  // namespace
