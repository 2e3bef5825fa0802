/*
 * Runs a caller's bytes through a libvterm terminal and reads the result back as CP437 characters
 * and PC attributes. Feed turns CP437 into UTF-8 and passes it to FeedUtf8, which writes to the
 * terminal. The cell and cursor methods read that same terminal, so they show all that was fed
 * before. Their rows and columns count from 1, while libvterm counts from 0.
 */
#include "vterm_screen.h"

#include <vterm.h>

#include <utility>

#include "platform/cp437.h"

using namespace qova::rt;

namespace vtjudge {
namespace {

// ANSI colour number to PC colour number (the table is its own inverse).
constexpr uint8_t kPcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A cell colour as a PC colour number and whether it is a bright colour.
void PcColour(const VTermColor& c, bool foreground, uint8_t* colour, bool* bright) {
  *bright = false;
  if ((foreground && VTERM_COLOR_IS_DEFAULT_FG(&c)) || (!foreground && VTERM_COLOR_IS_DEFAULT_BG(&c))) {
    *colour = foreground ? 7 : 0;
    return;
  }
  // Bits 0 to 2 are the ANSI colour and bit 3 is brightness: index 9 gives ANSI 1, which is PC
  // colour 4, bright.
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    *colour = kPcColour[c.indexed.idx & 7];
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
  // libvterm needs this reset before the screen is used.
  vterm_screen_reset(screen_, 1);
}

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
    // ASCII passes unchanged, so escape sequences and control bytes still work.
    if (b < 128) {
      utf8 += ch;
      continue;
    }
    char out[4];
    int n = platform::EncodeUtf8(platform::Cp437ToUnicode(b), out);
    utf8.append(out, static_cast<std::size_t>(n));
  }
  FeedUtf8(utf8);
}

void TerminalScreen::FeedUtf8(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

uint8_t TerminalScreen::Char(int col, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  // A cell with nothing written in it holds 0 and reads as a space.
  if (cell.chars[0] == 0) return ' ';
  int b = platform::UnicodeToCp437(cell.chars[0]);
  return b < 0 ? '?' : static_cast<uint8_t>(b);
}

uint8_t TerminalScreen::Attr(int col, int row) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, col - 1}, &cell);
  uint8_t fg, bg;
  bool fgBright, bgBright;
  PcColour(cell.fg, true, &fg, &fgBright);
  PcColour(cell.bg, false, &bg, &bgBright);
  // The swap comes before the bright bit is added, so bold stays with the foreground: bold ANSI
  // red on blue is 0x1C, and reversed 0x49.
  if (cell.attrs.reverse) std::swap(fg, bg);
  uint8_t attr = static_cast<uint8_t>(fg | (bg << 4));
  if (cell.attrs.bold || fgBright) attr |= 0x08;
  if (cell.attrs.blink) attr |= 0x80;
  return attr;
}

// Spaces at the end are kept, so the text is cols_ characters long.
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

}  // namespace vtjudge
