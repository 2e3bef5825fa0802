// PC screen services: idle release, polling delays, screen save and restore,
// the direct write into screen memory.
//
// Hooks it calls (core/hooks.h): showStatusPage, when RestoreScreen puts the
// whole screen back, to draw the status line of the page that was saved.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/local_screen.h"
#include "util/pstring.h"

struct ScreenSave {
  uint8_t left = 1, top = 1;
  uint8_t cursorCol = 1, cursorRow = 1;
  uint8_t width = 0, height = 0;
  uint8_t remoteAttr = 7;
  uint8_t statusPage = 10;
  std::vector<platform::Cell> cells;  // height rows of width cells, top row first
};

void ReleaseTimeSlice();
// Waits about ms milliseconds, polling keys and watchdogs once started.
void DelayPolling(uint16_t ms);
std::unique_ptr<ScreenSave> SaveScreen(uint8_t x, uint8_t y, uint8_t width, uint8_t height);
void RestoreScreen(std::unique_ptr<ScreenSave> saved);
// Puts s straight into local screen memory at 0-based (col, row) in the
// local attribute; no cursor move, nothing to the caller. Row > 24 is
// run-time error 255.
void WriteScreenAt(uint8_t col, uint8_t row, const PString& s);
