/*
 * Runs terminal bytes through libvterm and reads the resulting screen back as CP437 characters and
 * PC attribute bytes. The emulator is set to UTF-8, so CP437 bytes are first rewritten as UTF-8
 * and both kinds of feed end in the same write. Callers count cells from 1 and libvterm from 0, so
 * each read converts. AVATAR bytes have to pass through the translator before they are fed; it
 * holds an unfinished command between calls, so a stream must reach it in order and through one
 * object.
 */
#include "judge/terminal_screen.h"

#include <vterm.h>

#include <utility>

#include "platform/cp437.h"
#include "judge/cp437_table.h"
#include "judge/avatar_format.h"
#include "judge/pc_colours.h"

namespace qova::test::judge {
namespace {

// A cell colour as a PC colour number and whether it is a bright colour.
void PcColour(const VTermColor& c, bool foreground, uint8_t* colour, bool* bright) {
  *bright = false;
  if ((foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) || (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c))) {
    *colour = foreground ? 7 : 0;
    return;
  }
  // Index 9, for example, is ANSI red (1) with the bright bit: it gives PC colour 4 and bright.
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    // ANSI colour number to PC colour number: swapping the red and blue
    // bits is its own inverse.
    *colour = static_cast<uint8_t>(pc_colours::AnsiColourOf(c.indexed.idx & 7));
    *bright = (c.indexed.idx & 8) != 0;
    return;
  }
  *colour = foreground ? 7 : 0;  // the door never sends RGB colours
}

void DiscardOutput(const char*, size_t, void*) {}

}  // namespace

TerminalScreen::TerminalScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  // Replies the terminal would send (cursor reports and the like) go nowhere.
  vterm_output_set_callback(vt_, &DiscardOutput, nullptr);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// The screen layer belongs to vt_ and is freed with it, so screen_ must not be freed separately.
TerminalScreen::~TerminalScreen() { vterm_free(vt_); }

void TerminalScreen::Resize(int rows, int cols) {
  vterm_set_size(vt_, rows, cols);
  rows_ = rows;
  cols_ = cols;
}

void TerminalScreen::Feed(std::string_view bytes) {
  std::string utf8;
  utf8.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    if (b < 128) {
      utf8 += ch;
      continue;
    }
    // One byte becomes one whole UTF-8 sequence, so a stream may be cut anywhere between calls.
    utf8 += cp437_table::Utf8(cp437_table::kUpperHalf[b - 128]);
  }
  FeedUtf8(utf8);
}

void TerminalScreen::FeedUtf8(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

uint8_t TerminalScreen::Char(int col, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  if (cell.chars[0] == 0) return ' ';
  const char32_t u = cell.chars[0];
  if (u >= 32 && u < 127) return static_cast<uint8_t>(u);
  // The upper half by the code page's chart; the low glyphs (a face for 1,
  // ...) are not in it, and are read back as the door spells them.
  for (int i = 0; i < 128; ++i)
    if (cp437_table::kUpperHalf[i] == u) return static_cast<uint8_t>(128 + i);
  int b = rt::platform::UnicodeToCp437(u);
  return b < 0 ? '?' : static_cast<uint8_t>(b);
}

uint8_t TerminalScreen::Attr(int col, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  uint8_t fg, bg;
  bool fgBright, bgBright;
  PcColour(cell.fg, true, &fg, &fgBright);
  PcColour(cell.bg, false, &bg, &bgBright);
  // The swap concerns the colour numbers alone; brightness stays in bit 3. Bold red on black,
  // reversed, reads 0x48.
  if (cell.attrs.reverse) std::swap(fg, bg);
  uint8_t attr = static_cast<uint8_t>(fg | (bg << 4));
  if (cell.attrs.bold || fgBright) attr |= 0x08;
  if (cell.attrs.blink) attr |= 0x80;
  return attr;
}

std::string TerminalScreen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= cols_; ++c) s += static_cast<char>(Char(c, row));
  return s;
}

int TerminalScreen::CursorCol() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

int TerminalScreen::CursorRow() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

// ---- AvatarToAnsi --------------------------------------------------------

std::string AvatarToAnsi::Translate(const std::string& bytes) {
  std::string out;
  for (char ch : bytes) {
    // Inside a command these three values are plain arguments, hence the test for an empty
    // pending_.
    if (pending_.empty() && ch != 12 && ch != 22 && ch != 25) {
      out += ch;
      continue;
    }
    pending_ += ch;
    // Asked again after each byte, since the answer can grow: 22 needs 2, 22 25 needs 3, and 22 25
    // 4 needs 8.
    std::size_t need = avatar_format::CommandLength(pending_);
    if (need == 0) {  // not a command after all: both bytes as text
      out += pending_;
      pending_.clear();
      continue;
    }
    if (pending_.size() < need) continue;
    const std::string p = pending_;
    pending_.clear();
    auto b = [&](std::size_t i) { return static_cast<uint8_t>(p[i]); };
    std::string cmd;
    if (b(0) == 12) {
      cmd = "\x1b[2J\x1b[H";
    } else if (b(0) == 25) {
      cmd.assign(b(2), p[1]);
    } else {
      switch (b(1)) {
        case 1: cmd = pc_colours::Sgr(b(2) & 0x7F); break;
        case 2: cmd = "\x1b[5m"; break;
        case 3: cmd = "\x1b[A"; break;
        case 4: cmd = "\x1b[B"; break;
        case 5: cmd = "\x1b[D"; break;
        case 6: cmd = "\x1b[C"; break;
        case 7: cmd = "\x1b[K"; break;
        case 8: cmd = "\x1b[" + std::to_string(b(2)) + ";" + std::to_string(b(3)) + "H"; break;
        case 9: cmd = "\x1b[4h"; insert_ = true; break;
        case 12: case 13: {
          uint8_t attr = b(2) & 0x7F;
          char fill = b(1) == 12 ? ' ' : p[3];
          // Command 13 carries its fill character before the counts, so they sit one byte later
          // than in command 12.
          int rows = b(1) == 12 ? b(3) : b(4), cols = b(1) == 12 ? b(4) : b(5);
          cmd = "\x1b" "7" + pc_colours::Sgr(attr);
          for (int r = 0; r < rows; ++r) {
            cmd.append(static_cast<std::size_t>(cols), fill);
            // A count of 0 would still move the cursor one column, so an empty row sends no move.
            if (cols) cmd += "\x1b[" + std::to_string(cols) + "D";
            if (r + 1 < rows) cmd += "\x1b[B";
          }
          // Restoring the cursor also brings back the old colours, so the attribute is set again
          // to stay current.
          cmd += "\x1b" "8" + pc_colours::Sgr(attr);
          break;
        }
        case 14: cmd = "\x1b[P"; break;
        case 25: {
          std::string pattern = p.substr(3, b(2));
          // The count follows the pattern: with n = 4 the pattern is bytes 3 to 6 and the count
          // byte 7.
          for (int i = 0; i < b(3 + b(2)); ++i) cmd += pattern;
          break;
        }
        default: break;  // scrolling areas: not used by the door's own screens
      }
      // Insert mode ends at the next ^V command other than 9 and 25. The switch-off goes in front,
      // so that command already runs in replace mode.
      if (b(1) != 9 && b(1) != 25 && insert_) {
        cmd = "\x1b[4l" + cmd;
        insert_ = false;
      }
    }
    out += cmd;
  }
  return out;
}

}  // namespace qova::test::judge
