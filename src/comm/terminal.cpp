// The caller's terminal emulation and the door's screen operations. Each
// operation acts on the local screen at once and sends the caller the
// shortest sequence of its emulation: AVATAR commands, ANSI escapes, or, for
// a plain terminal, ordinary characters through the console.
#include "comm/terminal.h"

#include <algorithm>
#include <initializer_list>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/node_messages.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The two screens' attributes.
struct TerminalState {
  uint8_t localAttr = 0x07;   // attribute the local screen uses next
  uint8_t remoteAttr = 0x07;  // attribute the caller's terminal has, as far as the door knows
};
TerminalState term;

constexpr uint8_t kAvatarLead = kCtrlV;
constexpr uint8_t kAvatarRepeat = kCtrlY;

platform::LocalScreen& Local() { return platform::TheConsole().Screen(); }

// Sends an AVATAR command: every one of them ends the local insert mode.
void SendAvatar(std::initializer_list<uint8_t> bytes) {
  comm::EndAvatarInsert();
  PString cmd;
  for (uint8_t b : bytes) cmd.push_back(b);
  SendString(cmd);
}

PString Csi() {
  PString s;
  s.push_back(kEsc);
  s.push_back('[');
  return s;
}

// After a change of LocalAttr: the caller follows when the door runs and
// the caller's terminal has colours.
void AfterLocalAttrChange() {
  if (door.doorStarted && CurrentEmulation() != Emulation::kPlain) SyncAttr();
}

bool StatusLineShown() { return door.exitInfo.Get(exitinfo::statusLine) < 10; }

// An ANSI colour change, built in place: it runs for every colour code of
// a text file shown to an ANSI caller. At most "ESC[0;1;5;3x;4xm".
struct AnsiColourChange {
  uint8_t bytes[16];
  std::size_t n = 0;
  void Add(uint8_t b) { bytes[n++] = b; }
};

AnsiColourChange AnsiAttrChange(uint8_t local, uint8_t remote) {
  const uint8_t fg = kAnsiColour[local & 7];
  const uint8_t bg = kAnsiColour[(local >> 4) & 7];
  const bool bright = (local & 0x08) != 0;
  const bool blink = (local & 0x80) != 0;
  bool fgChanged = (local & 0x07) != (remote & 0x07);
  bool bgChanged = (local & 0x70) != (remote & 0x70);
  bool brightChanged = (local & 0x08) != (remote & 0x08);
  bool blinkChanged = (local & 0x80) != (remote & 0x80);

  AnsiColourChange p;
  p.Add(kEsc);
  p.Add('[');
  const std::size_t start = p.n;
  auto add = [&p](uint8_t a, uint8_t b) {
    p.Add(a);
    p.Add(b);
    p.Add(';');
  };
  // Bright and blink can only be switched off by a reset to grey on black;
  // after it everything that differs from that state is sent again.
  if ((brightChanged && !bright) || (blinkChanged && !blink)) {
    p.Add('0');
    p.Add(';');
    fgChanged = fg != 7;
    bgChanged = bg != 0;
    brightChanged = bright;
    blinkChanged = blink;
  }
  if (brightChanged && bright) {
    p.Add('1');
    p.Add(';');
  }
  if (blinkChanged && blink) {
    p.Add('5');
    p.Add(';');
  }
  if (fgChanged) add('3', static_cast<uint8_t>('0' + fg));
  if (bgChanged) add('4', static_cast<uint8_t>('0' + bg));
  if (p.n > start) --p.n;  // no separator after the last
  p.Add('m');
  return p;
}

// The shortest ANSI cursor move from (col, row) to (x, y); of equally short
// forms the first of the list below.
PString AnsiMove(int col, int row, int x, int y) {
  const PString cands[] = {
      Csi() + IntToStr(y) + ";" + IntToStr(x) + "H",
      x == 1 ? Csi() + IntToStr(y) + "H" : PString(),
      y == 1 ? Csi() + ";" + IntToStr(x) + "H" : PString(),
      x == 1 && y == 1 ? Csi() + "H" : PString(),
      x == col ? Csi() + IntToStr(y < row ? row - y : y - row) + (y < row ? "A" : "B") : PString(),
      y == row ? Csi() + IntToStr(x < col ? col - x : x - col) + (x < col ? "D" : "C") : PString(),
  };
  const PString* best = &cands[0];
  for (const PString& c : cands) {
    if (!c.empty() && c.size() < best->size()) best = &c;
  }
  return *best;
}

// Moves by writing through the console, which moves both cursors: line ends
// down to the row, then spaces right or backspaces left to the column. A row
// above the cursor cannot be reached.
void PlainMove(int x, int y) {
  PString moves;
  int col = WhereX();
  for (int row = WhereY(); row < y; ++row) {
    moves += "\r\n";
    col = 1;
  }
  for (; col < x; ++col) moves += ' ';
  for (; col > x; --col) moves += static_cast<uint8_t>(8);
  if (!moves.empty()) Write(moves);
}

}  // namespace

uint8_t comm::LocalAttr() { return term.localAttr; }
void comm::SetLocalAttr(uint8_t attr) { term.localAttr = attr; }
uint8_t comm::CallerAttr() { return term.remoteAttr; }
void comm::NoteCallerAttr(uint8_t attr) { term.remoteAttr = attr; }
void comm::ResetTerminal() { term = TerminalState{}; }

Emulation CurrentEmulation() {
  if (door.avatar) return Emulation::kAvatar;
  if (door.ansi) return Emulation::kAnsi;
  return Emulation::kPlain;
}

void SetEmulation(Emulation emulation) {
  door.avatar = emulation == Emulation::kAvatar;
  door.ansi = emulation != Emulation::kPlain;
}

void SetForeground(uint8_t colour) {
  // A colour above 15 asks for blink on its low four bits.
  const uint8_t fg = (colour & 0xF0) ? static_cast<uint8_t>((colour & 0x0F) | 0x80) : colour;
  term.localAttr = static_cast<uint8_t>((term.localAttr & 0x70) | fg);
  AfterLocalAttrChange();
}

void SetBackground(uint8_t colour) {
  term.localAttr = static_cast<uint8_t>((term.localAttr & 0x8F) | ((colour & 7) << 4));
  AfterLocalAttrChange();
}

void LowIntensity() {
  term.localAttr &= 0xF7;
  AfterLocalAttrChange();
}

void HighIntensity() {
  term.localAttr |= 0x08;
  AfterLocalAttrChange();
}

void SyncAttr() {
  const uint8_t local = term.localAttr;
  const uint8_t remote = term.remoteAttr;
  if (local == remote) return;
  switch (CurrentEmulation()) {
    case Emulation::kAvatar:
      if ((local & 0x7F) == (remote & 0x7F) && (local & 0x80)) {
        SendAvatar({kAvatarLead, 0x02});
      } else if (local & 0x80) {
        SendAvatar({kAvatarLead, 0x01, static_cast<uint8_t>(local & 0x7F), kAvatarLead, 0x02});
      } else {
        SendAvatar({kAvatarLead, 0x01, local});
      }
      break;
    case Emulation::kAnsi: {
      const AnsiColourChange change = AnsiAttrChange(local, remote);
      SendBytes(change.bytes, change.n);
      break;
    }
    case Emulation::kPlain:
      return;  // nothing to send, and the caller's attribute stays as it was
  }
  term.remoteAttr = local;
}

void DoorGotoXY(uint8_t x, uint8_t y) {
  if (!door.doorStarted) {
    Local().GotoXY(x, y);
    return;
  }
  if (x > 80) x = 80;
  if (y > 25) y = 25;
  if (StatusLineShown() && y > 23) y = 23;
  const int col = WhereX();
  const int row = WhereY();
  if (col == x && row == y) return;
  switch (CurrentEmulation()) {
    case Emulation::kAvatar:
      if (x == col && y == row + 1) {
        SendAvatar({kAvatarLead, 0x04});
      } else if (x == col && y == row - 1) {
        SendAvatar({kAvatarLead, 0x03});
      } else if (y == row && x == col + 1) {
        SendAvatar({kAvatarLead, 0x06});
      } else if (y == row && x == col - 1) {
        SendAvatar({kAvatarLead, 0x05});
      } else {
        SendAvatar({kAvatarLead, 0x08, y, x});
      }
      Local().GotoXY(x, y);
      break;
    case Emulation::kAnsi:
      SendString(AnsiMove(col, row, x, y));
      Local().GotoXY(x, y);
      break;
    case Emulation::kPlain:
      PlainMove(x, y);
      break;
  }
}

void DoorClrScr() {
  if (!door.doorStarted) {
    Local().ClrScr(term.localAttr);
    return;
  }
  Write(PString());
  Write(PString(":\b \b"));
  term.localAttr = 3;
  term.remoteAttr = 3;
  Local().ClrScr(term.localAttr);
  if (CurrentEmulation() == Emulation::kAnsi) {
    SendString(Csi() + "0;36m" + Csi() + "2J" + Csi() + "H");
  } else {
    SendAvatar({kAvatarLead, 0x01, 0x03, 0x0C});
  }
  ShowNodeMessages();
}

void DoorClrEol() {
  Local().ClrEol(term.localAttr);
  if (!door.doorStarted) return;
  switch (CurrentEmulation()) {
    case Emulation::kAvatar:
      SendAvatar({kAvatarLead, 0x07});
      break;
    case Emulation::kAnsi:
      SendString(Csi() + "K");
      break;
    case Emulation::kPlain: {
      const int col = WhereX();
      if (col < 80) Write(Replicate(' ', static_cast<uint8_t>(80 - col)));
      break;
    }
  }
}

void RepeatChar(uint8_t ch, uint8_t count) {
  if (CurrentEmulation() == Emulation::kAvatar && count > 2) {
    // The console's AVATAR filter draws the run locally and passes it on.
    PString cmd;
    cmd.push_back(kAvatarRepeat);
    cmd.push_back(ch);
    cmd.push_back(count);
    Write(cmd);
    return;
  }
  if (count > 0) Write(Replicate(ch, count));
}

namespace {

// Sends the local screen's cells of row from column first to last, each in
// its colour (sent only where it changes); the caller's colour is then the
// last cell's.
void SendRowCells(int row, int first, int last) {
  const auto& screen = Local();
  if (CurrentEmulation() == Emulation::kAnsi) {
    SendString(Csi() + IntToStr(row) + (first == 1 ? "" : ";" + IntToStr(first)) + "H");
  } else {
    SendAvatar({kAvatarLead, 0x08, static_cast<uint8_t>(row), static_cast<uint8_t>(first)});
  }
  for (int col = first; col <= last; ++col) {
    const platform::Cell cell = screen.At(col, row);
    term.localAttr = cell.attr;
    SyncAttr();
    SendChar(cell.ch < ' ' || cell.ch == 127 ? ' ' : cell.ch);
  }
}

// The door's colour again and the caller's cursor where the local one is.
void SendDoorAttrAndCursor(uint8_t doorAttr) {
  const auto& screen = Local();
  term.localAttr = doorAttr;
  SyncAttr();
  const int x = screen.CursorCol();
  const int y = screen.CursorRow();
  if (CurrentEmulation() == Emulation::kAnsi) {
    SendString(Csi() + IntToStr(y) + ";" + IntToStr(x) + "H");
  } else {
    SendAvatar({kAvatarLead, 0x08, static_cast<uint8_t>(y), static_cast<uint8_t>(x)});
  }
}

}  // namespace

void RepaintCaller() {
  const Emulation emulation = CurrentEmulation();
  if (!door.doorStarted || emulation == Emulation::kPlain) return;
  auto& screen = Local();
  const uint8_t doorAttr = term.localAttr;
  // Clear in grey on black: from there each cell's colour is sent only
  // where it differs from the one before it.
  if (emulation == Emulation::kAnsi) {
    SendString(Csi() + "0m" + Csi() + "2J" + Csi() + "H");
  } else {
    SendAvatar({kAvatarLead, 0x01, 0x07, 0x0C});
  }
  term.remoteAttr = 0x07;
  const int rows = TextWindowRows();
  for (int row = 1; row <= rows; ++row) {
    // Blank grey cells at the end of a row are what the clear left there.
    int last = platform::kScreenCols;
    while (last > 0 && screen.At(last, row) == platform::Cell{}) --last;
    if (last == 0) continue;
    SendRowCells(row, 1, last);
  }
  SendDoorAttrAndCursor(doorAttr);
}

void RepaintCallerArea(int left, int top, int width, int height) {
  if (!door.doorStarted || CurrentEmulation() == Emulation::kPlain) return;
  const int first = std::max(left, 1), last = std::min(left + width - 1, static_cast<int>(platform::kScreenCols));
  const int bottom = std::min(top + height - 1, static_cast<int>(TextWindowRows()));
  if (first > last) return;
  const uint8_t doorAttr = term.localAttr;
  for (int row = std::max(top, 1); row <= bottom; ++row) SendRowCells(row, first, last);
  SendDoorAttrAndCursor(doorAttr);
}

uint8_t WhereX() { return static_cast<uint8_t>(Local().WhereX()); }
uint8_t WhereY() { return static_cast<uint8_t>(Local().WhereY()); }
uint8_t TextWindowRows() { return StatusLineShown() ? 23 : 25; }

}  // namespace qova::rt
