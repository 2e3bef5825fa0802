// Paging the sysop (qova/node.h): answered, unanswered, given up, refused
// by the BBS's switch, the door's hours and the count of pages, judged by
// the caller's screen, the status line, the log and the console's sound.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/node.h"
#include "qova/test.h"

namespace {

using qova::ExtendedKey;
using qova::PageOutcome;
using qova::test::CallerScreen;
using qova::test::TestBbs;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A door that pages after a second and says what came of it.
// statusRow: the status line's last row on the local screen after the page.
PageOutcome PageAfterASecond(TestBbs& bbs, int waitSeconds, std::uint64_t* pagedAt = nullptr,
                             std::string* statusRow = nullptr) {
  PageOutcome outcome = PageOutcome::NotNow;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::Pause(1000);
    if (pagedAt) *pagedAt = bbs.ElapsedMs();
    outcome = qova::PageSysop("a question about the game", waitSeconds);
    qova::Pause(1000);  // the status line's next run
    if (statusRow) *statusRow = bbs.ScreenRow(25);
    qova::WriteLine("back in the door");
  }), 0);
  return outcome;
}

TEST(PageSysop, UnansweredTheCallerWaitsCountingDown) {
  TestBbs bbs;
  std::uint64_t pagedAt = 0;
  std::string statusRow;
  EXPECT_EQ(PageAfterASecond(bbs, 5, &pagedAt, &statusRow), PageOutcome::NotAnswered);
  EXPECT_GE(bbs.ElapsedMs() - pagedAt, 5900u);  // the wait and the pause after it, in whole ticks of 55 ms
  EXPECT_LT(bbs.ElapsedMs() - pagedAt, 7500u);
  // The count on the caller's screen, a second after another.
  EXPECT_TRUE(bbs.ScreenAt(pagedAt + 500).Shows("Paging the sysop...   5")) << bbs.ScreenAt(pagedAt + 500).Text();
  EXPECT_TRUE(bbs.ScreenAt(pagedAt + 2500).Shows("Paging the sysop...   3"));
  const CallerScreen end = bbs.Screen();
  EXPECT_TRUE(end.Shows("The sysop did not answer.")) << end.Text();
  EXPECT_TRUE(end.Shows("back in the door"));
  EXPECT_EQ(bbs.LocalBeeps(), 5);
  EXPECT_TRUE(Has(bbs.ActivityLog(), "Paged the sysop: a question about the game")) << bbs.ActivityLog();
  // The wish to chat stays for the sysop's status line.
  EXPECT_TRUE(Has(statusRow, "[WANTS CHAT]")) << statusRow;
}

// While the caller waits, the node's activity says so (the other nodes'
// who-is-on, the sysop's seat); afterwards it is the door's own again.
TEST(PageSysop, TheNodesActivitySaysPagingMeanwhile) {
  TestBbs bbs({.nodes = 2, .node = 1});
  bbs.SysopPressesAt(2500, ExtendedKey::AltZ);  // looks at the node's activity during the page
  std::string during, before, after;
  const auto doing = [&] {
    for (const qova::NodeCaller& c : qova::WhoIsOn())
      if (c.node == 1) return c.doing;
    return std::string();
  };
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::SetSysopHotKey(ExtendedKey::AltZ, [&] { during = doing(); });
    before = doing();
    qova::Pause(1000);
    qova::PageSysop("now", 3);
    after = doing();
  }), 0);
  EXPECT_EQ(during, "Paging the sysop");
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
}

TEST(PageSysop, TheSysopAnswersWithAltC) {
  TestBbs bbs;
  bbs.SysopPressesAt(3000, ExtendedKey::AltC);   // answers: the chat starts
  bbs.SysopTypesAt(4000, "hello");
  bbs.SysopPressesAt(5000, ExtendedKey::AltC);   // and ends
  std::string statusRow;
  EXPECT_EQ(PageAfterASecond(bbs, 30, nullptr, &statusRow), PageOutcome::Chatted);
  EXPECT_LT(bbs.ElapsedMs(), 10000u);
  EXPECT_TRUE(bbs.ScreenAt(4500).Shows("hello")) << bbs.ScreenAt(4500).Text();
  EXPECT_TRUE(bbs.Screen().Shows("back in the door"));
  EXPECT_FALSE(Has(statusRow, "[WANTS CHAT]")) << statusRow;
}

TEST(PageSysop, TheSysopAnswersADoorThatTookAltC) {
  TestBbs bbs;
  bbs.SysopPressesAt(2500, ExtendedKey::AltC);
  bbs.SysopPressesAt(4000, ExtendedKey::AltC);  // the chat's own end (the sysop's key in the chat)
  PageOutcome outcome = PageOutcome::NotNow;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::SetChatKey(false);
    qova::Pause(1000);
    outcome = qova::PageSysop("hi", 30);
  }), 0);
  EXPECT_EQ(outcome, PageOutcome::Chatted);
  EXPECT_LT(bbs.ElapsedMs(), 10000u);
}

TEST(PageSysop, TheCallerGivesUpWithEscape) {
  TestBbs bbs;
  bbs.CallerTypesAt(2500, "\x1b");
  EXPECT_EQ(PageAfterASecond(bbs, 30), PageOutcome::Cancelled);
  EXPECT_LT(bbs.ElapsedMs(), 5000u);
}

TEST(PageSysop, AtMostThreePagesACall) {
  TestBbs bbs;
  std::vector<PageOutcome> outcomes;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    for (int i = 0; i <= qova::kMostPagesPerCall; ++i) outcomes.push_back(qova::PageSysop("again", 1));
  }), 0);
  EXPECT_EQ(outcomes, (std::vector<PageOutcome>{PageOutcome::NotAnswered, PageOutcome::NotAnswered,
                                                PageOutcome::NotAnswered, PageOutcome::TooMany}));
  EXPECT_TRUE(bbs.Screen().Shows("You have paged the sysop 3 times this call already."));
}

// The BBS's paging switch (PAGESTAT.RA) and the door's own hours; the test
// host's clock stands at 12:00.
TEST(PageSysop, OnlyWhenPagingIsAllowed) {
  struct Case {
    const char* name;
    const char* pageStat;  // PAGESTAT.RA's line, nullptr: no file
    std::optional<qova::PageHours> doorHours;
    PageOutcome want;
  };
  const Case cases[] = {
      {"the BBS's switch off", "2", std::nullopt, PageOutcome::NotNow},
      {"the BBS's switch on", "3", std::nullopt, PageOutcome::NotAnswered},
      {"the door's hours end before noon", "3", qova::PageHours{8 * 60, 11 * 60}, PageOutcome::NotNow},
      {"the door's hours take in noon", "3", qova::PageHours{11 * 60, 13 * 60}, PageOutcome::NotAnswered},
      {"the door's hours over night", "3", qova::PageHours{22 * 60, 6 * 60}, PageOutcome::NotNow},
  };
  for (const Case& c : cases) {
    TestBbs bbs;
    if (c.pageStat) std::ofstream(bbs.BbsDirectory() + "PAGESTAT.RA") << c.pageStat << "\r\n";
    PageOutcome outcome = PageOutcome::Chatted;
    EXPECT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::SetPageHours(c.doorHours);
      outcome = qova::PageSysop("now?", 1);
    }), 0) << c.name;
    EXPECT_EQ(outcome, c.want) << c.name;
    EXPECT_EQ(bbs.Screen().Shows("The sysop cannot be paged now."), c.want == PageOutcome::NotNow) << c.name;
    EXPECT_EQ(Has(bbs.ActivityLog(), "Paged the sysop"), c.want != PageOutcome::NotNow) << c.name;
  }
}

}  // namespace
