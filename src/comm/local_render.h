// Local rendering of AVATAR commands and ANSI sequences, so the local screen
// shows what the caller's terminal shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
// Nothing collected, insert mode off, the saved ANSI cursor at 1,1: the
// state a door starts in.
void ResetLocalRender();
// The local AVATAR insert mode: ^V ^I turns it on; ^L, the other ^V
// commands but the repeat pattern, and every AVATAR command the door sends
// of its own turn it off.
bool AvatarInsertOn();
void EndAvatarInsert();
// How many bytes of an AVATAR command the filter holds (0: none is open).
std::size_t AvatarBytesCollected();
// How many repeat patterns are being written now, one inside another.
int RepeatPatternsWriting();

// What the ANSI renderer holds between bytes: an open sequence, its
// parameter count, the cursor its ESC[s saved.
struct AnsiRendererState {
  bool inEscape = false;
  uint8_t paramIndex = 0;
  uint8_t savedColumn = 1, savedRow = 1;
  std::array<uint8_t, 100> params{};  // parameters 1..100 of the last sequence read
};
// For tests: the renderer's state, and insert mode set without a command.
AnsiRendererState AnsiRendererStateForTest();
void SetAvatarInsertForTest(bool on);
}  // namespace comm

// Takes AVATAR commands out of the stream, acts on them locally and
// forwards them; returns the text to pass on.
PString AvatarFilter(uint8_t b);
// True when AvatarFilter would pass b on unchanged: no command is being
// collected and b starts none (the console's fast path for plain text).
bool AvatarPassesThrough(uint8_t b);
// How many of the n bytes, from the first on, AvatarFilter would pass on
// unchanged.
std::size_t AvatarPlainPrefix(const uint8_t* bytes, std::size_t n);
// Shows one byte sent to the caller on the local screen.
void AnsiRender(uint8_t ch);
// Shows n bytes sent to the caller, as n AnsiRenders would; plain text
// between sequences reaches the screen's writer as one run.
void AnsiRenderRun(const uint8_t* bytes, std::size_t n);

void InsertCell();
void ScrollArea(bool up, uint8_t n, uint8_t r1, uint8_t c1, uint8_t r2, uint8_t c2);
void FillArea(uint8_t attr, uint8_t ch, uint8_t rows, uint8_t cols);
void DeleteCell();
void RepeatPattern();

}  // namespace qova::rt
