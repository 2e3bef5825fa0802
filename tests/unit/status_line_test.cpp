// The sysop status line: the ten pages as laid out on rows 24 and 25, their
// colours, the fields refreshed without a page change, the door's window and
// cursor around the status rows, and the caller's age.
#include "comm/terminal.h"
#include "door/door_hooks.h"
#include "sysop/status_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "core/call_facts.h"
#include "core/records/language_layout.h"
#include "support/sysop_fixture.h"
#include "services/language_state.h"

using namespace qova::rt;

namespace {

using sysoptest::kChatAttr;
using sysoptest::kStatusAttr;

// An 80-column row with each text placed at its 1-based column.
std::string Layout(const std::vector<std::pair<int, std::string>>& parts) {
  // The row starts as 80 blanks, so comparing a whole row with it also checks that the columns
  // between the texts hold nothing.
  std::string row(80, ' ');
  for (const auto& [col, text] : parts) {
    // A column is 1-based and the string 0-based, hence col - 1. "[F9]=Help" at column 70 takes 69
    // + 9 = 78 characters and fits. A text running past column 80 would make replace lengthen the
    // row, so the check names that text instead of leaving a puzzling mismatch later.
    EXPECT_LE(col - 1 + text.size(), 80u) << text;
    row.replace(col - 1, text.size(), text);
  }
  return row;
}

class StatusLineTest : public sysoptest::SysopTest {
 protected:
  // Points door at the test's own directory and puts a PageStat.RA there before a page is drawn.
  // raPath lives in the global door, so a test that calls ResetDoor has to set it again.
  StatusLineTest() {
    door.raPath = PString(root_.string() + "/");
    SetPagingSwitch(2);  // paging off: the page-1 marker says OFF whatever the hours
  }
  // The temporary stream is closed at the end of the statement, so the new value is on disk before
  // the next ShowStatusPage. Opening it also truncates the file, which lets a test switch from 3
  // to 2 with no remains of the old value.
  void SetPagingSwitch(int value) { std::ofstream(root_ / "PageStat.RA") << value << "\r\n"; }
  void Set(records::Text f, const char* s) { door.exitInfo.Set(f, PString(s)); }
};

// ---- Page 1 -------------------------------------------------------------------

struct PageOneCase {
  const char* name;
  // A plain function pointer, so a setup works on the global door alone and cannot reach the
  // fixture. It has to run after ResetDoor, which would otherwise wipe out what it sets.
  void (*setUp)();
  std::string top, bottom;
};

// Sets what the left and right markers of page 1 depend on. The suffix "ARQ" has no slash of its
// own, so the speed reads 14400/ARQ; sysopNext gives [SN], and node 3 is padded to two places as
// "[Line: 3]".
void RemoteEmsiCaller() {
  door.exitInfo.Set(exitinfo::userName, "John Smith");
  door.exitInfo.Set(exitinfo::location, "Springfield");
  door.exitInfo.Set(exitinfo::baud, 14400);
  door.exitInfo.Set(exitinfo::errorFreeConnect, true);
  door.modem.Set(modem::errorFreeSuffix, "ARQ");
  door.exitInfo.Set(exitinfo::emsiCall, true);
  door.exitInfo.Set(exitinfo::security, 100);
  door.exitInfo.Set(exitinfo::timeLimit, 45);
  door.exitInfo.Set(exitinfo::sysopNext, true);
  door.ansi = true;
  door.avatar = true;
  door.nodeNumber = 3;
}

// The two-digit node fills both places of "[Line:12]". With ripMode on, [RIP] stands at column 44,
// where [ANSI] would be.
void LocalRipSysop() {
  door.exitInfo.Set(exitinfo::userName, "Sysop");
  door.exitInfo.Set(exitinfo::location, "Here");
  door.exitInfo.Set(exitinfo::baud, 0);
  door.exitInfo.Set(exitinfo::security, 1000);
  door.exitInfo.Set(exitinfo::timeLimit, 60);
  door.exitInfo.Set(exitinfo::ripMode, true);
  door.ansi = true;  // RIP wins over the terminal markers
  door.nodeNumber = 12;
}

// The suffix brings its own slash and must not get a second one: 2400/V42. Both numbers are the
// largest that 16 bits hold. A five-digit level leaves one blank before "Time:", and the minutes
// still start at column 23, since 10 + 5 + 1 + 6 = 22 characters come before them.
void SlashSuffixAvatarOnly() {
  door.exitInfo.Set(exitinfo::userName, "Al");
  door.exitInfo.Set(exitinfo::location, "Oslo");
  door.exitInfo.Set(exitinfo::baud, 2400);
  door.exitInfo.Set(exitinfo::errorFreeConnect, true);
  door.modem.Set(modem::errorFreeSuffix, "/V42");
  door.exitInfo.Set(exitinfo::security, 65535);
  door.exitInfo.Set(exitinfo::timeLimit, 65535);
  door.avatar = true;
}

// The name, " of " and the place need 35 + 4 + 25 = 64 columns, but [EMSI] stands at column 52.
// The text is cut to 50, which leaves 11 letters of the place and no speed, and column 51 stays
// blank.
void LongNameAndPlace() {
  door.exitInfo.Set(exitinfo::userName, PString(std::string(35, 'N')));
  door.exitInfo.Set(exitinfo::location, PString(std::string(25, 'L')));
  door.exitInfo.Set(exitinfo::baud, 28800);
  door.exitInfo.Set(exitinfo::emsiCall, true);
}

TEST_F(StatusLineTest, PageOneLaysOutTheCallAndItsMarkers) {
  const std::vector<PageOneCase> cases = {
      {"remote EMSI caller", RemoteEmsiCaller,
       Layout({{1, "John Smith of Springfield at 14400/ARQ bps"},
               {52, "[EMSI]"},
               {59, "[PAGE OFF]"},
               {70, "[Line: 3]"}}),
       Layout({{1, "Security: 100   Time: 45 mins"},
               {39, "[SN]"},
               {44, "[ANSI]"},
               {51, "[AVT]"},
               {70, "[F9]=Help"}})},
      // Baud 0 shows as 0 bps; a level of 1000 is padded so the minutes still start at column 23.
      {"local RIP sysop", LocalRipSysop,
       Layout({{1, "Sysop of Here at 0 bps"}, {59, "[PAGE OFF]"}, {70, "[Line:12]"}}),
       Layout({{1, "Security: 1000  Time: 60 mins"}, {44, "[RIP]"}, {70, "[F9]=Help"}})},
      {"suffix with its own slash", SlashSuffixAvatarOnly,
       Layout({{1, "Al of Oslo at 2400/V42 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
       Layout({{1, "Security: 65535 Time: 65535 mins"}, {51, "[AVT]"}, {70, "[F9]=Help"}})},
      // The top row is cut to make room for the markers.
      {"long name and place", LongNameAndPlace,
       Layout({{1, std::string(35, 'N') + " of " + std::string(11, 'L')},
               {52, "[EMSI]"},
               {59, "[PAGE OFF]"},
               {70, "[Line: 1]"}}),
       Layout({{1, "Security: 0     Time: 0 mins"}, {70, "[F9]=Help"}})},
  };
  for (const auto& c : cases) {
    // door is global, so each case starts from a reset to keep the fields of the case before out
    // of its rows. The colours and raPath go with the reset and are set again before the case's
    // own setup.
    ResetDoor();
    door.config.Set(config::statusBackground, 7);
    door.config.Set(config::chatForeground, 7);
    door.raPath = PString(root_.string() + "/");
    c.setUp();
    // Page 1 is already shown from the second case on. The plain number 1 would then draw nothing,
    // while 11 draws it again with the new fields.
    ShowStatusPage(11);
    EXPECT_EQ(Row(24), c.top) << c.name;
    EXPECT_EQ(Row(25), c.bottom) << c.name;
    EXPECT_EQ(StatusPage(), 1) << c.name;
  }
}

TEST_F(StatusLineTest, PagingMarkerFollowsThePagingSwitch) {
  // The switch is read at each full draw and not kept from the first one: the same page shows ON
  // for 3 and then OFF for 2. "[PAGE ON]" is one character shorter, so it ends at column 67
  // instead of 68.
  SetPagingSwitch(3);
  ShowStatusPage(11);
  EXPECT_EQ(Cols(24, 59, 67), "[PAGE ON]");
  SetPagingSwitch(2);
  ShowStatusPage(11);
  EXPECT_EQ(Cols(24, 59, 68), "[PAGE OFF]");
}

// ---- Pages 2 to 10 -------------------------------------------------------------

TEST_F(StatusLineTest, PagesTwoToFiveShowTheCallersRecord) {
  Set(exitinfo::voicePhone, "555-1234");
  Set(exitinfo::dataPhone, "555-9876");
  Set(exitinfo::lastTime, "21:04");
  // Dates are kept month first and shown as day, month name and year: 03-05-96 becomes 05-Mar-96.
  Set(exitinfo::lastDate, "03-05-96");
  Set(exitinfo::firstDate, "01-02-90");
  Set(exitinfo::birthDate, "03-15-70");  // today is 1996-03-06: still 25
  door.exitInfo.Set(exitinfo::timesCalled, 42);
  door.exitInfo.Set(exitinfo::uploadsK, 1234);
  door.exitInfo.Set(exitinfo::uploads, 5);
  door.exitInfo.Set(exitinfo::downloadsK, 99);
  door.exitInfo.Set(exitinfo::downloads, 3);
  // Each of the four flag bytes becomes eight marks, with bit 0 leftmost. 1 gives X-------, 5
  // (bits 0 and 2) gives X-X-----, and 255 gives eight X. The third byte is not set here and shows
  // as eight dashes.
  door.exitInfo.Raw()[exitinfo::flags.offset + 0] = 1;
  door.exitInfo.Raw()[exitinfo::flags.offset + 1] = 5;
  door.exitInfo.Raw()[exitinfo::flags.offset + 3] = 255;
  Set(exitinfo::lastCaller, "Jane Doe");
  door.exitInfo.Set(exitinfo::totalCalls, 12345);
  door.exitInfo.Set(exitinfo::eventStatus, 1);
  Set(exitinfo::eventStartTime, "03:30");
  door.exitInfo.Set(exitinfo::eventErrorLevel, 5);
  // Blanks on both sides are dropped when the comment is shown, so the row reads "Com: Nice guy".
  Set(exitinfo::comment, "  Nice guy  ");
  door.exitInfo.Set(exitinfo::msgsPosted, 17);
  door.exitInfo.Set(exitinfo::lastRead, 300);
  door.exitInfo.Set(exitinfo::group, 4);
  door.exitInfo.Set(exitinfo::credit, 250);
  Set(exitinfo::handle, "Johnny");
  services::LanguageStateForTest().record.Set(language::languageName, "Deutsch");

  struct Case {
    uint8_t page;
    std::string top, bottom;
  };
  const std::vector<Case> cases = {
      {2, Layout({{1, "Voice#: 555-1234"}, {23, "Last Call    : 21:04 on 05-Mar-96  First Call : 02-Jan-90"}}),
       Layout({{1, "Data #: 555-9876"}, {23, "Times Called : 42"}, {48, "Age : 25"}, {59, "Birthdate : 15-Mar-70"}})},
      {3, Layout({{1, "UpLoads: 1234k, 5 files"}, {33, "Downloads: 99k, 3 files"}}),
       Layout({{1, "Flags: (A):X-------  (B):X-X-----  (C):--------  (D):XXXXXXXX"}})},
      {4, Layout({{1, "Last Caller: Jane Doe    Total System Calls : 12345"}, {68, "[Time:12:00]"}}),
       Layout({{1, "Next Event: 03:30, errlvl: 5, Com: Nice guy"}})},
      // A seven-letter language name ends at column 65.
      {5, Layout({{1, "Msgs posted    : 17"}, {30, "Highread : 300"}, {59, "Deutsch"}, {68, "Group : 4"}}),
       Layout({{1, "Netmail credit : 250"}, {30, "Handle   : Johnny"}})},
  };
  // The pages are drawn one after another over the same two rows. Comparing all 80 columns
  // therefore also shows that nothing of the page before is left behind.
  for (const auto& c : cases) {
    ShowStatusPage(c.page + 10);
    EXPECT_EQ(Row(24), c.top) << "page " << int(c.page);
    EXPECT_EQ(Row(25), c.bottom) << "page " << int(c.page);
  }
}

TEST_F(StatusLineTest, PageFourWithoutAnEventOrComment) {
  // Event status 0 shows "none" even though a start time is recorded. A comment of blanks counts
  // as empty, and then the "Com:" label is left out too.
  door.exitInfo.Set(exitinfo::eventStatus, 0);
  Set(exitinfo::eventStartTime, "03:30");
  Set(exitinfo::comment, "   ");
  ShowStatusPage(14);
  EXPECT_EQ(Row(25), Layout({{1, "Next Event: none, errlvl: 0"}}));
}

TEST_F(StatusLineTest, PageSevenLabelsTheEmsiSoftwareAndRequests) {
  ShowStatusPage(17);
  EXPECT_EQ(Row(24), Layout({{1, "EMSI: this call did not start with an EMSI handshake"}}));
  EXPECT_EQ(Row(25), std::string(80, ' '));

  door.exitInfo.Set(exitinfo::emsiCall, true);
  Set(exitinfo::emsiSoftware, "FrontDoor 2.12");
  Set(exitinfo::emsiRequests, "ZAP,ARC");
  ShowStatusPage(17);
  // The last word of the software (its version) moves down; the requests end at column 79.
  EXPECT_EQ(Row(24), Layout({{1, "EMSI software: FrontDoor"}}));
  EXPECT_EQ(Row(25), Layout({{1, "Version & requests: 2.12"}, {73, "ZAP,ARC"}}));

  // A name of one word stays on the top row and the version is left empty. "Binkley" is shorter
  // than "FrontDoor", so the comparison also shows that the old letters are erased.
  Set(exitinfo::emsiSoftware, "Binkley");
  ShowStatusPage(17);
  EXPECT_EQ(Row(24), Layout({{1, "EMSI software: Binkley"}}));
  EXPECT_EQ(Row(25), Layout({{1, "Version & requests:"}, {73, "ZAP,ARC"}}));
}

TEST_F(StatusLineTest, FixedPagesSixEightAndNine) {
  ShowStatusPage(16);
  for (int row : {24, 25}) {
    std::string text = Row(row);
    std::size_t first = text.find_first_not_of(' ');
    std::size_t last = text.find_last_not_of(' ');
    // An assertion that ends the test, because on a blank row both positions are npos and the
    // margins worked out from them would mean nothing.
    ASSERT_NE(first, std::string::npos) << "row " << row;
    // Centred on the 80 columns: as many blanks on the left as on the
    // right, an odd one on the left.
    const std::size_t left = first, right = 79 - last;
    EXPECT_TRUE(left == right || left == right + 1) << "row " << row << " is not centred: " << text;
  }

  // Until callerTerminal is filled in, page 6 keeps its ordinary top row without a terminal line.
  EXPECT_EQ(Row(24).find("Caller's terminal"), std::string::npos);

  // A line with `auto`: the top row names the caller's terminal, centred,
  // cut to the row however long the type.
  using Found = platform::CallerTerminal::Found;
  // The second member picks the character set named on the row: true gives UTF-8, false CP437. The
  // first one picks the ending, "by cursor report" or "by terminal type".
  door.callerTerminal = {Found::kCursorReport, true, "XTERM-256COLOR", 100, 30};
  ShowStatusPage(16);
  const std::string line = "Caller's terminal: XTERM-256COLOR, 100x30, UTF-8 by cursor report";
  // 65 characters: 8 blanks on the left, 7 on the right, the line from column 9.
  EXPECT_EQ(Row(24), Layout({{9, line}}));
  // The whole line would be 19 + 40 + 9 + 7 + 17 = 92 characters. It starts at column 1 and loses
  // its last 12.
  door.callerTerminal = {Found::kTerminalType, false, std::string(40, 'T'), 999, 999};
  ShowStatusPage(16);
  EXPECT_EQ(Row(24), ("Caller's terminal: " + std::string(40, 'T') + ", 999x999, CP437 by terminal type").substr(0, 80));

  // Page 8 has no text but is still a status page: its rows carry the status colour, unlike page
  // 10, which leaves them in 0x07.
  ShowStatusPage(18);
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 24), kStatusAttr);
  EXPECT_EQ(AttrAt(80, 25), kStatusAttr);

  ShowStatusPage(19);
  EXPECT_EQ(Row(24), Layout({{1, "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS"}}));
  // 79 characters with the arrows as the PC's characters 24 and 25.
  EXPECT_EQ(Row(25),
            Layout({{1, "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats"}}));
  EXPECT_EQ(Row(25).find_last_not_of(' '), 78u);
}

// ---- Colours and the chat marker -----------------------------------------------

TEST_F(StatusLineTest, StatusColoursAndTheBlinkingChatMarker) {
  door.config.Set(config::statusForeground, 14);
  door.config.Set(config::statusBackground, 1);
  door.config.Set(config::chatForeground, 12);
  door.config.Set(config::chatBackground, 4);
  door.exitInfo.Set(exitinfo::wantsChat, true);
  // The door's colour differs from both status colours, so a draw that used it, or that left its
  // own colour behind, would show up in the checks below.
  comm::SetLocalAttr(0x1F);
  ShowStatusPage(11);
  EXPECT_EQ(Cols(25, 57, 68), "[WANTS CHAT]");
  for (int row : {24, 25}) {
    for (int col = 1; col <= 80; ++col) {
      bool marker = row == 25 && col >= 57 && col <= 68;
      // An attribute is background times 16 plus foreground: 1 and 14 give 0x1E. The marker has 4
      // and 12, which is 0x4C, and the blink bit 0x80 makes it 0xCC.
      EXPECT_EQ(AttrAt(col, row), marker ? 0xCC : 0x1E) << "col " << col << " row " << row;
    }
  }
  EXPECT_EQ(comm::LocalAttr(), 0x1F);  // the door's own colour is left alone
}

TEST_F(StatusLineTest, WantsChatIsShownOnlyOnPageOne) {
  door.exitInfo.Set(exitinfo::wantsChat, true);
  for (uint8_t page = 2; page <= 9; ++page) {
    ShowStatusPage(page + 10);
    // The marker can come from a full draw or from a refresh, so both run on each page before the
    // row is searched.
    RefreshStatusFields();
    EXPECT_EQ(Row(25).find("[WANTS CHAT]"), std::string::npos) << "page " << int(page);
  }
  ShowStatusPage(11);
  EXPECT_EQ(Cols(25, 57, 68), "[WANTS CHAT]");
  EXPECT_EQ(AttrAt(57, 25), kChatAttr);
}

// ---- Selecting pages -----------------------------------------------------------

TEST_F(StatusLineTest, PlusTenRedrawsWhilePlainNumberDrawsOnlyANewPage) {
  ShowStatusPage(13);  // F3
  // The Z is put straight on the screen as a probe: a draw of page 3 replaces it with the U of
  // "UpLoads", and if nothing is drawn it stays.
  host_.Console().Screen().Put(1, 24, {'Z', 0x07});
  ShowStatusPage(13);  // F3 again: drawn again
  EXPECT_EQ(Cols(24, 1, 7), "UpLoads");
  host_.Console().Screen().Put(1, 24, {'Z', 0x07});
  ShowStatusPage(3);  // already shown: nothing
  EXPECT_EQ(Cols(24, 1, 1), "Z");
  EXPECT_EQ(StatusPage(), 3);
}

TEST_F(StatusLineTest, NumbersOutsideThePagesChangeNothing) {
  ShowStatusPage(12);
  host_.Console().Screen().Put(1, 24, {'Z', 0x07});
  // 0 and the numbers above 20 leave both the page and the rows as they are. 21 is ignored here,
  // but it is accepted in the next test, where the recorded statusLine is 11.
  for (uint8_t n : {0, 21, 30, 255}) {
    ShowStatusPage(n);
    EXPECT_EQ(StatusPage(), 2) << int(n);
    EXPECT_EQ(Cols(24, 1, 1), "Z") << int(n);
  }
}

TEST_F(StatusLineTest, RecordedPageAboveTenShowsNoStatusLine) {
  door.exitInfo.Set(exitinfo::statusLine, 11);
  // The cursor stands on row 25 and has to stay there. Page 11 reserves no rows, so the window
  // reaches down to 25 and nothing pushes the cursor up.
  host_.Console().Screen().SetCursorAbsolute(4, 25);
  ShowStatusPage(11 + 10);  // what start-up asks for
  EXPECT_EQ(StatusPage(), 11);
  EXPECT_EQ(host_.Console().Screen().GetWindow().bottom, 25);
  EXPECT_EQ(host_.Console().Screen().CursorRow(), 25);
  ShowStatusPage(12);  // F2 from there
  EXPECT_EQ(StatusPage(), 2);
  EXPECT_EQ(Cols(25, 1, 7), "Data #:");
  EXPECT_EQ(host_.Console().Screen().GetWindow().bottom, 23);
}

TEST_F(StatusLineTest, PageTenAndBackMovesTheWindowAndKeepsTheCursorOffTheStatusRows) {
  auto& screen = host_.Console().Screen();
  ShowStatusPage(11);
  EXPECT_EQ(screen.GetWindow(), (platform::Window{1, 1, 80, 23}));

  // Row 12 lies inside both the 23-row and the 25-row window, so a change of window has no reason
  // to move this cursor.
  screen.SetCursorAbsolute(7, 12);
  ShowStatusPage(20);  // page 10: the rows blanked in light grey on black, 25 rows for the door
  EXPECT_EQ(screen.GetWindow(), (platform::Window{1, 1, 80, 25}));
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(AttrAt(1, 24), 0x07);
  EXPECT_EQ(AttrAt(80, 25), 0x07);
  EXPECT_EQ(screen.CursorCol(), 7);
  EXPECT_EQ(screen.CursorRow(), 12);

  // Row 25 is outside the window once page 1 returns. The cursor goes up to row 23, the last one
  // left to the door, and keeps its column.
  screen.SetCursorAbsolute(10, 25);  // the door wrote on the last row meanwhile
  ShowStatusPage(11);
  EXPECT_EQ(screen.GetWindow(), (platform::Window{1, 1, 80, 23}));
  EXPECT_EQ(screen.CursorCol(), 10);
  EXPECT_EQ(screen.CursorRow(), 23);
  EXPECT_EQ(Cols(25, 1, 9), "Security:");
}

TEST_F(StatusLineTest, PageTenWhenAlreadyOffLeavesTheRowsAlone) {
  // The plus-ten form redraws other pages, but a second 20 must not blank the rows again: they
  // belong to the door by then, and its Q would be lost.
  ShowStatusPage(20);
  host_.Console().Screen().Put(1, 25, {'Q', 0x1E});
  ShowStatusPage(20);
  EXPECT_EQ(host_.Console().Screen().At(1, 25), (platform::Cell{'Q', 0x1E}));
}

// ---- Fields refreshed at every poll ---------------------------------------------

TEST_F(StatusLineTest, MinutesRefreshRewritesColumns23To32) {
  door.exitInfo.Set(exitinfo::timeLimit, 10);
  ShowStatusPage(11);
  RefreshStatusFields();
  // Fills one column more than the field has, so that a write past column 32 would show. "9 mins"
  // is six characters and gets four blanks, which also wipes out a longer old value; the longest,
  // "65535 mins", fills the ten columns exactly.
  for (int col = 23; col <= 33; ++col) host_.Console().Screen().Put(col, 25, {'#', 0x07});
  RefreshStatusFields();  // nothing changed: nothing drawn
  EXPECT_EQ(Cols(25, 23, 33), "###########");

  door.exitInfo.Set(exitinfo::timeLimit, 9);
  RefreshStatusFields();
  EXPECT_EQ(Cols(25, 23, 33), "9 mins    #");
  EXPECT_EQ(AttrAt(23, 25), kStatusAttr);
  EXPECT_EQ(AttrAt(32, 25), kStatusAttr);
}

TEST_F(StatusLineTest, ChatRequestAppearsWithoutAPageChangeButStaysUntilRedrawn) {
  door.exitInfo.Set(exitinfo::timeLimit, 10);
  ShowStatusPage(11);
  RefreshStatusFields();
  door.exitInfo.Set(exitinfo::wantsChat, true);
  RefreshStatusFields();
  EXPECT_EQ(Cols(25, 57, 68), "[WANTS CHAT]");
  EXPECT_EQ(AttrAt(57, 25), kChatAttr);

  // A refresh draws the marker when the request comes but does not take it away when the request
  // is gone. The full draw blanks the twelve columns.
  door.exitInfo.Set(exitinfo::wantsChat, false);
  RefreshStatusFields();
  EXPECT_EQ(Cols(25, 57, 68), "[WANTS CHAT]");  // erased only by a full draw
  ShowStatusPage(11);
  EXPECT_EQ(Cols(25, 57, 68), std::string(12, ' '));
}

TEST_F(StatusLineTest, PageFourClockIsRedrawnOnceAMinuteAndAfterMidnight) {
  ShowStatusPage(14);
  RefreshStatusFields();  // 12:00:00
  // This makes it 12:00:59, still the minute already shown, so the Z survives the refresh. Two
  // seconds later it is 12:01:01 and the clock is drawn over it.
  host_.AdvanceMs(59000);
  host_.Console().Screen().Put(68, 24, {'Z', 0x07});
  RefreshStatusFields();
  EXPECT_EQ(Cols(24, 68, 68), "Z");
  host_.AdvanceMs(2000);
  RefreshStatusFields();
  EXPECT_EQ(Cols(24, 68, 79), "[Time:12:01]");
  EXPECT_EQ(AttrAt(68, 24), kStatusAttr);

  host_.SetClock(23, 59, 30);
  RefreshStatusFields();
  EXPECT_EQ(Cols(24, 68, 79), "[Time:23:59]");
  // From 23:59:30, 40 seconds lead past midnight, where the ticks start from zero. A test for
  // "later than the last draw" would fail from here on and leave 23:59 standing.
  host_.AdvanceMs(40000);  // 00:00:10, the tick count started again
  RefreshStatusFields();
  EXPECT_EQ(Cols(24, 68, 79), "[Time:00:00]");
}

TEST_F(StatusLineTest, StatusLineNeverMovesTheCursor) {
  auto& screen = host_.Console().Screen();
  screen.SetCursorAbsolute(33, 9);
  door.exitInfo.Set(exitinfo::wantsChat, true);
  // Page 10 is included because it changes the door's window, and the chat request makes page 1
  // write its marker too. Neither may leave the cursor anywhere but at 33, 9.
  for (uint8_t page = 1; page <= 10; ++page) {
    ShowStatusPage(page + 10);
    RefreshStatusFields();
    EXPECT_EQ(screen.CursorCol(), 33) << "page " << int(page);
    EXPECT_EQ(screen.CursorRow(), 9) << "page " << int(page);
  }
}

// ---- The caller's age -------------------------------------------------------------

TEST_F(StatusLineTest, CallerAgeInWholeYears) {
  struct Case {
    uint16_t year;
    uint8_t month, day;
    const char* birth;
    int age;
  };
  // The age is the difference in years, less one while the birthday is still to come. On
  // 1996-03-15 a birth date of 03-16-70 gives 26 - 1 = 25. A date that cannot be read, or one
  // still to come, gives 0 and never a negative age.
  const std::vector<Case> cases = {
      {1996, 3, 15, "03-15-70", 26},  // the birthday itself
      {1996, 3, 15, "03-16-70", 25},  // the day before
      {1996, 4, 1, "03-20-70", 26},   // a later month
      {1996, 2, 28, "03-01-70", 25},  // an earlier month
      {1996, 3, 15, "13-15-70", 0},   // no month 13
      {1996, 3, 15, "00-15-70", 0},
      {1996, 3, 15, "03-32-70", 0},
      {1996, 3, 15, "03-00-70", 0},
      {1996, 3, 15, "", 0},
      {1996, 3, 15, "xx-yy-zz", 0},
      {1996, 3, 15, "03-15-96", 0},  // born this year
      // Two-digit years: one above this year's two digits is of the century before.
      {1996, 3, 15, "03-15-97", 99},  // 1897
      {2005, 6, 1, "01-01-99", 6},
      {2026, 12, 25, "01-01-99", 27},
      {2026, 12, 25, "12-31-99", 26},   // a birthday later this year
      {2026, 3, 1, "07-04-76", 49},
      {2026, 7, 4, "07-04-76", 50},
      {2026, 3, 15, "03-15-27", 99},   // 1927: the oldest two digits can say
      {2026, 10, 19, "10-20-05", 20},
      {2026, 10, 20, "10-20-05", 21},
      {2026, 3, 1, "02-29-04", 22},
      {2026, 6, 1, "05-05-26", 0},     // born this year
      {2026, 6, 1, "09-09-26", 0},     // a birth date still to come
      {2000, 1, 1, "12-31-99", 0},     // born the day before
      {2000, 12, 31, "01-01-00", 0},
  };
  for (const auto& c : cases) {
    host_.SetDate(c.year, c.month, c.day, 0);
    // CallerAge works from the birth date and the host's date alone, so no page has to be drawn
    // between the cases.
    door.exitInfo.Set(exitinfo::birthDate, PString(c.birth));
    EXPECT_EQ(CallerAge(), c.age) << c.birth << " on " << c.year << "-" << int(c.month) << "-" << int(c.day);
  }
}

}  // namespace
