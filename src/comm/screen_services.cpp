// PC screen services: where the local screen lives, giving the processor
// away while the door waits, timed waits that keep the door polling, and
// saving and restoring a rectangle of the local screen.
#include "comm/screen_services.h"

#include "comm/key_input.h"
#include "door/door_state.h"
#include "platform/host.h"
#include "sysop/status_line.h"

void DetectMultitasker() {
  // The local screen is the host's screen memory, always the same place, and
  // no multitasker offers a release interface here: the host's own release
  // (a sleep until input or the next tick) serves every wait.
  door.screen.desqviewPresent = false;
}

void ReleaseTimeSlice() { platform::TheHost().ReleaseTimeSlice(); }

void DelayPolling(uint16_t ms) {
  platform::Host& host = platform::TheHost();
  if (!door.doorStarted) {
    host.Delay(ms);
    return;
  }
  // Whole clock ticks of about 55 ms, to the nearest tick.
  const uint32_t ticks = (static_cast<uint32_t>(ms) + 27) / 55;
  // The ticks are counted as they pass rather than compared with a target,
  // so a wait across midnight (the count starts again from 0) still ends
  // after the same number of ticks.
  uint32_t passed = 0;
  uint32_t last = host.Ticks();
  while (passed < ticks) {
    KeyAvailable();  // keys are buffered, hot keys and watchdogs run
    ReleaseTimeSlice();
    const uint32_t now = host.Ticks();
    passed += now >= last ? now - last : now + (platform::kTicksPerDay - last);
    last = now;
  }
}

std::unique_ptr<ScreenSave> SaveScreen(uint8_t x, uint8_t y, uint8_t width, uint8_t height) {
  const platform::LocalScreen& screen = platform::TheHost().Screen();
  auto saved = std::make_unique<ScreenSave>();
  saved->left = x;
  saved->top = y;
  // The cursor is kept in whole-screen coordinates: the text window may
  // change (the status line on or off) before the screen comes back.
  saved->cursorCol = static_cast<uint8_t>(screen.CursorCol());
  saved->cursorRow = static_cast<uint8_t>(screen.CursorRow());
  saved->width = width;
  saved->height = height;
  saved->remoteAttr = door.term.remoteAttr;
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
  platform::LocalScreen& screen = platform::TheHost().Screen();
  screen.SetCursorAbsolute(saved->cursorCol, saved->cursorRow);
  door.term.localAttr = saved->remoteAttr;
  door.term.remoteAttr = saved->remoteAttr;
  std::size_t k = 0;
  for (int row = saved->top; row < saved->top + saved->height; ++row) {
    for (int col = saved->left; col < saved->left + saved->width; ++col) {
      screen.Put(col, row, saved->cells[k++]);
    }
  }
  // The whole screen: the status line is drawn again, its page as it was.
  if (saved->width + saved->height == 105) ShowStatusPage(static_cast<uint8_t>(saved->statusPage + 10));
}
