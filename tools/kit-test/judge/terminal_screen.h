// An independent judge of what a caller's terminal shows: libvterm fed with
// the bytes the caller received, read back as an 80 x 25 PC text screen
// (CP437 characters and PC attributes), so tests can compare it with the
// door's own screen memory cell by cell.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace qova::test::judge {

class TerminalScreen {
 public:
  explicit TerminalScreen(int rows = 25, int cols = 80);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  // Bytes for a CP437 terminal (a caller without the utf8 option): bytes
  // from 128 up show their CP437 glyph, control bytes act as on a VT.
  void Feed(std::string_view bytes);
  // Bytes for a UTF-8 terminal, as they are.
  void FeedUtf8(std::string_view bytes);

  // The cell at column col, row row (1-based): its character as CP437
  // ('?' when CP437 has no such glyph, ' ' for an empty cell) and its colour
  // as a PC attribute (bits 0-2 foreground, 3 bright (bold or a bright
  // colour), 4-6 background, 7 blink; reverse video swaps the colours).
  uint8_t Char(int col, int row) const;
  uint8_t Attr(int col, int row) const;
  std::string RowText(int row) const;
  // The cursor, 1-based.
  int CursorCol() const;
  int CursorRow() const;
  // The terminal changes size (as a window resized): what fits stays.
  void Resize(int rows, int cols);
  int Rows() const { return rows_; }
  int Cols() const { return cols_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, cols_;
};

// Turns AVATAR commands into the ANSI a terminal emulator understands, so an
// AVATAR caller's bytes can be judged by libvterm too. Written from the
// format's command list (support/avatar_format.h), not from the door's
// code; keeps its state between calls.
class AvatarToAnsi {
 public:
  std::string Translate(const std::string& bytes);

 private:
  std::string pending_;
  bool insert_ = false;
};

}  // namespace qova::test::judge
