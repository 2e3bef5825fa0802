// The local screen: 80 x 25 cells of (CP437 character, PC attribute), the
// cursor, the text window and the cursor shape, with the local console
// writer of a PC text console on top. Everything local is drawn here; the
// sysop's terminal only ever shows a copy (the Linux host draws it with
// ncurses, the fake host lets tests read it cell by cell).
//
// Coordinates: columns 1..80, rows 1..25 on the whole screen. The window is
// a rectangle of the screen; the writer and the window-relative cursor
// functions work inside it, as the PC's console unit does.
#pragma once

#include <array>
#include <cstdint>

namespace qova::rt {

namespace platform {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr uint16_t kCursorHidden = 0x2000;
inline constexpr uint16_t kCursorNormal = 0x0607;

struct Window {
  int left = 1, top = 1, right = kScreenCols, bottom = kScreenRows;  // inclusive, whole screen
  friend bool operator==(const Window&, const Window&) = default;
};

class LocalScreen {
 public:
  LocalScreen() { Reset(); }
  // Whole screen blank in attribute 07h, cursor home, full window, normal cursor.
  void Reset();

  // Direct cell access (1-based, whole screen). Out-of-range reads give a
  // blank cell and out-of-range writes are ignored.
  Cell At(int col, int row) const;
  void Put(int col, int row, Cell c);
  // Screen memory as a copy: row-major, 25 rows of 80 cells (offset
  // (row-1)*80+col-1), and all of it replaced at once.
  using CellArray = std::array<Cell, kScreenCols * kScreenRows>;
  CellArray Cells() const;
  void SetCells(const CellArray& cells);

  // Cursor, absolute (whole screen, 1-based).
  int CursorCol() const { return col_; }
  int CursorRow() const { return row_; }
  void SetCursorAbsolute(int col, int row);

  // Window-relative cursor (1-based inside the window), as the console unit's
  // WhereX / WhereY / GotoXY: a target outside the window is ignored.
  int WhereX() const { return col_ - window_.left + 1; }
  int WhereY() const { return row_ - window_.top + 1; }
  void GotoXY(int x, int y);

  const Window& GetWindow() const { return window_; }
  // Sets the window (clamped to the screen; an empty rectangle is ignored)
  // and moves the cursor to its top left, as the console unit does.
  void SetWindow(int left, int top, int right, int bottom);

  uint16_t CursorShape() const { return cursor_shape_; }
  void SetCursorShape(uint16_t shape) { cursor_shape_ = shape; Touch(); }

  // The console writer: writes n bytes at the cursor in attribute attr.
  // BEL rings (counted in Bells(); the host makes the sound), BS moves left
  // within the row, CR goes to the window's left edge, LF goes down one row
  // and scrolls the window at its bottom; every other byte is shown as its
  // CP437 glyph and the cursor advances, wrapping at the window's right edge.
  // A character written into the window's bottom-right cell leaves the
  // cursor there; the scroll comes only with the next character (CR, BS and
  // cursor moves cancel it), as the caller's terminal does it.
  void Write(const uint8_t* bytes, int n, uint8_t attr);
  void WriteChar(uint8_t ch, uint8_t attr) { Write(&ch, 1, attr); }
  // Clears the window in attr, cursor to its top left.
  void ClrScr(uint8_t attr);
  // Clears from the cursor to the window's right edge in attr.
  void ClrEol(uint8_t attr);
  // Inserts a blank line at the cursor's row (lines below move down within the window).
  void InsLine(uint8_t attr);
  // Deletes the cursor's row (lines below move up within the window).
  void DelLine(uint8_t attr);

  // How many BELs the writer has met (the host turns new ones into sound).
  uint32_t Bells() const { return bells_; }
  // Changes with every change of cells, cursor or shape: lets a host redraw
  // only when something changed.
  uint64_t Version() const { return version_; }

 private:
  void Touch() { ++version_; }
  void ScrollUp(uint8_t attr);
  void LineFeed(uint8_t attr);
  // The 80 cells of screen row `row` (1-based).
  Cell* Row(int row) { return cells_.data() + row_slot_[row - 1] * kScreenCols; }
  const Cell* Row(int row) const { return cells_.data() + row_slot_[row - 1] * kScreenCols; }
  // Moves the window's rows first..last up one (the first row comes out at
  // the bottom), or down one (the last at the top); the row that comes out
  // is blanked in attr. A window as wide as the screen moves its rows by
  // their slots, so a scroll costs a row, not a screen.
  void ShiftRows(int first, int last, bool up, uint8_t attr);

  // The cells are kept a row at a time in slots: screen row r is slot
  // row_slot_[r - 1] of cells_.
  std::array<Cell, kScreenCols * kScreenRows> cells_{};
  std::array<uint8_t, kScreenRows> row_slot_{};
  Window window_{};
  int col_ = 1, row_ = 1;
  bool wrap_pending_ = false;  // the bottom-right cell was written; scroll before the next character
  uint16_t cursor_shape_ = kCursorNormal;
  uint32_t bells_ = 0;
  uint64_t version_ = 0;
};

}  // namespace platform

}  // namespace qova::rt
