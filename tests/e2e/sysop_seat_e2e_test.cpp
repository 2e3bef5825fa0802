// A remote call from the sysop's seat: the built door on a pseudo-terminal
// as the sysop's terminal, the caller on a socket. The sysop sees the
// caller's picture on rows 1-23 and the status line on rows 24-25; the
// status line and the sysop's page keys never send a byte to the caller.
#include <gtest/gtest.h>

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#include "support/rumour_screens.h"
#include "support/sysop_seat_call.h"

namespace {

// Keys as an xterm sends them.
const std::string kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR", kF4 = "\x1bOS", kF5 = "\x1b[15~",
                  kF9 = "\x1b[20~", kF10 = "\x1b[21~";
const std::string kAltN = "\x1bn", kAltQ = "\x1bq", kUp = "\x1b[A";

const std::string kBlankRow(80, ' ');

// Cells of rows 1-23 where the caller's terminal and the sysop's differ, in
// character or colour, as "col,row" with both cells.
std::string SeatDifferences(e2e::SysopSeatCall& call) {
  std::string out;
  vtjudge::TerminalScreen& caller = call.CallerScreen();
  vtjudge::TerminalScreen& sysop = call.Door().SysopScreen();
  int shown = 0;
  for (int row = 1; row <= 23; ++row)
    for (int col = 1; col <= 80; ++col) {
      if (caller.Char(col, row) == sysop.Char(col, row) && caller.Attr(col, row) == sysop.Attr(col, row)) continue;
      if (++shown > 10) continue;
      out += std::to_string(col) + "," + std::to_string(row) + ": caller '" + char(caller.Char(col, row)) + "'/" +
             std::to_string(caller.Attr(col, row)) + " sysop '" + char(sysop.Char(col, row)) + "'/" +
             std::to_string(sysop.Attr(col, row)) + "\n";
    }
  if (shown > 10) out += std::to_string(shown) + " cells in all\n";
  return out;
}

// Page 1 of the status line is whole for the caller with these minutes:
// both its rows drawn to their ends, in the status colours.
bool PageOneShown(e2e::SysopSeatCall& call, const std::string& minutes) {
  const std::string top = call.SysopRow(24), bottom = call.SysopRow(25);
  if (top.find("[Line: 1]") == std::string::npos || bottom.find("[F9]=Help") == std::string::npos ||
      bottom.find("Time: " + minutes + " mins") == std::string::npos)
    return false;
  for (int row = 24; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (call.Door().SysopScreen().Attr(col, row) != 0x70) return false;
  return true;
}

// The caller's status line as page 1 draws it for the tree's caller.
void ExpectPageOne(e2e::SysopSeatCall& call, const std::string& minutes) {
  const std::string top = call.SysopRow(24), bottom = call.SysopRow(25);
  EXPECT_EQ(top.substr(0, 38), "Joe Caller of Springfield at 38400 bps") << top;
  EXPECT_EQ(top.substr(58, 9), "[PAGE ON]") << top;
  EXPECT_EQ(top.substr(69, 9), "[Line: 1]") << top;
  EXPECT_EQ(bottom.substr(0, 22), "Security: 100   Time: ") << bottom;
  EXPECT_EQ(bottom.substr(22, minutes.size() + 5), minutes + " mins") << bottom;
  EXPECT_EQ(bottom.substr(43, 6), "[ANSI]") << bottom;
  EXPECT_EQ(bottom.substr(69, 9), "[F9]=Help") << bottom;
  // The tree's status colours: black on light grey, both rows whole.
  for (int row = 24; row <= 25; ++row)
    for (int col = 1; col <= 80; ++col)
      if (call.Door().SysopScreen().Attr(col, row) != 0x70) {
        ADD_FAILURE() << "status colour at " << col << "," << row << ": "
                      << int(call.Door().SysopScreen().Attr(col, row));
        return;
      }
}

// On a 16-colour and on an 8-colour sysop's terminal (bright colours as bold).
class BothSeatsE2E : public ::testing::TestWithParam<const char*> {};

TEST_P(BothSeatsE2E, SamePictureAndOnlyTheSysopSeesTheStatusLine) {
  e2e::SysopSeatCall call;
  call.Start({{"TERM", GetParam()}});
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(18, "Enter Rumour"));
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourPromptAnsi)) << call.CallerTail();
  call.Until([&] { return call.SeatsAgree(0) && PageOneShown(call, "60"); });
  ASSERT_EQ(call.CallerRow(1).substr(0, 15), "Qel!Rumour v0.4");
  EXPECT_EQ(SeatDifferences(call), "");
  ExpectPageOne(call, "60");
  // The caller's two bottom rows stay empty: the status line is the sysop's own.
  EXPECT_EQ(call.CallerRow(24), kBlankRow);
  EXPECT_EQ(call.CallerRow(25), kBlankRow);

  // A hot key changes the status line on the sysop's side only.
  std::size_t sent = call.Caller().Received().size();
  call.Door().SysopTypes(kAltN);
  ASSERT_TRUE(call.WaitSysopRow(25, "[SN]")) << call.SysopRow(25);
  EXPECT_EQ(call.SysopRow(25).substr(38, 4), "[SN]");
  EXPECT_TRUE(call.CallerGotNothingSince(sent)) << call.Caller().Received().substr(sent);

  // The selector, with its highlighted button, is the same picture too.
  call.Caller().Send("Both seats\r");
  ASSERT_TRUE(call.WaitCaller("Save Rumour"));
  ASSERT_TRUE(call.WaitSysopRow(19, "ABORT"));
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourSelector));
  call.SeatsAgree();
  EXPECT_EQ(SeatDifferences(call), "");
  EXPECT_NE(call.CallerRow(19).find(" SAVE "), std::string::npos) << call.CallerRow(19);

  call.Caller().Send("\r");
  EXPECT_EQ(call.WaitExit(), 0) << call.CallerTail();
  const std::string& got = call.Caller().Received();
  for (const char* text : {"Springfield at", "Security:", "[SN]", "[F9]=Help"})
    EXPECT_EQ(got.find(text), std::string::npos) << text << " reached the caller";
  EXPECT_TRUE(call.ExitInfoWrittenBack({"sysopNext"}));
  EXPECT_TRUE(call.ExitInfoNow().Get(exitinfo::sysopNext));
}

INSTANTIATE_TEST_SUITE_P(SysopTerminals, BothSeatsE2E, ::testing::Values("xterm-256color", "xterm"),
                         [](const auto& info) { return std::string(info.param) == "xterm" ? "Xterm" : "Xterm256"; });

// F1-F5, F9 and F10 choose the page; F10 gives rows 24-25 back. The page
// chosen last goes back to the BBS in the caller's record.
TEST(SysopSeatE2E, FunctionKeysSwitchPagesWithoutAByteToTheCaller) {
  e2e::SysopSeatCall call;
  call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(24, "Joe Caller of Springfield"));
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourPromptAnsi)) << call.CallerTail();
  ASSERT_TRUE(call.Until([&] { return call.SeatsAgree(0) && PageOneShown(call, "60"); }));
  const std::size_t sent = call.Caller().Received().size();
  std::vector<std::string> above;
  for (int row = 1; row <= 23; ++row) above.push_back(call.SysopRow(row));

  struct Page {
    std::string key;
    int row;
    std::string start;  // what the row begins with
  };
  const Page pages[] = {
      {kF2, 24, "Voice#: "},
      {kF3, 24, "UpLoads: "},
      {kF3, 25, "Flags: (A):"},
      {kF4, 24, "Last Caller: "},
      {kF4, 25, "Next Event: none, errlvl: 0"},
      {kF5, 24, "Msgs posted    : "},
      {kF9, 24, "ALT: [C]hat [E]dit [J]Dos shell"},
      {kF1, 24, "Joe Caller of Springfield at 38400 bps"},
  };
  for (const Page& p : pages) {
    SCOPED_TRACE(p.start);
    call.Door().SysopTypes(p.key);
    EXPECT_TRUE(call.WaitSysopRow(p.row, p.start, 5000)) << call.SysopRow(p.row);
    EXPECT_EQ(call.SysopRow(p.row).rfind(p.start, 0), 0u) << call.SysopRow(p.row);
  }
  call.Door().SysopTypes(kF10);
  ASSERT_TRUE(call.Until([&] { return call.SysopRow(24) == kBlankRow && call.SysopRow(25) == kBlankRow; }, 5000))
      << call.SysopRow(24) << "\n" << call.SysopRow(25);
  call.Door().SysopTypes(kF4);
  ASSERT_TRUE(call.WaitSysopRow(24, "Last Caller: "));
  ASSERT_TRUE(call.WaitSysopRow(25, "Next Event: "));
  call.Until([&] {
    for (int row = 1; row <= 23; ++row)
      if (call.SysopRow(row) != above[row - 1]) return false;
    return true;
  });
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(call.SysopRow(row), above[row - 1]) << "row " << row;
  EXPECT_TRUE(call.CallerGotNothingSince(sent)) << "a page key sent bytes to the caller: "
                                                << call.Caller().Received().substr(sent);

  call.Door().SysopTypes(kAltQ);
  EXPECT_EQ(call.WaitExit(), 0);
  EXPECT_TRUE(call.ExitInfoWrittenBack({"statusLine"}));
  EXPECT_EQ(call.ExitInfoNow().Get(exitinfo::statusLine), 4);
}

// Alt-N shows "[SN]" and takes it away again; Up gives the caller a minute,
// on page 1 at once and in the record the BBS gets back.
TEST(SysopSeatE2E, SysopNextAndAMinuteMore) {
  e2e::SysopSeatCall call;
  call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(25, "Time: 60 mins"));
  call.Door().SysopTypes(kAltN);
  ASSERT_TRUE(call.WaitSysopRow(25, "[SN]", 5000)) << call.SysopRow(25);
  EXPECT_EQ(call.SysopRow(25).substr(38, 4), "[SN]");
  call.Door().SysopTypes(kAltN);
  EXPECT_TRUE(call.WaitSysopRowLacks(25, "[SN]", 5000)) << call.SysopRow(25);

  call.Door().SysopTypes(kUp);
  ASSERT_TRUE(call.WaitSysopRow(25, "Time: 61 mins", 5000)) << call.SysopRow(25);
  call.Until([&] { return PageOneShown(call, "61"); });
  ExpectPageOne(call, "61");

  call.Caller().Send("A minute more\r");
  ASSERT_TRUE(call.WaitCaller("Save Rumour"));
  call.Caller().Send("\r");
  EXPECT_EQ(call.WaitExit(), 0) << call.CallerTail();
  EXPECT_TRUE(call.ExitInfoWrittenBack({"timeLimit", "elapsed"}));
  ExitInfoImage after = call.ExitInfoNow();
  EXPECT_EQ(after.Get(exitinfo::timeLimit), 61);
  EXPECT_EQ(after.Get(exitinfo::elapsed), -1);
  EXPECT_FALSE(after.Get(exitinfo::sysopNext));
}

// A sysop's terminal of 80 x 24 (the usual default) has a row too few: it
// shows rows 1-23 as they are and, on its last row, says that it is too
// small; grown to 80 x 25 it shows the whole picture with the status line.
TEST(SysopSeatE2E, ATerminalTooSmallSaysSoAndTheWholePictureComesBackWhenItGrows) {
  e2e::SysopSeatCall call;
  call.SysopTerminalSize(24, 80);
  call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  ASSERT_TRUE(call.WaitSysopRow(24, "Terminal 80x24 is smaller than the door's 80x25 screen")) << call.SysopRow(24);
  call.WaitSysopRow(24, "enlarge it to see all");
  ASSERT_TRUE(call.WaitCaller(e2e::kRumourPromptAnsi)) << call.CallerTail();
  call.SeatsAgree();
  EXPECT_EQ(call.SysopRow(24).rfind("Terminal 80x24 is smaller than the door's 80x25 screen; enlarge it to see all", 0),
            0u)
      << call.SysopRow(24);
  EXPECT_EQ(SeatDifferences(call), "");

  call.Door().ResizeSysop(25, 80);
  ASSERT_TRUE(call.WaitSysopRow(25, "[F9]=Help")) << call.SysopRow(25);
  call.Until([&] { return call.SeatsAgree(0) && PageOneShown(call, "60"); });
  ExpectPageOne(call, "60");
  EXPECT_EQ(SeatDifferences(call), "");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(call.SysopRow(row).find("smaller"), std::string::npos) << row;

  call.Door().SysopTypes(kAltQ);
  EXPECT_EQ(call.WaitExit(), 0);
}

// Status page 2 shows the caller's age from the two-digit birth year of the
// record: years above this year's two digits are of the 1900s. The ages are
// worked out here from full years and today's date.
struct Birth {
  const char* name;
  int year;             // the full year of birth
  bool laterThisYear;   // the birthday is still to come this year (else 1 January)
};

void PrintTo(const Birth& b, std::ostream* os) { *os << b.name; }

class CallerAgeE2E : public ::testing::TestWithParam<Birth> {};

TEST_P(CallerAgeE2E, PageTwoShowsTheAgeInWholeYears) {
  const Birth& b = GetParam();
  std::time_t now = std::time(nullptr);
  std::tm today{};
  localtime_r(&now, &today);
  std::tm tomorrow = today;
  tomorrow.tm_mday += 1;
  std::mktime(&tomorrow);
  // On 31 December no birthday is later this year: 1 January stands in.
  const bool stillToCome = b.laterThisYear && tomorrow.tm_year == today.tm_year;
  const int month = stillToCome ? tomorrow.tm_mon + 1 : 1, day = stillToCome ? tomorrow.tm_mday : 1;
  const std::string age = std::to_string(today.tm_year + 1900 - b.year - (stillToCome ? 1 : 0));
  char date[16];
  std::snprintf(date, sizeof date, "%02d-%02d-%02d", month % 100, day % 100, b.year % 100);

  e2e::SysopSeatCall call;
  call.ChangeExitInfo([&](ExitInfoImage& e) { e.Set(exitinfo::birthDate, PString(date)); });
  call.Start();
  ASSERT_TRUE(call.WaitCaller("Enter Rumour")) << call.CallerTail();
  call.Door().SysopTypes(kF2);
  ASSERT_TRUE(call.WaitSysopRow(25, "Birthdate : ")) << call.SysopRow(25);
  call.WaitSysopRow(25, "Age : ");
  EXPECT_EQ(call.SysopRow(25).substr(47, 7 + age.size()), "Age : " + age + " ") << "born " << date << ": " << call.SysopRow(25);
  call.Door().SysopTypes(kAltQ);
  EXPECT_EQ(call.WaitExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Births, CallerAgeE2E,
                         ::testing::Values(Birth{"In1974", 1974, false}, Birth{"In1999LaterThisYear", 1999, true},
                                           Birth{"In2005", 2005, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
