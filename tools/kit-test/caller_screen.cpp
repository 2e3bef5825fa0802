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
// The terminal and the finished CallerScreen both take their size from these two helpers, so the
// cell list and its index arithmetic agree.
int WindowRows(const CallSetup& call) { return call.rows > 0 ? call.rows : 25; }

}  // namespace

// Columns and rows count from 1. A place outside the window gives a default cell instead of an
// error.
ScreenCell CallerScreen::Cell(int column, int row) const {
  if (column < 1 || column > columns_ || row < 1 || row > rows_) return {};
  // Cells lie row by row: with 80 columns, column 3 of row 2 is index 1 * 80 + 2 = 82.
  return cells_[static_cast<std::size_t>((row - 1) * columns_ + (column - 1))];
}

// One char per column, so an offset in the text is the column minus 1; Find relies on this.
std::string CallerScreen::Row(int row) const {
  std::string text;
  for (int column = 1; column <= columns_; ++column) text += static_cast<char>(Cell(column, row).character);
  return text;
}

std::string CallerScreen::Text() const {
  std::string text;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = Row(row);
    // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole line is
    // erased and just its newline remains.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  return text;
}

// Gives the topmost match, and the leftmost within that row. Text that runs on from one row to the
// next is not found, and an empty text or no match gives a default Place.
CallerScreen::Place CallerScreen::Find(std::string_view text) const {
  if (text.empty()) return {};
  for (int row = 1; row <= rows_; ++row) {
    const std::size_t at = Row(row).find(text);
    if (at != std::string::npos) return {static_cast<int>(at) + 1, row};
  }
  return {};
}

namespace {

// The caller's terminal fed piece by piece with what the caller received,
// read as the caller's terminal reads it.
class CallerTerminalJudge {
 public:
  // Keeps a reference to call, which must outlive the judge. The terminal takes rows before
  // columns.
  explicit CallerTerminalJudge(const CallSetup& call)
      : call_(call), terminal_(WindowRows(call), WindowColumns(call)) {}

  // Feeds the received bytes up to end (from where the last feed ended).
  void FeedTo(const std::string& received, std::size_t end) {
    // An end before fed_ yields no bytes and leaves fed_ where it was: a terminal cannot be wound
    // back, so an earlier moment needs a new judge.
    std::string bytes = received.substr(fed_, end > fed_ ? end - fed_ : 0);
    fed_ = std::max(fed_, end);
    // Avatar codes are turned into ANSI before the terminal sees them. The translator is a member,
    // so one instance sees the whole stream in order across feeds.
    if (call_.emulation == Emulation::Avatar) bytes = avatar_.Translate(bytes);
    if (call_.utf8) {
      terminal_.FeedUtf8(bytes);
    } else {
      terminal_.Feed(bytes);
    }
  }

  // Row by row from the top left, the order CallerScreen::Cell indexes.
  std::vector<ScreenCell> Cells() const {
    std::vector<ScreenCell> cells;
    cells.reserve(static_cast<std::size_t>(terminal_.Rows() * terminal_.Cols()));
    for (int row = 1; row <= terminal_.Rows(); ++row) {
      for (int column = 1; column <= terminal_.Cols(); ++column) {
        const uint8_t attr = terminal_.Attr(column, row);
        // The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and a
        // flag in bit 7: 0x9E gives 14, 1 and true.
        cells.push_back({terminal_.Char(column, row), attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0});
      }
    }
    return cells;
  }
  int CursorColumn() const { return terminal_.CursorCol(); }
  int CursorRow() const { return terminal_.CursorRow(); }

 private:
  const CallSetup& call_;
  judge::TerminalScreen terminal_;
  judge::AvatarToAnsi avatar_;
  // How many of the received bytes the terminal has taken so far.
  std::size_t fed_ = 0;
};

}  // namespace

CallerScreen TestBbs::MakeScreen(std::vector<ScreenCell> cells, int cursorColumn, int cursorRow,
                                 std::uint64_t ms) const {
  CallerScreen screen;
  screen.columns_ = WindowColumns(parts_->call);
  screen.rows_ = WindowRows(parts_->call);
  // A moment later than the call has reached is recorded as the time elapsed so far.
  screen.atMs_ = std::min(ms, parts_->host.ElapsedMs());
  screen.cells_ = std::move(cells);
  screen.cursorColumn_ = cursorColumn;
  screen.cursorRow_ = cursorRow;
  return screen;
}


// Replays the call from its first byte on a new terminal, so moments can be asked for in any
// order.
CallerScreen TestBbs::ScreenAt(std::uint64_t ms) const {
  CallerTerminalJudge judge(parts_->call);
  judge.FeedTo(parts_->host.Sent(), parts_->host.SentBy(ms));
  return MakeScreen(judge.Cells(), judge.CursorColumn(), judge.CursorRow(), ms);
}

CallerScreen TestBbs::Screen() const { return ScreenAt(parts_->host.ElapsedMs()); }

std::vector<CallerScreen> TestBbs::Screens() const {
  // One terminal fed on from each moment to the next.
  CallerTerminalJudge judge(parts_->call);
  const std::string& sent = parts_->host.Sent();
  std::vector<CallerScreen> screens;
  // Each mark gives one screen, so the marks' byte counts should not decrease: the terminal can
  // only go forward.
  for (const auto& mark : parts_->host.SentMarks()) {
    judge.FeedTo(sent, mark.bytes);
    screens.push_back(MakeScreen(judge.Cells(), judge.CursorColumn(), judge.CursorRow(), mark.ms));
  }
  const auto& marks = parts_->host.SentMarks();
  // Adds the final state when bytes follow the last mark. With 120 bytes sent, marks at 50 and 100
  // give three screens, while marks at 50 and 120 give two. Without marks there is still one
  // screen, so the result is never empty.
  if (marks.empty() || marks.back().bytes != sent.size()) {
    judge.FeedTo(sent, sent.size());
    screens.push_back(MakeScreen(judge.Cells(), judge.CursorColumn(), judge.CursorRow(), parts_->host.ElapsedMs()));
  }
  return screens;
}

void TestBbs::CallerPressesAt(std::uint64_t ms, ExtendedKey key) {
  // The sequences an xterm sends for the key, as the door's caller key
  // table reads them.
  const char* bytes = nullptr;
  switch (key) {
    case ExtendedKey::Up: bytes = "\x1b[A"; break;
    case ExtendedKey::Down: bytes = "\x1b[B"; break;
    case ExtendedKey::Right: bytes = "\x1b[C"; break;
    case ExtendedKey::Left: bytes = "\x1b[D"; break;
    case ExtendedKey::Home: bytes = "\x1b[H"; break;
    case ExtendedKey::End: bytes = "\x1b[F"; break;
    case ExtendedKey::Insert: bytes = "\x1b[2~"; break;
    case ExtendedKey::Delete: bytes = "\x1b[3~"; break;
    case ExtendedKey::PageUp: bytes = "\x1b[5~"; break;
    case ExtendedKey::PageDown: bytes = "\x1b[6~"; break;
    // The 5 after the semicolon is xterm's parameter for Ctrl; the final letter is that of the
    // plain arrow.
    case ExtendedKey::CtrlLeft: bytes = "\x1b[1;5D"; break;
    case ExtendedKey::CtrlRight: bytes = "\x1b[1;5C"; break;
    case ExtendedKey::ShiftTab: bytes = "\x1b[Z"; break;
    case ExtendedKey::F1: bytes = "\x1bOP"; break;
    case ExtendedKey::F2: bytes = "\x1bOQ"; break;
    case ExtendedKey::F3: bytes = "\x1bOR"; break;
    case ExtendedKey::F4: bytes = "\x1bOS"; break;
    case ExtendedKey::F5: bytes = "\x1b[15~"; break;
    // The numbers skip 16 here and 22 before F11, so they cannot be computed from the key's
    // number.
    case ExtendedKey::F6: bytes = "\x1b[17~"; break;
    case ExtendedKey::F7: bytes = "\x1b[18~"; break;
    case ExtendedKey::F8: bytes = "\x1b[19~"; break;
    case ExtendedKey::F9: bytes = "\x1b[20~"; break;
    case ExtendedKey::F10: bytes = "\x1b[21~"; break;
    case ExtendedKey::F11: bytes = "\x1b[23~"; break;
    case ExtendedKey::F12: bytes = "\x1b[24~"; break;
    // A key without a sequence fails the test loudly, and bytes is never null below the switch.
    default:
      throw std::invalid_argument("qova::test: a caller's terminal has no way to send extended key " +
                                  std::to_string(static_cast<int>(key)));
  }
  // From here the key is ordinary typed input, arriving as the bytes of its sequence.
  CallerTypesAt(ms, bytes);
}

}  // namespace qova::test
