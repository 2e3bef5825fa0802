// PC screen services: giving the processor away while the door waits (the
// host's own release, a sleep until input or the tick the door asks for,
// serves every wait), timed waits that keep the door polling, and
// saving and restoring a rectangle of the local screen.
#include "comm/screen_services.h"

#include <algorithm>

#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/terminal.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "core/upward.h"
#include "platform/host.h"

namespace qova::rt {

namespace {

// The longest a wait sleeps when nothing at all is due: about a minute.
constexpr uint32_t kLongestIdleTicks = platform::kTicksPerMinute;
// The watchdogs' count starts again at midnight: an interval across it, and
// the one after a measurement at tick 0, charge nothing. Near midnight the
// door waits a tick at a time, so the same intervals go uncharged as when
// it woke on every tick.
constexpr uint32_t kMidnightTicks = 3;

// Ticks from now until the poll next acts by the clock; 1 when unsure.
uint32_t TicksUntilPollActs(uint32_t now) {
  const PollWatchdogs* watchdogs = Upward().watchdogs;
  if (!door.doorStarted || watchdogs == nullptr || !watchdogs->ActsOnlyByClock()) return 1;
  // Keys the door has buffered but not read are work already there; so is
  // a line the poll itself dropped (a hot key hung up), which no wait sees.
  if (comm::KeysBuffered()) return 1;
  if (!door.localOnly && !CarrierPresent()) return 1;
  const uint32_t last = watchdogs->LastMeasurement();
  if (last == 0 || now < last || now + kMidnightTicks >= platform::kTicksPerDay) return 1;
  // Counted from the watchdogs' last measurement.
  uint32_t due = watchdogs->TicksUntilAct();
  due = std::min(due, platform::kTicksPerDay - kMidnightTicks - last);
  const uint32_t since = now - last;
  return due > since ? std::min(due - since, kLongestIdleTicks) : 1;
}

}  // namespace

void ReleaseTimeSlice() {
  FlushSends();
  platform::TheClock().ReleaseTimeSlice(1);
}

void IdleUntilDue(uint32_t withinTicks) {
  FlushSends();  // nothing sent waits door-side while the door sleeps
  platform::Host& host = platform::TheHost();
  const uint32_t ticks = std::min(TicksUntilPollActs(host.Clock().Ticks()), withinTicks);
  host.Clock().ReleaseTimeSlice(ticks > 0 ? ticks : 1);
}

namespace {

// Waits about ms milliseconds polling keys and watchdogs; with untilKey the
// wait ends as soon as a key is waiting. True when a key is waiting.
bool WaitPolling(uint16_t ms, bool untilKey) {
  platform::Host& host = platform::TheHost();
  if (!door.doorStarted) {
    host.Clock().Delay(ms);
    return false;
  }
  // Whole clock ticks of about 55 ms, to the nearest tick.
  const uint32_t ticks = (static_cast<uint32_t>(ms) + 27) / 55;
  // The ticks are counted as they pass rather than compared with a target,
  // so a wait across midnight (the count starts again from 0) still ends
  // after the same number of ticks.
  uint32_t passed = 0;
  uint32_t last = host.Clock().Ticks();
  while (passed < ticks) {
    // Keys are buffered, hot keys and watchdogs run.
    if (KeyAvailable() && untilKey) return true;
    IdleUntilDue(ticks - passed);
    const uint32_t now = host.Clock().Ticks();
    passed += now >= last ? now - last : now + (platform::kTicksPerDay - last);
    last = now;
  }
  return untilKey && KeyAvailable();
}

}  // namespace

void DelayPolling(uint16_t ms) { WaitPolling(ms, false); }

bool WaitForKeyPolling(uint16_t ms) { return WaitPolling(ms, true); }

std::unique_ptr<ScreenSave> SaveScreen(uint8_t x, uint8_t y, uint8_t width, uint8_t height) {
  const platform::LocalScreen& screen = platform::TheConsole().Screen();
  auto saved = std::make_unique<ScreenSave>();
  saved->left = x;
  saved->top = y;
  // The cursor is kept in whole-screen coordinates: the text window may
  // change (the status line on or off) before the screen comes back.
  saved->cursorCol = static_cast<uint8_t>(screen.CursorCol());
  saved->cursorRow = static_cast<uint8_t>(screen.CursorRow());
  saved->width = width;
  saved->height = height;
  saved->remoteAttr = comm::CallerAttr();
  saved->statusPage = door.exitInfo.Get(exitinfo::statusLine);
  saved->cells.reserve(static_cast<std::size_t>(width) * height);
  // Cells outside the screen read as blanks and are never written back.
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) saved->cells.push_back(screen.At(col, row));
  }
  return saved;
}

void RestoreScreen(std::unique_ptr<ScreenSave> saved) {
  if (!saved) return;
  platform::LocalScreen& screen = platform::TheConsole().Screen();
  screen.SetCursorAbsolute(saved->cursorCol, saved->cursorRow);
  comm::SetLocalAttr(saved->remoteAttr);
  comm::NoteCallerAttr(saved->remoteAttr);
  std::size_t k = 0;
  for (int row = saved->top; row < saved->top + saved->height; ++row) {
    for (int col = saved->left; col < saved->left + saved->width; ++col) {
      screen.Put(col, row, saved->cells[k++]);
    }
  }
  // The whole screen: the status line is drawn again, its page as it was.
  const bool wholeScreen = saved->width == platform::kScreenCols && saved->height == platform::kScreenRows;
  if (StatusPages* pages = Upward().statusPages; wholeScreen && pages != nullptr) {
    pages->Show(static_cast<uint8_t>(saved->statusPage + 10));
  }
}

void WriteScreenAt(uint8_t col, uint8_t row, const PString& s) {
  PString text = s.substr(0, 80);
  if (row > 24) RunError(255);
  // Columns past 79 are never passed by the door; treat them as "nothing fits".
  if (col >= 80) return;
  if (col + text.size() > 80) text = text.substr(0, 80 - col);
  // One cell per character, straight into screen memory (Put takes 1-based
  // whole-screen coordinates and marks the screen changed for the host).
  platform::LocalScreen& screen = platform::TheConsole().Screen();
  for (std::size_t k = 0; k < text.size(); ++k) {
    screen.Put(col + 1 + static_cast<int>(k), row + 1, platform::Cell{text[k], comm::LocalAttr()});
  }
}

}  // namespace qova::rt
