#include "platform/local_screen.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <numeric>

namespace qova::rt {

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
// first. Eight or sixteen glyphs are interleaved with the attribute
// together; the block that ends a run is placed to end with it, overlapping
// the one before (it stores the same cells again), so only a run shorter
// than eight is stored a cell at a time.
using Bytes8 = uint8_t __attribute__((vector_size(8)));
using Bytes16 = uint8_t __attribute__((vector_size(16)));

void StoreEight(uint8_t* out, const uint8_t* bytes, const Bytes8& attrs) {
  Bytes8 glyphs;
  std::memcpy(&glyphs, bytes, 8);
  const Bytes16 cells = __builtin_shufflevector(glyphs, attrs, 0, 8, 1, 9, 2, 10, 3, 11, 4, 12, 5, 13, 6, 14, 7, 15);
  std::memcpy(out, &cells, 16);
}

void StoreCells(Cell* cells, const uint8_t* __restrict bytes, int n, uint8_t attr) {
  static_assert(sizeof(Cell) == 2 && offsetof(Cell, ch) == 0 && offsetof(Cell, attr) == 1);
  auto* __restrict out = reinterpret_cast<uint8_t*>(cells);
  if (n >= 16) {
    const Bytes16 attrs = Bytes16{} + attr;
    for (int k = 0;; k += 16) {
      const bool last = k + 16 >= n;
      if (last) k = n - 16;
      Bytes16 glyphs;
      std::memcpy(&glyphs, bytes + k, 16);
      const Bytes16 low = __builtin_shufflevector(glyphs, attrs, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      const Bytes16 high =
          __builtin_shufflevector(glyphs, attrs, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
      std::memcpy(out + 2 * k, &low, 16);
      std::memcpy(out + 2 * k + 16, &high, 16);
      if (last) return;
    }
  }
  if (n >= 8) {
    const Bytes8 attrs = Bytes8{} + attr;
    StoreEight(out, bytes, attrs);
    StoreEight(out + 2 * (n - 8), bytes + (n - 8), attrs);
    return;
  }
  for (int k = 0; k < n; ++k) {
    out[2 * k] = bytes[k];
    out[2 * k + 1] = attr;
  }
}

// n cells of one kind: the cell repeated across a word, stored eight cells
// (two words) at a time; the eight, or four, that end the stretch are placed
// to end with it, overlapping the ones before, so only a stretch shorter than
// four is stored a cell at a time.
void FillCells(Cell* cells, int n, Cell c) {
  static_assert(sizeof(Cell) == 2);
  auto* out = reinterpret_cast<uint8_t*>(cells);
  uint16_t one;
  std::memcpy(&one, &c, 2);
  const uint64_t four = one * 0x0001000100010001ull;  // the same cell four times, in memory order
  if (n >= 8) {
    for (int k = 0; k + 8 <= n; k += 8) {
      std::memcpy(out + 2 * k, &four, 8);
      std::memcpy(out + 2 * k + 8, &four, 8);
    }
    std::memcpy(out + 2 * (n - 8), &four, 8);
    std::memcpy(out + 2 * (n - 4), &four, 8);
  } else if (n >= 4) {
    std::memcpy(out, &four, 8);
    std::memcpy(out + 2 * (n - 4), &four, 8);
  } else {
    for (int k = 0; k < n; ++k) cells[k] = c;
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
    uint8_t* slots = row_slot_.data() + (first - 1);
    const std::size_t count = static_cast<std::size_t>(last - first);  // the rows that move
    if (up) {
      const uint8_t out = slots[0];
      std::memmove(slots, slots + 1, count);
      slots[count] = out;
    } else {
      const uint8_t out = slots[count];
      std::memmove(slots + 1, slots, count);
      slots[0] = out;
    }
  } else {
    for (int r = first; r < last; ++r) {
      if (up) std::copy_n(Row(r + 1) + left - 1, width, Row(r) + left - 1);
      else std::copy_n(Row(last - (r - first) - 1) + left - 1, width, Row(last - (r - first)) + left - 1);
    }
  }
  FillCells(Row(up ? last : first) + left - 1, width, Cell{' ', attr});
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
    if (!wrap_pending_ && !MovesCursor(bytes[i])) {
      // Printable bytes that leave the cursor inside its row are stored in
      // one stretch; the byte that reaches the row's end, or one that moves
      // the cursor otherwise, takes the way below (a line end, which starts
      // with one, goes there at once).
      const int fits = std::min(n - i, window_.right - col_);
      Cell* cells = Row(row_) + (col_ - 1);
      int k = 0;
      if (fits < 8) {
        // A few cells, as art has between two colour changes: looked at
        // and stored in one pass.
        for (; k < fits && !MovesCursor(bytes[i + k]); ++k) cells[k] = Cell{bytes[i + k], attr};
      } else {
        k = PrintablePrefix(bytes + i, fits);
        StoreCells(cells, bytes + i, k, attr);
      }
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
    FillCells(Row(r) + window_.left - 1, window_.right - window_.left + 1, Cell{' ', attr});
  wrap_pending_ = false;
  col_ = window_.left;
  row_ = window_.top;
  Touch();
}

void LocalScreen::ClrEol(uint8_t attr) {
  if (col_ <= window_.right) FillCells(Row(row_) + col_ - 1, window_.right - col_ + 1, Cell{' ', attr});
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

}  // namespace qova::rt
