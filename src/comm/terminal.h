// The caller's terminal emulation and the door's screen operations, acting
// on both screens at once with the shortest ANSI or AVATAR sequences.
#pragma once

#include <cstdint>

namespace qova::rt {

namespace comm {
// The attribute the local screen uses next: the colour the door's text is
// written in.
uint8_t LocalAttr();
// Sets it and nothing else; the caller's terminal follows at the next SyncAttr.
void SetLocalAttr(uint8_t attr);
// The attribute the caller's terminal has, as far as the door knows.
uint8_t CallerAttr();
// What was sent has left the caller's terminal in attr (nothing is sent).
void NoteCallerAttr(uint8_t attr);
// Both screens in grey on black: the state a door starts in.
void ResetTerminal();
}  // namespace comm

enum class Emulation { kPlain, kAnsi, kAvatar };

// Avatar if the avatar flag is set, else Ansi if ansi, else Plain.
Emulation CurrentEmulation();
// Talks to the caller's terminal as emulation from now on, whatever the
// BBS's record said (a door's configuration forcing one).
void SetEmulation(Emulation emulation);
// The ANSI colour number of a PC colour (its own inverse).
inline constexpr uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void SetForeground(uint8_t colour);
void SetBackground(uint8_t colour);
void LowIntensity();
void HighIntensity();
void SyncAttr();
void DoorGotoXY(uint8_t x, uint8_t y);
void DoorClrScr();
void DoorClrEol();
void RepeatChar(uint8_t ch, uint8_t count);
// Draws the door's text window on the caller's terminal as the local screen
// holds it (characters and colours), then puts the caller's cursor where the
// local one is and the caller's colour to the local one: after the caller's
// screen was used for something else (a chat), the caller sees the door's
// screen again. A control character (or DEL) in a cell goes as a blank. A plain-text
// terminal cannot be drawn by position: it gets nothing.
void RepaintCaller();
// Draws the rectangle of the local screen from (left, top), width by height
// cells (cut to the text window), on the caller's terminal as the local
// screen holds it, then puts the caller's cursor and colour to the local
// ones: what a pop-up covered on the caller's screen comes back once the
// local screen has it again. A plain-text terminal gets nothing.
void RepaintCallerArea(int left, int top, int width, int height);

// The local cursor (1-based, window-relative as the platform reports it).
uint8_t WhereX();
uint8_t WhereY();
// Rows of the door's text window: 23 while the status line is shown, else 25.
uint8_t TextWindowRows();

}  // namespace qova::rt
