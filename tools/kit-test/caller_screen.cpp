// The caller's screen on the test host: the bytes the caller received,
// shown by libvterm as the caller's terminal would show them, and the keys
// a caller's terminal sends.
#include <algorithm>
#include <stdexcept>
#include <string>

#include "judge/terminal_screen.h"
#include "qova/test.h"
#include "test_bbs_parts.h"

namespace qova::test {

namespace {

// The caller's window: the size the call found out, else the door's own.
int WindowColumns(const CallSetup& call) { return call.columns > 0 ? call.columns : 80; }
int WindowRows(const CallSetup& call) { return call.rows > 0 ? call.rows : 25; }

}  // namespace

ScreenCell CallerScreen::Cell(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return {};
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

std::string CallerScreen::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += static_cast<char>(Cell(column, row).character);
  return text;
}

std::string CallerScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = Row(row);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

CallerScreen::Place CallerScreen::Find(std::string_view text) const {
  if (text.empty()) return {};
  for (int row = 1; row <= rows_; ++row) {
    const std::size_t at = Row(row).find(text);
    if (at != std::string::npos) return {static_cast<int>(at) + 1, row};
  }
  return {};
}

CallerScreen TestBbs::ScreenAt(std::uint64_t ms) const {
  const CallSetup& call = parts_->call;
  CallerScreen screen;
  screen.columns_ = WindowColumns(call);
  screen.rows_ = WindowRows(call);
  screen.atMs_ = std::min(ms, parts_->host.ElapsedMs());
  judge::TerminalScreen terminal(screen.rows_, screen.columns_);
  std::string bytes = parts_->host.Sent().substr(0, parts_->host.SentBy(ms));
  if (call.emulation == Emulation::Avatar) bytes = judge::AvatarToAnsi().Translate(bytes);
  if (call.utf8) {
    terminal.FeedUtf8(bytes);
  } else {
    terminal.Feed(bytes);
  }
  screen.cells_.reserve(static_cast<std::size_t>(screen.rows_ * screen.columns_));
  for (int row = 1; row <= screen.rows_; ++row) {
    for (int column = 1; column <= screen.columns_; ++column) {
      const uint8_t attr = terminal.Attr(column, row);
      screen.cells_.push_back({terminal.Char(column, row), attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0});
    }
  }
  screen.cursorColumn_ = terminal.CursorCol();
  screen.cursorRow_ = terminal.CursorRow();
  return screen;
}

CallerScreen TestBbs::Screen() const { return ScreenAt(parts_->host.ElapsedMs()); }

std::vector<CallerScreen> TestBbs::Screens() const {
  std::vector<CallerScreen> screens;
  for (const auto& mark : parts_->host.SentMarks()) screens.push_back(ScreenAt(mark.ms));
  const auto& marks = parts_->host.SentMarks();
  if (marks.empty() || marks.back().bytes != parts_->host.Sent().size()) screens.push_back(Screen());
  return screens;
}

void TestBbs::CallerPressesAt(std::uint64_t ms, ExtendedKey key) {
  // The sequences the door reads from a caller's terminal: ANSI's cursor
  // keys, and the control keys of the WordStar diamond for the rest.
  const char* bytes = nullptr;
  switch (key) {
    case ExtendedKey::Up: bytes = "\x1b[A"; break;
    case ExtendedKey::Down: bytes = "\x1b[B"; break;
    case ExtendedKey::Right: bytes = "\x1b[C"; break;
    case ExtendedKey::Left: bytes = "\x1b[D"; break;
    case ExtendedKey::Home: bytes = "\x1b[H"; break;
    case ExtendedKey::End: bytes = "\x1b[K"; break;
    case ExtendedKey::Insert: bytes = "\x16"; break;     // ^V
    case ExtendedKey::Delete: bytes = "\x7f"; break;     // DEL
    case ExtendedKey::PageUp: bytes = "\x12"; break;     // ^R
    case ExtendedKey::PageDown: bytes = "\x03"; break;   // ^C
    case ExtendedKey::CtrlLeft: bytes = "\x01"; break;   // ^A
    case ExtendedKey::CtrlRight: bytes = "\x06"; break;  // ^F
    default:
      throw std::invalid_argument("qova::test: a caller's terminal has no way to send extended key " +
                                  std::to_string(static_cast<int>(key)));
  }
  CallerTypesAt(ms, bytes);
}

}  // namespace qova::test
