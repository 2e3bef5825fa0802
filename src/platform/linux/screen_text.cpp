#include "platform/linux/screen_text.h"

#include "platform/cp437.h"

namespace qova::rt {

namespace platform {
namespace {

void AppendGlyph(std::string& out, uint8_t b) {
  char buf[4];
  int n = EncodeUtf8(Cp437ToUnicode(b), buf);
  out.append(buf, static_cast<std::size_t>(n));
}

std::string Utf8Line(const std::string& cp437) {
  std::string out;
  for (char c : cp437) AppendGlyph(out, static_cast<uint8_t>(c));
  out += '\n';
  return out;
}

// PC colour number to ANSI colour number (the table is its own inverse).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The leading 0 clears bold and blink left by the cell before; attribute 0x1E gives 0;1;33;44.
std::string Sgr(uint8_t attr) {
  std::string s = "\x1b[0";
  if (attr & 0x08) s += ";1";
  if (attr & 0x80) s += ";5";
  s += ";3" + std::to_string(kAnsiColour[attr & 7]);
  s += ";4" + std::to_string(kAnsiColour[(attr >> 4) & 7]);
  return s + "m";
}

// A cell shows nothing when it is a blank on a black background.
bool Blank(const Cell& c) { return (c.ch == ' ' || c.ch == 0 || c.ch == 0xFF) && (c.attr & 0x70) == 0; }

}  // namespace

std::string EchoLines::Feed(const uint8_t* bytes, std::size_t n) {
  std::string done;
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    switch (b) {
      case '\r':
        break;
      case '\n':
        done += Utf8Line(line_);
        line_.clear();
        break;
      case '\b':
        // The line is still CP437, so one byte is one glyph; a backspace cannot reach into a line
        // already ended.
        if (!line_.empty()) line_.pop_back();
        break;
      default:
        if (b >= 32) line_ += static_cast<char>(b);  // other control bytes show nothing
        break;
    }
  }
  return done;
}

std::string EchoLines::Finish() {
  if (line_.empty()) return "";
  std::string out = Utf8Line(line_);
  line_.clear();
  return out;
}

std::string ScreenAsSgrText(const LocalScreen& screen) {
  int lastRow = screen.CursorRow();
  for (int row = kScreenRows; row > lastRow; --row) {
    bool any = false;
    for (int col = 1; col <= kScreenCols && !any; ++col) any = !Blank(screen.At(col, row));
    if (any) {
      lastRow = row;
      break;
    }
  }
  std::string out;
  for (int row = 1; row <= lastRow; ++row) {
    int lastCol = 0;
    for (int col = kScreenCols; col >= 1; --col) {
      if (!Blank(screen.At(col, row))) {
        lastCol = col;
        break;
      }
    }
    // No attribute equals -1, so the first cell written in a row sets its colours again after the
    // previous row's reset.
    int attr = -1;
    for (int col = 1; col <= lastCol; ++col) {
      Cell c = screen.At(col, row);
      if (c.attr != attr) {
        out += Sgr(c.attr);
        attr = c.attr;
      }
      AppendGlyph(out, c.ch);
    }
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace platform

}  // namespace qova::rt
