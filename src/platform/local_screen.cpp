#include "platform/local_screen.h"

#include <algorithm>

namespace platform {

void LocalScreen::Reset() {
  cells_.fill(Cell{});
  window_ = Window{};
  col_ = row_ = 1;
  wrap_pending_ = false;
  cursor_shape_ = kCursorNormal;
  Touch();
}

Cell LocalScreen::At(int col, int row) const {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return Cell{};
  return cells_[(row - 1) * kScreenCols + (col - 1)];
}

void LocalScreen::Put(int col, int row, Cell c) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  cells_[(row - 1) * kScreenCols + (col - 1)] = c;
  Touch();
}

void LocalScreen::SetCursorAbsolute(int col, int row) {
  wrap_pending_ = false;
  col_ = std::clamp(col, 1, kScreenCols);
  row_ = std::clamp(row, 1, kScreenRows);
  Touch();
}

void LocalScreen::GotoXY(int x, int y) {
  int col = window_.left + x - 1;
  int row = window_.top + y - 1;
  if (x < 1 || y < 1 || col > window_.right || row > window_.bottom) return;
  wrap_pending_ = false;
  col_ = col;
  row_ = row;
  Touch();
}

void LocalScreen::SetWindow(int left, int top, int right, int bottom) {
  left = std::clamp(left, 1, kScreenCols);
  right = std::clamp(right, 1, kScreenCols);
  top = std::clamp(top, 1, kScreenRows);
  bottom = std::clamp(bottom, 1, kScreenRows);
  if (left > right || top > bottom) return;
  window_ = Window{left, top, right, bottom};
  wrap_pending_ = false;
  col_ = left;
  row_ = top;
  Touch();
}

void LocalScreen::ScrollUp(uint8_t attr) {
  for (int r = window_.top; r < window_.bottom; ++r)
    for (int c = window_.left; c <= window_.right; ++c)
      cells_[(r - 1) * kScreenCols + c - 1] = cells_[r * kScreenCols + c - 1];
  for (int c = window_.left; c <= window_.right; ++c)
    cells_[(window_.bottom - 1) * kScreenCols + c - 1] = Cell{' ', attr};
}

void LocalScreen::LineFeed(uint8_t attr) {
  if (row_ < window_.bottom) {
    ++row_;
  } else {
    ScrollUp(attr);
  }
}

void LocalScreen::Write(const uint8_t* bytes, int n, uint8_t attr) {
  // The cursor may stand outside the window after a window change; the
  // writer then starts from the window's nearest edge, as the PC's does.
  col_ = std::clamp(col_, window_.left, window_.right);
  row_ = std::clamp(row_, window_.top, window_.bottom);
  for (int i = 0; i < n; ++i) {
    uint8_t ch = bytes[i];
    switch (ch) {
      case 7:
        ++bells_;
        break;
      case 8:
        wrap_pending_ = false;
        if (col_ > window_.left) --col_;
        break;
      case 13:
        wrap_pending_ = false;
        col_ = window_.left;
        break;
      case 10:
        wrap_pending_ = false;
        LineFeed(attr);
        break;
      default:
        if (wrap_pending_) {
          wrap_pending_ = false;
          col_ = window_.left;
          LineFeed(attr);
        }
        cells_[(row_ - 1) * kScreenCols + col_ - 1] = Cell{ch, attr};
        if (col_ < window_.right) {
          ++col_;
        } else if (row_ < window_.bottom) {
          col_ = window_.left;
          ++row_;
        } else {
          // The window's last cell: the scroll waits for the next character,
          // so filling the bottom-right corner keeps the picture in place.
          wrap_pending_ = true;
        }
    }
  }
  Touch();
}

void LocalScreen::ClrScr(uint8_t attr) {
  for (int r = window_.top; r <= window_.bottom; ++r)
    for (int c = window_.left; c <= window_.right; ++c) cells_[(r - 1) * kScreenCols + c - 1] = Cell{' ', attr};
  wrap_pending_ = false;
  col_ = window_.left;
  row_ = window_.top;
  Touch();
}

void LocalScreen::ClrEol(uint8_t attr) {
  for (int c = col_; c <= window_.right; ++c) cells_[(row_ - 1) * kScreenCols + c - 1] = Cell{' ', attr};
  Touch();
}

void LocalScreen::InsLine(uint8_t attr) {
  for (int r = window_.bottom; r > row_; --r)
    for (int c = window_.left; c <= window_.right; ++c)
      cells_[(r - 1) * kScreenCols + c - 1] = cells_[(r - 2) * kScreenCols + c - 1];
  for (int c = window_.left; c <= window_.right; ++c) cells_[(row_ - 1) * kScreenCols + c - 1] = Cell{' ', attr};
  Touch();
}

void LocalScreen::DelLine(uint8_t attr) {
  for (int r = row_; r < window_.bottom; ++r)
    for (int c = window_.left; c <= window_.right; ++c)
      cells_[(r - 1) * kScreenCols + c - 1] = cells_[r * kScreenCols + c - 1];
  for (int c = window_.left; c <= window_.right; ++c)
    cells_[(window_.bottom - 1) * kScreenCols + c - 1] = Cell{' ', attr};
  Touch();
}

}  // namespace platform
