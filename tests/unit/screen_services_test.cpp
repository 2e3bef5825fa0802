// Timed waits on the door's clock, and saving and restoring the local screen.
#include "comm/screen_services.h"

#include <gtest/gtest.h>

#include "comm/key_input.h"
#include "comm/terminal.h"
#include "support/door_screen_fixture.h"
#include "sysop/status_line.h"

using namespace qova::rt;

namespace {

// Starts from the fixture's plain state, so a test that needs tick-based waiting sets doorStarted
// and localOnly itself.
class ScreenServices : public screentest::DoorScreenTest {};

TEST_F(ScreenServices, DelayPollingWaitsWholeTicksToTheNearest) {
  door.doorStarted = true;
  door.localOnly = true;
  door.exitInfo.Set(exitinfo::timeLimit, 60);  // the longest wait charges a minute
  // The expected counts are ms divided by 55, rounded to the nearest: 27 / 55 is 0.49 and gives 0,
  // 28 / 55 is 0.51 and gives 1. The largest value pins the divisor, since 65535 / 55 is 1191.5
  // and gives 1192, while the finer tick length of about 54.925 ms would give 1193.
  const struct { uint16_t ms; uint32_t ticks; } cases[] = {
      {1000, 18}, {250, 5}, {20, 0}, {27, 0}, {28, 1}, {82, 1}, {83, 2}, {65535, 1192},
  };
  for (const auto& c : cases) {
    const uint32_t before = host_.Clock().Ticks();
    const uint64_t beforeMs = host_.ElapsedMs();
    DelayPolling(c.ms);
    EXPECT_EQ(host_.Clock().Ticks() - before, c.ticks) << c.ms;
    // Never more than the ticks asked for: the wait ends at the tick it reaches.
    EXPECT_LE(host_.ElapsedMs() - beforeMs, c.ticks * 55) << c.ms;
  }
}

TEST_F(ScreenServices, DelayPollingAcrossMidnightStillEnds) {
  door.doorStarted = true;
  door.localOnly = true;
  // Half a second before midnight, so the 18-tick wait spans the point where the tick count starts
  // again from zero. A wait for the count to reach start plus 18 would not end.
  host_.SetClock(23, 59, 59, 50);
  const uint64_t beforeMs = host_.ElapsedMs();
  DelayPolling(1000);
  const uint64_t waited = host_.ElapsedMs() - beforeMs;
  // One tick fewer than the 18 asked for, because the wait may begin partway through a tick.
  EXPECT_GE(waited, 17u * 54);
  EXPECT_LE(waited, 18u * 55);
  EXPECT_LT(host_.Clock().Ticks(), 100u);  // the clock is past midnight now
}

// The same 20 ms rounds to no ticks once the door has started; here the full 20 ms must pass.
TEST_F(ScreenServices, DelayBeforeStartIsThePlainDelay) {
  const uint64_t beforeMs = host_.ElapsedMs();
  DelayPolling(20);
  EXPECT_EQ(host_.ElapsedMs() - beforeMs, 20u);
}

TEST_F(ScreenServices, WholeScreenSaveAndRestoreBringsEverythingBack) {
  auto& screen = host_.Console().Screen();
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Letter and attribute vary with the position, so a restore shifted by one row or column
      // shows up. The attribute keeps the low byte of the product: 80 * 25 = 2000 is stored as
      // 208.
      screen.Put(col, row, {static_cast<uint8_t>('A' + (col + row) % 26), static_cast<uint8_t>(col * row)});
    }
  }
  screen.SetCursorAbsolute(33, 17);
  comm::NoteCallerAttr(0x1E);
  comm::SetLocalAttr(0x1E);
  door.exitInfo.Set(exitinfo::statusLine, 3);
  const auto before = screen.Cells();

  auto saved = SaveScreen(1, 1, 80, 25);
  screen.ClrScr(0x07);
  comm::SetLocalAttr(0x4F);
  comm::NoteCallerAttr(0x07);
  RestoreScreen(std::move(saved));

  // The door's rows come back cell for cell (the status rows are drawn anew).
  for (int i = 0; i < 80 * 23; ++i) ASSERT_EQ(screen.Cells()[i], before[i]) << i;
  EXPECT_EQ(screen.CursorCol(), 33);
  EXPECT_EQ(screen.CursorRow(), 17);
  EXPECT_EQ(comm::LocalAttr(), 0x1E);
  EXPECT_EQ(comm::CallerAttr(), 0x1E);
}

TEST_F(ScreenServices, RectangleSaveKeepsOnlyItsCells) {
  auto& screen = host_.Console().Screen();
  screen.Put(10, 5, {'a', 0x11});
  screen.Put(12, 6, {'b', 0x22});
  screen.Put(13, 6, {'c', 0x33});  // outside the rectangle
  // The arguments are column, row, width and height: columns 10 to 12 of rows 5 and 6. Cells are
  // kept row by row, so (12,6) has index 1 * 3 + 2 = 5.
  auto saved = SaveScreen(10, 5, 3, 2);
  ASSERT_EQ(saved->cells.size(), 6u);
  EXPECT_EQ(saved->cells[0], (platform::Cell{'a', 0x11}));
  EXPECT_EQ(saved->cells[5], (platform::Cell{'b', 0x22}));
  screen.ClrScr(0x70);
  RestoreScreen(std::move(saved));
  EXPECT_EQ(screen.At(10, 5), (platform::Cell{'a', 0x11}));
  EXPECT_EQ(screen.At(12, 6), (platform::Cell{'b', 0x22}));
  // An untouched cell inside the rectangle also returns with its saved attribute, replacing the
  // 0x70 of the clear.
  EXPECT_EQ(screen.At(11, 5), (platform::Cell{' ', 0x07}));
  EXPECT_EQ(screen.At(13, 6), (platform::Cell{' ', 0x70}));
  EXPECT_EQ(screen.At(9, 5), (platform::Cell{' ', 0x70}));
}

TEST_F(ScreenServices, RectanglePastTheScreenEdgeStaysInside) {
  auto& screen = host_.Console().Screen();
  screen.Put(80, 25, {'z', 0x0F});
  auto saved = SaveScreen(79, 24, 10, 10);
  // Only 2 by 2 cells of the rectangle are on the screen, yet the saved rows keep the requested
  // width of 10, so (80,25) is at index 11.
  EXPECT_EQ(saved->cells[1 * 10 + 1], (platform::Cell{'z', 0x0F}));
  screen.ClrScr(0x07);
  RestoreScreen(std::move(saved));
  EXPECT_EQ(screen.At(80, 25), (platform::Cell{'z', 0x0F}));
}

}  // namespace

namespace {

class ScreenServicesStarted : public screentest::DoorScreenTest {
 protected:
  ScreenServicesStarted() {
    StartLocal();
    door.exitInfo.Set(exitinfo::timeLimit, 60);
  }
};

TEST_F(ScreenServicesStarted, KeysPressedDuringADelayAreBufferedAndHotKeysRun) {
  // The keys arrive 300 ms into the wait, so they are handled only if the delay keeps polling the
  // keyboard.
  host_.LocalKeysAt(host_.ElapsedMs() + 300, {'x', 0, 60});  // x, then F2: status page 2
  DelayPolling(1000);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 2);
  EXPECT_EQ(comm::LocalKeysBuffered(), PString("x"));
}

TEST_F(ScreenServicesStarted, WholeScreenRestoreDrawsTheSavedStatusPage) {
  ShowStatusPage(3);
  auto saved = SaveScreen(1, 1, 80, 25);
  ShowStatusPage(10);
  ASSERT_EQ(door.exitInfo.Get(exitinfo::statusLine), 10);
  RestoreScreen(std::move(saved));
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 3);
  // Page 3 takes the two bottom rows, so the window must shrink again from the 25 rows it has
  // under page 10.
  EXPECT_EQ(host_.Console().Screen().GetWindow().bottom, 23);
}

TEST_F(ScreenServicesStarted, RestoringARectangleLeavesTheStatusLineAlone) {
  ShowStatusPage(3);
  // One row short of the full screen, which is enough to make this a rectangle whose restore does
  // not bring back the saved page.
  auto saved = SaveScreen(1, 1, 80, 24);
  ShowStatusPage(10);
  RestoreScreen(std::move(saved));
  EXPECT_EQ(door.exitInfo.Get(exitinfo::statusLine), 10);
  EXPECT_EQ(host_.Console().Screen().GetWindow().bottom, 25);
}

}  // namespace
