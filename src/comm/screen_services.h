// PC screen services: idle release, polling delays, screen save and restore,
// the direct write into screen memory.
//
// Seams it calls (core/upward.h): StatusPages::Show, when RestoreScreen puts the
// whole screen back, to draw the status line of the page that was saved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/upward.h"
#include "platform/local_screen.h"
#include "util/pstring.h"

namespace qova::rt {

struct ScreenSave {
  uint8_t left = 1, top = 1;
  uint8_t cursorCol = 1, cursorRow = 1;
  uint8_t width = 0, height = 0;
  uint8_t remoteAttr = 7;
  uint8_t statusPage = 10;
  std::vector<platform::Cell> cells;  // height rows of width cells, top row first
};

// Gives the processor away for about one tick, or until a key or the line wakes the door.
void ReleaseTimeSlice();
// The wait of a door polling for keys: gives the processor away until a
// key, the line or a stop wakes the door, the poll next has something to
// do by the clock (a watchdog, the status line, the inactivity check), or
// withinTicks have passed, whichever comes first. Before the door has
// started, and whenever unsure, one tick.
void IdleUntilDue(uint32_t withinTicks = kNoTickDue);
// Waits about ms milliseconds, polling keys and watchdogs once started.
void DelayPolling(uint16_t ms);
// Waits as DelayPolling, but only until a key of either side is waiting:
// true when one is (it is left to be read), false when ms passed first.
bool WaitForKeyPolling(uint16_t ms);
std::unique_ptr<ScreenSave> SaveScreen(uint8_t x, uint8_t y, uint8_t width, uint8_t height);
void RestoreScreen(std::unique_ptr<ScreenSave> saved);
// Puts s straight into local screen memory at 0-based (col, row) in the
// local attribute; no cursor move, nothing to the caller. Row > 24 is
// run-time error 255.
void WriteScreenAt(uint8_t col, uint8_t row, const PString& s);

}  // namespace qova::rt
