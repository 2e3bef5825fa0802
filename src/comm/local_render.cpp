// Local rendering: the local screen shows what the caller's terminal shows.
//
// Two filters sit in the console's output path, one byte at a time. The
// AVATAR filter comes first: it takes AVATAR commands out of the stream,
// carries each out on the local screen and forwards it to the caller. The
// ANSI renderer comes last: it gets exactly the text sent to the caller and
// shows it locally, acting on ANSI escape sequences and the AVATAR insert
// mode. Both keep their collecting state between writes, so a command or
// sequence may be split across writes.
//
// Two limits keep every collector inside its buffer:
// - A ^V ^Y repeat command holds its whole pattern in the 255-byte command
//   buffer, so its pattern is at most 251 bytes. A longer one could never
//   complete: as soon as its length byte shows that, the three bytes pass on
//   as text and what follows is ordinary output.
// - A ^V ^Y repeat command met while a repeat pattern is being written (in
//   the pattern, or formed by its repetitions) is dropped: collected, then
//   neither carried out nor forwarded. Carried out it would write through
//   the console again, and a pattern whose repetitions form the command
//   again would nest until the stack runs out.
// - An ANSI sequence keeps 100 parameters. Parameters past the 100th are
//   ignored (their digits are not kept) and the sequence goes on, so
//   ESC[1;...;31m with 120 parameters still acts on the first 100.
#include "comm/local_render.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/terminal.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "util/byte_scan.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

constexpr int kMaxPattern = PString::kCapacity - 4;
constexpr int kMaxParams = 100;

// The collecting state of both filters and the local insert mode.
struct RenderState {
  PString avatarPending;                  // AVATAR command collected so far
  bool avatarInsert = false;              // local AVATAR insert mode
  bool ansiInEscape = false;
  uint8_t ansiParamIndex = 0;             // 0 = no parameter yet
  std::array<uint8_t, kMaxParams> ansiParams{};  // parameters 1..100 at [0..99]
  uint8_t ansiSavedColumn = 1, ansiSavedRow = 1;
  uint8_t repeatDepth = 0;                // repeat patterns being written now
};
RenderState render;

platform::LocalScreen& Screen() { return platform::TheConsole().Screen(); }

// The local console writer in the local attribute.
void LocalOutput(const uint8_t* bytes, int n) { Screen().Write(bytes, n, comm::LocalAttr()); }

// Both screens now have attr.
void SetBothAttrs(uint8_t attr) {
  comm::SetLocalAttr(attr);
  comm::NoteCallerAttr(attr);
}

void LocalGotoXY(int x, int y) { Screen().GotoXY(x, y); }

// The number of bytes an AVATAR command has, judged on what was collected
// so far; 0 while that cannot be told yet, -1 for an unrecognised ^V.
int AvatarCommandLength(const PString& cmd) {
  switch (cmd[0]) {
    case kCtrlL: return 1;
    case kCtrlY: return 3;
    default: break;
  }
  if (cmd.size() < 2) return 0;
  switch (cmd[1]) {
    case 1: return 3;
    case 2: case 3: case 4: case 5: case 6: case 7: case 9: case 14: return 2;
    case 8: return 4;
    case 10: case 11: return 7;
    case 12: return 5;
    case 13: return 6;
    case kCtrlY: return cmd.size() < 3 ? 0 : cmd[2] + 4;
    default: return -1;
  }
}

// A foreground colour set in attr: a colour with any of bits 4..7 is its
// low four bits with blink, any other clears blink.
uint8_t WithForeground(uint8_t attr, uint8_t colour) {
  uint8_t fg = (colour & 0xF0) ? static_cast<uint8_t>((colour & 0x0F) | 0x80) : colour;
  return static_cast<uint8_t>((attr & 0x70) | fg);
}

uint8_t WithBackground(uint8_t attr, uint8_t colour) {
  return static_cast<uint8_t>((attr & 0x8F) | ((colour & 7) << 4));
}

// Carries out a completed AVATAR command on the local screen.
void CarryOutAvatar(const PString& cmd) {
  auto& scr = Screen();
  if (cmd[0] == kCtrlL) {
    SendString(PString("\x16\x01\x03"));
    SetBothAttrs(3);
    scr.ClrScr(comm::LocalAttr());
    render.avatarInsert = false;
    return;
  }
  if (cmd[0] == kCtrlY) {
    PString run = Replicate(cmd[1], cmd[2]);
    LocalOutput(run.data(), static_cast<int>(run.size()));
    return;
  }
  uint8_t op = cmd[1];
  if (op == kCtrlY) {
    RepeatPattern();
    return;
  }
  render.avatarInsert = false;
  int x = scr.WhereX(), y = scr.WhereY();
  switch (op) {
    case 1:
      SetBothAttrs(cmd[2] & 0x7F);
      break;
    case 2:
      SetBothAttrs(comm::LocalAttr() | 0x80);
      break;
    case 3: LocalGotoXY(x, y - 1); break;
    case 4: LocalGotoXY(x, y + 1); break;
    case 5: LocalGotoXY(x - 1, y); break;
    case 6: LocalGotoXY(x + 1, y); break;
    case 7: scr.ClrEol(comm::LocalAttr()); break;
    case 8: LocalGotoXY(cmd[3], cmd[2]); break;
    case 9: render.avatarInsert = true; break;
    case 10:
    case 11: ScrollArea(op == 10, cmd[2], cmd[3], cmd[4], cmd[5], cmd[6]); break;
    case 12: FillArea(cmd[2] & 0x7F, ' ', cmd[3], cmd[4]); break;
    case 13: FillArea(cmd[2], cmd[3], cmd[4], cmd[5]); break;
    case 14: DeleteCell(); break;
    default: break;
  }
}

// ---- ANSI ------------------------------------------------------------------

// Parameter i (1-based) of the sequence being collected.
uint8_t& Param(int i) { return render.ansiParams[static_cast<std::size_t>(i - 1)]; }

// What a colour parameter does to the local attribute: the bits it keeps
// and the bits it sets. Every parameter but 25 (the caller's foreground
// again) is such a pair: 0 and 27 reset to 07h, 1 and 5 add intensity and
// blink, 2 and 22 take intensity away, 4, 7, 8 and 24 set a foreground (and
// 7 and 8 a background) with blink cleared, 30-37 a colour with intensity
// and blink kept, 40-47 a background; the rest change nothing.
struct ColourStep {
  uint8_t keep = 0xFF;
  uint8_t set = 0;
};

constexpr std::array<ColourStep, 256> MakeColourSteps() {
  std::array<ColourStep, 256> steps{};
  steps[0] = steps[27] = {0x00, 0x07};
  steps[1] = {0xFF, 0x08};
  steps[2] = steps[22] = {0xF7, 0x00};
  steps[4] = {0x70, 0x01};
  steps[5] = {0xFF, 0x80};
  steps[7] = {0x00, 0x70};
  steps[8] = {0x00, 0x00};
  steps[24] = {0x70, 0x07};
  for (int c = 0; c < 8; ++c) {
    steps[static_cast<std::size_t>(30 + c)] = {0xF8, kAnsiColour[c]};
    steps[static_cast<std::size_t>(40 + c)] = {0x8F, static_cast<uint8_t>(kAnsiColour[c] << 4)};
  }
  return steps;
}
constexpr std::array<ColourStep, 256> kColourSteps = MakeColourSteps();

// A colour sequence's parameters acted on, one after another, on the local
// attribute, which takes the result at the end; count 0 (no parameter at
// all) counts as one 0.
void ApplyColours(const uint8_t* params, int count) {
  uint8_t attr = comm::LocalAttr();
  if (count == 0) attr = 0x07;
  for (int i = 0; i < count; ++i) {
    const uint8_t p = params[i];
    if (p == 25) {
      attr = WithForeground(attr, comm::CallerAttr() & 0x0F);
      continue;
    }
    const ColourStep step = kColourSteps[p];
    attr = static_cast<uint8_t>((attr & step.keep) | step.set);
  }
  // The caller's terminal received the same sequence.
  SetBothAttrs(attr);
}

void AnsiColours() { ApplyColours(render.ansiParams.data(), std::min<int>(render.ansiParamIndex, kMaxParams)); }

// Acts on the final byte of a sequence.
void AnsiFinal(uint8_t ch) {
  // A colour change, the most common sequence, needs nothing of the screen.
  if (ch == 'm') {
    AnsiColours();
    return;
  }
  auto& r = render;
  auto& scr = Screen();
  const uint8_t attr = comm::LocalAttr();
  int x = scr.WhereX(), y = scr.WhereY();
  switch (ch) {
    case 'H':
    case 'f': {
      int row = Param(1) == 0 ? 1 : Param(1);
      int col = Param(2) == 0 ? 1 : Param(2);
      LocalGotoXY(col, row);
      break;
    }
    case 'A': case 'B': case 'C': case 'D': {
      if (r.ansiParamIndex == 0) Param(1) = 1;
      int n = Param(1);
      if (ch == 'A' && n < y) LocalGotoXY(x, y - n);
      if (ch == 'B') LocalGotoXY(x, y + n);
      if (ch == 'C') LocalGotoXY(x + n, y);
      if (ch == 'D' && n < x) LocalGotoXY(x - n, y);
      break;
    }
    case 'J':
      if (Param(1) == 2) scr.ClrScr(attr);
      break;
    case 'K': scr.ClrEol(attr); break;
    case 'L':
    case 'M': {
      if (r.ansiParamIndex == 0) Param(1) = 1;
      for (int i = 0; i < Param(1); ++i) {
        if (ch == 'L') scr.InsLine(attr);
        else scr.DelLine(attr);
      }
      break;
    }
    case 's':
      r.ansiSavedColumn = static_cast<uint8_t>(x);
      r.ansiSavedRow = static_cast<uint8_t>(y);
      break;
    case 'u': LocalGotoXY(r.ansiSavedColumn, r.ansiSavedRow); break;
    default: break;  // n, R, P, h, l, @ and the rest: nothing
  }
}

// A digit or ";" of a sequence's parameters; false for any other byte.
inline bool AnsiParameterByte(uint8_t ch) {
  auto& r = render;
  if (ch >= '0' && ch <= '9') {
    if (r.ansiParamIndex == 0) r.ansiParamIndex = 1;
    if (r.ansiParamIndex > kMaxParams) return true;  // past the 100th: ignored
    uint8_t& p = Param(r.ansiParamIndex);
    uint8_t d = static_cast<uint8_t>(ch - '0');
    if (p < 25 || (p == 25 && d < 6)) {
      p = static_cast<uint8_t>(p * 10 + d);
    } else {
      r.ansiInEscape = false;  // above 255: the sequence is dropped
    }
    return true;
  }
  if (ch == ';') {
    if (r.ansiParamIndex == 0) r.ansiParamIndex = 1;
    if (r.ansiParamIndex <= kMaxParams) ++r.ansiParamIndex;
    if (r.ansiParamIndex <= kMaxParams) Param(r.ansiParamIndex) = 0;
    return true;
  }
  return false;
}

// The "[" that opens the parameters, or the final byte.
void AnsiControlByte(uint8_t ch) {
  auto& r = render;
  if (ch == '[') {
    // Each parameter is cleared when the sequence reaches it, the first two
    // now (a cursor move reads both), not all hundred for every sequence.
    r.ansiParamIndex = 0;
    Param(1) = 0;
    Param(2) = 0;
    return;
  }
  r.ansiInEscape = false;
  AnsiFinal(ch);
}

// One byte of a sequence after its ESC.
inline void AnsiEscapeByte(uint8_t ch) {
  if (!AnsiParameterByte(ch)) AnsiControlByte(ch);
}

// The bytes of a sequence from bytes[i] on, as AnsiEscapeByte takes them one
// at a time, up to the byte that ends it (acted on), an ESC (which starts
// the sequence again) or the end of the run; returns where it stopped. The
// parameter count is kept in a local while the bytes are read: a run's
// bytes may alias the renderer's state, so the count held in the state
// would be read again after every parameter stored.
std::size_t AnsiSequence(const uint8_t* bytes, std::size_t i, std::size_t n) {
  auto& r = render;
  uint8_t index = r.ansiParamIndex;
  uint8_t* params = r.ansiParams.data();  // parameter k at params[k - 1]
  for (; i < n; ++i) {
    const uint8_t ch = bytes[i];
    if (ch >= '0' && ch <= '9') {
      if (index == 0) index = 1;
      if (index > kMaxParams) continue;  // past the 100th: ignored
      uint8_t& p = params[index - 1];
      const uint8_t d = static_cast<uint8_t>(ch - '0');
      if (p < 25 || (p == 25 && d < 6)) {
        p = static_cast<uint8_t>(p * 10 + d);
        continue;
      }
      r.ansiInEscape = false;  // above 255: the sequence is dropped
      ++i;
      break;
    }
    if (ch == ';') {
      if (index == 0) index = 1;
      if (index <= kMaxParams) ++index;
      if (index <= kMaxParams) params[index - 1] = 0;
      continue;
    }
    if (ch == kEsc) break;
    if (ch == '[') {
      index = 0;
      params[0] = 0;
      params[1] = 0;
      continue;
    }
    r.ansiParamIndex = index;
    r.ansiInEscape = false;
    AnsiFinal(ch);
    return i + 1;
  }
  r.ansiParamIndex = index;
  return i;
}

// What reading a sequence's count parameters byte by byte leaves in the
// renderer's state: the count, the parameters, the first two cleared when
// not given (an ESC and a final byte with no "[" between act on them again).
void KeepAsRead(const uint8_t* params, int count) {
  auto& r = render;
  r.ansiInEscape = false;  // an ESC inside a sequence started it again: this one ended it
  r.ansiParamIndex = static_cast<uint8_t>(count);
  r.ansiParams[0] = count > 0 ? params[0] : 0;
  r.ansiParams[1] = count > 1 ? params[1] : 0;
  for (int k = 2; k < count; ++k) r.ansiParams[static_cast<std::size_t>(k)] = params[k];
}

// The parameters a colour sequence read in one go may have; one with more
// takes the general way.
constexpr int kQuickParams = 16;

// A whole colour sequence (ESC [ parameters m) at bytes[i], inside the run,
// with at most kQuickParams parameters each at most 255: acted on at once,
// and where it ends is returned. Anything else returns i, for the general
// way to read byte by byte: another kind of sequence, one the run cuts,
// a larger number (which drops the sequence), a second "[".
std::size_t ColourSequence(const uint8_t* bytes, std::size_t i, std::size_t n) {
  if (n - i < 3 || bytes[i + 1] != '[') return i;
  uint8_t params[kQuickParams];
  int count = 0;
  unsigned value = 0;
  bool any = false;  // a digit or ";" read: the sequence has parameters
  for (std::size_t k = i + 2; k < n; ++k) {
    const uint8_t ch = bytes[k];
    if (ch >= '0' && ch <= '9') {
      value = value * 10 + static_cast<unsigned>(ch - '0');
      if (value > 255) return i;
      any = true;
      continue;
    }
    if (ch != ';' && ch != 'm') return i;
    if (ch == ';' || any) {
      if (count == kQuickParams) return i;
      params[count++] = static_cast<uint8_t>(value);
      value = 0;
      any = true;
    }
    if (ch == 'm') {
      KeepAsRead(params, count);
      ApplyColours(params, count);
      return k + 1;
    }
  }
  return i;
}

}  // namespace

void comm::ResetLocalRender() { render = RenderState{}; }
bool comm::AvatarInsertOn() { return render.avatarInsert; }
void comm::EndAvatarInsert() { render.avatarInsert = false; }
std::size_t comm::AvatarBytesCollected() { return render.avatarPending.size(); }
int comm::RepeatPatternsWriting() { return render.repeatDepth; }

comm::AnsiRendererState comm::AnsiRendererStateForTest() {
  return {render.ansiInEscape, render.ansiParamIndex, render.ansiSavedColumn, render.ansiSavedRow, render.ansiParams};
}

void comm::SetAvatarInsertForTest(bool on) { render.avatarInsert = on; }

bool AvatarPassesThrough(uint8_t b) {
  return render.avatarPending.empty() && b != kCtrlL && b != kCtrlV && b != kCtrlY;
}

std::size_t AvatarPlainPrefix(const uint8_t* bytes, std::size_t n) {
  if (!render.avatarPending.empty()) return 0;
  // The commands start with ^L, ^V or ^Y; every other byte is plain.
  return bytescan::FirstOf<kCtrlL, kCtrlV, kCtrlY>(bytes, n);
}

PString AvatarFilter(uint8_t b) {
  auto& pending = render.avatarPending;
  if (AvatarPassesThrough(b)) return PString::Char(b);
  pending.push_back(b);
  int length = AvatarCommandLength(pending);
  bool repeatPattern = pending[0] == kCtrlV && pending[1] == kCtrlY;
  if (length < 0 || (repeatPattern && pending.size() == 3 && pending[2] > kMaxPattern)) {
    // Unrecognised ^V, or a pattern too long to collect: passed on as text.
    PString text = pending;
    pending.clear();
    return text;
  }
  if (length == 0 || static_cast<int>(pending.size()) < length) return {};
  if (repeatPattern) {
    if (render.repeatDepth > 0) {
      pending.clear();  // nested in a pattern: dropped
    } else {
      RepeatPattern();  // writes the pattern itself; the command is not forwarded
    }
    return {};
  }
  PString cmd = pending;
  pending.clear();
  CarryOutAvatar(cmd);
  SendString(cmd);
  return {};
}

void AnsiRender(uint8_t ch) {
  if (ch == kEsc) {
    render.ansiInEscape = true;
    return;
  }
  if (render.ansiInEscape) {
    AnsiEscapeByte(ch);
    return;
  }
  if (render.avatarInsert && ch != 7 && ch != 8 && ch != 9 && ch != 10 && ch != 13) InsertCell();
  LocalOutput(&ch, 1);
}

void AnsiRenderRun(const uint8_t* bytes, std::size_t n) {
  auto& r = render;
  auto& scr = Screen();
  std::size_t i = 0;
  while (i < n) {
    if (render.avatarInsert) {
      AnsiRender(bytes[i++]);  // each character makes room for itself first
      continue;
    }
    if (bytes[i] == kEsc) {
      if (const std::size_t end = ColourSequence(bytes, i, n); end != i) {
        i = end;
        continue;
      }
      r.ansiInEscape = true;  // inside a sequence too: it starts again
      ++i;
      continue;
    }
    if (r.ansiInEscape) {
      i = AnsiSequence(bytes, i, n);
      continue;
    }
    // The text up to the next sequence, to the writer in one go.
    const void* esc = std::memchr(bytes + i, kEsc, n - i);
    const std::size_t end = esc ? static_cast<std::size_t>(static_cast<const uint8_t*>(esc) - bytes) : n;
    scr.Write(bytes + i, static_cast<int>(end - i), comm::LocalAttr());
    i = end;
  }
}

void InsertCell() {
  auto& scr = Screen();
  int x = scr.WhereX(), y = scr.WhereY();
  for (int c = platform::kScreenCols; c > x; --c) scr.Put(c, y, scr.At(c - 1, y));
}

void DeleteCell() {
  auto& scr = Screen();
  int x = scr.WhereX(), y = scr.WhereY();
  for (int c = x; c < platform::kScreenCols; ++c) scr.Put(c, y, scr.At(c + 1, y));
  scr.Put(platform::kScreenCols, y, platform::Cell{' ', comm::CallerAttr()});
}

void ScrollArea(bool up, uint8_t n, uint8_t r1, uint8_t c1, uint8_t r2, uint8_t c2) {
  auto& scr = Screen();
  int maxRow = TextWindowRows();
  auto row = [&](uint8_t r) { return std::min<int>(r == 0 ? 1 : r, maxRow); };
  auto col = [](uint8_t c) { return std::min<int>(c == 0 ? 1 : c, platform::kScreenCols); };
  int top = row(r1), bottom = row(r2), left = col(c1), right = col(c2);

  platform::Window saved = scr.GetWindow();
  int savedCol = scr.CursorCol(), savedRow = scr.CursorRow();
  scr.SetWindow(left, top, right, bottom);
  if (n == 0) scr.ClrScr(comm::LocalAttr());
  scr.GotoXY(1, up ? bottom - top + 1 : 1);
  static constexpr uint8_t kLineEnd[2] = {13, 10};
  for (int i = 0; i < n; ++i) {
    if (up) LocalOutput(kLineEnd, 2);
    else scr.InsLine(comm::LocalAttr());
  }
  scr.SetWindow(saved.left, saved.top, saved.right, saved.bottom);
  scr.SetCursorAbsolute(savedCol, savedRow);
}

void FillArea(uint8_t attr, uint8_t ch, uint8_t rows, uint8_t cols) {
  auto& scr = Screen();
  SetBothAttrs(attr);
  int x = scr.WhereX(), y = scr.WhereY();
  int nCols = cols, nRows = rows;
  // The clamps end a cut area at column 79 and at row 24 or 22, as the
  // door always has.
  if (x + nCols > 81) nCols = 80 - x;
  if (TextWindowRows() == platform::kScreenRows) {
    if (y + nRows > 26) nRows = 25 - y;
  } else if (y + nRows > 24) {
    nRows = 23 - y;
  }
  for (int r = y; r < y + nRows; ++r)
    for (int c = x; c < x + nCols; ++c) scr.Put(c, r, platform::Cell{ch, attr});
}

void RepeatPattern() {
  PString cmd = render.avatarPending;
  render.avatarPending.clear();
  PString pattern = cmd.substr(3, cmd[2]);
  // Each repetition goes through the whole console path: plain text to the
  // caller, the local screen through the renderer.
  struct DepthScope {
    DepthScope() { ++render.repeatDepth; }
    ~DepthScope() { --render.repeatDepth; }
  } depth;
  for (uint8_t count = cmd.back(); count != 0; --count) Write(pattern);
}

}  // namespace qova::rt
