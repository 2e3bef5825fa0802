#include "platform/local_screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace platform {

namespace {

// The bytes that move the cursor instead of showing a glyph: BEL, BS, LF, CR.
constexpr unsigned kCursorBytes = (1u << 7) | (1u << 8) | (1u << 10) | (1u << 13);
bool MovesCursor(uint8_t b) { return b < 14 && ((kCursorBytes >> b) & 1u) != 0; }

constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

// The bytes below 14 among eight, each flagged by its top bit. The lowest
// flagged byte is exact (a borrow only runs upwards); one above it may be
// flagged without being below 14, never the other way round.
uint64_t BelowFourteen(const uint8_t* bytes) {
  uint64_t w;
  std::memcpy(&w, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
  return (w - kOnes * 14) & ~w & kHighs;
}

// How many of the n bytes, from the first on, are shown as glyphs. Eight at
// a time: a word without a byte below 14 is all glyphs, and in one with
// such bytes each flagged one is looked at (a tab or a NUL shows a glyph
// too). The last word is the eight bytes that end the text, overlapping
// the words before it, so no byte is looked at alone.
int PrintablePrefix(const uint8_t* bytes, int n) {
  if (n < 8) {
    int i = 0;
    while (i < n && !MovesCursor(bytes[i])) ++i;
    return i;
  }
  for (int at = 0;; at += 8) {
    const bool last = at + 8 >= n;
    if (last) at = n - 8;
    for (uint64_t flagged = BelowFourteen(bytes + at); flagged != 0; flagged &= flagged - 1) {
      const int i = at + std::countr_zero(flagged) / 8;
      if (MovesCursor(bytes[i])) return i;
    }
    if (last) return n;
  }
}

// n glyphs into a row's cells, all in attr: a cell is two bytes, the glyph
// first, so each is stored whole.
void StoreCells(Cell* cells, const uint8_t* __restrict bytes, int n, uint8_t attr) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
  auto* __restrict out = reinterpret_cast<uint8_t*>(cells);
  const uint16_t high = static_cast<uint16_t>(attr << 8);
  for (int k = 0; k < n; ++k) {
    uint16_t cell = static_cast<uint16_t>(bytes[k] | high);
    if constexpr (std::endian::native == std::endian::big) cell = static_cast<uint16_t>((cell >> 8) | (cell << 8));
    std::memcpy(out + 2 * k, &cell, 2);
  }
}

}  // namespace

void LocalScreen::Reset() {
  cells_.fill(Cell{});
  std::iota(row_slot_.begin(), row_slot_.end(), 0);
  window_ = Window{};
  col_ = row_ = 1;
  wrap_pending_ = false;
  cursor_shape_ = kCursorNormal;
  Touch();
}

Cell LocalScreen::At(int col, int row) const {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return Cell{};
  return Row(row)[col - 1];
}

void LocalScreen::Put(int col, int row, Cell c) {
  if (col < 1 || col > kScreenCols || row < 1 || row > kScreenRows) return;
  Row(row)[col - 1] = c;
  Touch();
}

LocalScreen::CellArray LocalScreen::Cells() const {
  CellArray out;
  for (int r = 1; r <= kScreenRows; ++r) std::copy_n(Row(r), kScreenCols, out.begin() + (r - 1) * kScreenCols);
  return out;
}

void LocalScreen::SetCells(const CellArray& cells) {
  cells_ = cells;
  std::iota(row_slot_.begin(), row_slot_.end(), 0);
  Touch();
}

void LocalScreen::ShiftRows(int first, int last, bool up, uint8_t attr) {
  const int left = window_.left, width = window_.right - window_.left + 1;
  if (first > last) return;
  if (width == kScreenCols) {
    auto begin = row_slot_.begin() + (first - 1), end = row_slot_.begin() + last;
    if (up) std::rotate(begin, begin + 1, end);
    else std::rotate(begin, end - 1, end);
  } else {
    for (int r = first; r < last; ++r) {
      if (up) std::copy_n(Row(r + 1) + left - 1, width, Row(r) + left - 1);
      else std::copy_n(Row(last - (r - first) - 1) + left - 1, width, Row(last - (r - first)) + left - 1);
    }
  }
  std::fill_n(Row(up ? last : first) + left - 1, width, Cell{' ', attr});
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

void LocalScreen::ScrollUp(uint8_t attr) { ShiftRows(window_.top, window_.bottom, true, attr); }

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
  for (int i = 0; i < n;) {
    if (!wrap_pending_) {
      // Printable bytes that leave the cursor inside its row are stored in
      // one stretch; the byte that reaches the row's end, or one that moves
      // the cursor otherwise, takes the way below.
      const int fits = std::min(n - i, window_.right - col_);
      const int k = PrintablePrefix(bytes + i, fits);
      StoreCells(Row(row_) + (col_ - 1), bytes + i, k, attr);
      col_ += k;
      i += k;
      if (i == n) break;
    }
    uint8_t ch = bytes[i++];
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
        Row(row_)[col_ - 1] = Cell{ch, attr};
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
    std::fill_n(Row(r) + window_.left - 1, window_.right - window_.left + 1, Cell{' ', attr});
  wrap_pending_ = false;
  col_ = window_.left;
  row_ = window_.top;
  Touch();
}

void LocalScreen::ClrEol(uint8_t attr) {
  if (col_ <= window_.right) std::fill_n(Row(row_) + col_ - 1, window_.right - col_ + 1, Cell{' ', attr});
  Touch();
}

void LocalScreen::InsLine(uint8_t attr) {
  ShiftRows(row_, window_.bottom, false, attr);
  Touch();
}

void LocalScreen::DelLine(uint8_t attr) {
  ShiftRows(row_, window_.bottom, true, attr);
  Touch();
}

}  // namespace platform
