// The text editor: a few lines edited in an area of the screen with word
// wrap, or on a plain caller's terminal typed a line at a time.
#include <algorithm>
#include <string>
#include <vector>

#include "kit/caller_window.h"
#include "kit/colour_attribute.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

constexpr unsigned char kCtrlY = 25;

// Both fields must match, so a plain character that happens to have the end key's code does not
// end the edit.
bool IsEndKey(const TextEditorOptions& options, const Key& key) {
  return key.extended == options.endKey.extended && key.code == options.endKey.code;
}

// Bytes 128 to 255 count as text. Callers pass an unsigned char because a plain char can be
// negative there.
bool Printable(unsigned char ch) { return ch >= 32 && ch != 127; }

// Where a line that passed width breaks: the head keeps the words that fit,
// the tail (without the space between) goes on; a word longer than the line
// breaks at the width.
void BreakLine(const std::string& line, std::size_t width, std::string* head, std::string* tail) {
  // The search starts at index width, so a space just past the last column still counts: with
  // width 10, "hello world" breaks at index 5 into "hello" and "world".
  const std::size_t space = line.rfind(' ', width);
  // Breaking at a space at index 0 would leave the head empty, so such a line is cut at the width
  // instead.
  if (space == std::string::npos || space == 0) {
    *head = line.substr(0, width);
    *tail = line.substr(width);
  } else {
    *head = line.substr(0, space);
    *tail = line.substr(space + 1);
  }
}

// Empty lines between others stay. A text of nothing but empty lines gives an empty list, which is
// not the nullopt of a cancel.
std::vector<std::string> WithoutEmptyEnd(std::vector<std::string> lines) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

// Edits lines_ in memory and repaints what a key changed. Between keys there are 1 to most_ lines,
// none longer than width_; line_ is the index of an existing line and col_ lies between 0 and that
// line's size. The joins, the wrap and the padding in RedrawLine rely on this.
class ScreenText {
 public:
  ScreenText(const TextEditorOptions& options, int column, int row, int width, int lines)
      : options_(options), column_(column), row_(row), width_(width), most_(lines) {
    for (const std::string& line : options.initial) {
      if (static_cast<int>(lines_.size()) == most_) break;
      std::string kept;
      for (const char ch : line)
        if (Printable(static_cast<unsigned char>(ch))) kept += ch;
      // Cut after the filtering, so dropped control characters use up none of the width.
      lines_.push_back(kept.substr(0, static_cast<std::size_t>(width_)));
    }
    // Line() and Size() index without a check, so even an empty text needs one line.
    if (lines_.empty()) lines_.emplace_back();
  }

  std::optional<std::vector<std::string>> Edit() {
    const rt::kit::KeepAttribute keep;
    rt::kit::SetAttribute(rt::kit::Attribute(options_.foreground, options_.background));
    RedrawFrom(0);
    for (;;) {
      PlaceCursor();
      const Key key = ReadKeyPress();
      // Tested before Escape: if the end key is Escape itself, it finishes the text rather than
      // cancelling.
      if (IsEndKey(options_, key)) return WithoutEmptyEnd(lines_);
      if (key.Is(kEscape)) {
        if (options_.escapeCancels) return std::nullopt;
        continue;
      }
      if (key.extended) {
        Extended(key);
      } else if (key.Is(kEnter)) {
        BreakAtCursor();
      } else if (key.Is(kBackspace)) {
        Backspace();
      } else if (key.Is(kCtrlY)) {
        DeleteLine();
      } else if (Printable(key.code)) {
        Type(static_cast<char>(key.code));
      }
    }
  }

 private:
  std::string& Line() { return lines_[static_cast<std::size_t>(line_)]; }
  int Size(int line) const { return static_cast<int>(lines_[static_cast<std::size_t>(line)].size()); }
  int Count() const { return static_cast<int>(lines_.size()); }

  void Extended(const Key& key) {
    if (key.Is(ExtendedKey::Up) && line_ > 0) {
      --line_;
      // The old column is not remembered: going from column 20 through a line of 5 characters
      // leaves the cursor at 5.
      col_ = std::min(col_, Size(line_));
    } else if (key.Is(ExtendedKey::Down) && line_ + 1 < Count()) {
      ++line_;
      col_ = std::min(col_, Size(line_));
    } else if (key.Is(ExtendedKey::Left)) {
      if (col_ > 0) {
        --col_;
      } else if (line_ > 0) {
        col_ = Size(--line_);
      }
    } else if (key.Is(ExtendedKey::Right)) {
      if (col_ < Size(line_)) {
        ++col_;
      } else if (line_ + 1 < Count()) {
        ++line_;
        col_ = 0;
      }
    } else if (key.Is(ExtendedKey::Home)) {
      col_ = 0;
    } else if (key.Is(ExtendedKey::End)) {
      col_ = Size(line_);
    } else if (key.Is(ExtendedKey::Delete)) {
      Delete();
    }
  }

  void Type(char ch) {
    Line().insert(static_cast<std::size_t>(col_), 1, ch);
    ++col_;
    if (Size(line_) <= width_) {
      if (col_ == Size(line_)) {
        // At the end of the line: the character alone.
        GoTo(line_, col_ - 1);
        Send(std::string(1, ch), col_ - 1);
      } else {
        // Everything right of the new character moved one place, so the row is repainted from
        // there.
        RedrawLine(line_, col_ - 1);
      }
      return;
    }
    if (Count() == most_) {  // the wrap would need a line more than the most
      // The character has not been drawn yet, so taking it out again needs no repaint.
      Line().erase(static_cast<std::size_t>(--col_), 1);
      return;
    }
    const std::string whole = Line();
    std::string head, tail;
    BreakLine(whole, static_cast<std::size_t>(width_), &head, &tail);
    Line() = head;
    lines_.insert(lines_.begin() + line_ + 1, tail);
    const int first = line_;
    // This counts the dropped space: "hello world" at width 10 gives 11 - 5 = 6. A cursor at 11
    // goes to column 5 of the next line; one at 3 stays where it is.
    const int tailStart = static_cast<int>(whole.size() - tail.size());
    if (col_ >= tailStart) {
      col_ -= tailStart;
      ++line_;
    } else {
      col_ = std::min(col_, Size(line_));
    }
    RedrawFrom(first);
  }

  void BreakAtCursor() {
    if (Count() == most_) return;
    const std::string rest = Line().substr(static_cast<std::size_t>(col_));
    Line().erase(static_cast<std::size_t>(col_));
    lines_.insert(lines_.begin() + line_ + 1, rest);
    const int first = line_;
    ++line_;
    col_ = 0;
    RedrawFrom(first);
  }

  void Backspace() {
    if (col_ > 0) {
      Line().erase(static_cast<std::size_t>(--col_), 1);
      RedrawLine(line_, col_);
      return;
    }
    // Lines join whole or not at all: at width 40, 25 and 15 characters join, while 25 and 16
    // leave the key without effect.
    if (line_ == 0 || Size(line_ - 1) + Size(line_) > width_) return;
    // Read before the append, so the cursor ends up at the seam.
    col_ = Size(line_ - 1);
    lines_[static_cast<std::size_t>(line_ - 1)] += Line();
    lines_.erase(lines_.begin() + line_);
    --line_;
    RedrawFrom(line_);
  }

  void Delete() {
    if (col_ < Size(line_)) {
      Line().erase(static_cast<std::size_t>(col_), 1);
      RedrawLine(line_, col_);
      return;
    }
    // The same limit as in Backspace, but the line below comes up and the cursor stays.
    if (line_ + 1 >= Count() || Size(line_) + Size(line_ + 1) > width_) return;
    Line() += lines_[static_cast<std::size_t>(line_ + 1)];
    lines_.erase(lines_.begin() + line_ + 1);
    RedrawFrom(line_);
  }

  void DeleteLine() {
    if (Count() == 1) {
      Line().clear();
    } else {
      lines_.erase(lines_.begin() + line_);
      // Deleting the last line moves the cursor up one; the repaint runs to the area's end and so
      // blanks the freed row too.
      line_ = std::min(line_, Count() - 1);
    }
    col_ = std::min(col_, Size(line_));
    RedrawFrom(line_);
  }

  // Every row of the area from line first down: its text and the blanks to
  // the area's width.
  void RedrawFrom(int first) {
    for (int line = first; line < most_; ++line) RedrawLine(line, 0);
  }

  void RedrawLine(int line, int from) {
    const std::string text = line < Count() ? lines_[static_cast<std::size_t>(line)] : std::string();
    std::string shown = from < static_cast<int>(text.size()) ? text.substr(static_cast<std::size_t>(from)) : "";
    // The blanks wipe what a shortened line left behind. The subtraction is unsigned, so a line
    // longer than width_ would ask for a huge count.
    shown.append(static_cast<std::size_t>(width_ - from) - shown.size(), ' ');
    GoTo(line, from);
    Send(shown, from);
  }

  void Send(const std::string& text, int from) {
    WriteText(text);
    // The text must begin where GoTo last put the cursor. With column_ 1 and 80 columns, a full
    // row gives 1 + 80, past the last column, so the next GoTo really moves.
    const int end = from + static_cast<int>(text.size());
    // At the screen's last column the cursor's place is the terminal's.
    cursorCol_ = column_ + end <= lastColumn_ ? end : -1;
  }

  void GoTo(int line, int col) {
    if (cursorLine_ == line && cursorCol_ == col) return;
    MoveCursor(column_ + col, row_ + line);
    cursorLine_ = line;
    cursorCol_ = col;
  }

  // After a full line col_ can lie one past the screen: column_ 1 and col_ 80 would be column 81,
  // so the cursor is held at 80.
  void PlaceCursor() { GoTo(line_, std::min(col_, lastColumn_ - column_)); }

  const TextEditorOptions& options_;
  const int column_, row_, width_, most_;
  // The caller's window's last column, or the door's 80th.
  const int lastColumn_ = rt::kit::WidgetArea().columns;
  std::vector<std::string> lines_;
  int line_ = 0, col_ = 0;
  int cursorLine_ = -1, cursorCol_ = -1;  // where the cursor stands, -1 unknown
};

// The line form for a plain caller's terminal.
std::optional<std::vector<std::string>> EditLines(const TextEditorOptions& options, int width, int most) {
  std::vector<std::string> lines;
  for (const std::string& line : options.initial) {
    if (static_cast<int>(lines.size()) == most) break;
    lines.push_back(line.substr(0, static_cast<std::size_t>(width)));
    WriteText(std::to_string(lines.size()) + ": " + lines.back());
    WriteLine();
  }
  // The word a wrap took off the last line; it becomes the start of the next one.
  std::string carry;
  while (static_cast<int>(lines.size()) < most) {
    WriteText(std::to_string(lines.size() + 1) + ": ");
    std::string text = carry;
    carry.clear();
    WriteText(text);
    for (;;) {
      const Key key = ReadKeyPress();
      if (IsEndKey(options, key)) {
        WriteLine();
        if (!text.empty()) lines.push_back(text);
        return WithoutEmptyEnd(lines);
      }
      if (key.Is(kEscape) && options.escapeCancels) {
        WriteLine();
        return std::nullopt;
      }
      if (key.Is(kEnter)) break;
      if (key.Is(kBackspace)) {
        // Rubbing out on an empty line would eat into the number prompt.
        if (text.empty()) continue;
        text.pop_back();
        Write("\b \b");
        continue;
      }
      if (key.extended || !Printable(key.code)) continue;
      text += static_cast<char>(key.code);
      WriteText(std::string(1, static_cast<char>(key.code)));
      if (static_cast<int>(text.size()) <= width) continue;
      // The character was already echoed, so it is taken back on the screen as well as in text.
      if (static_cast<int>(lines.size()) + 1 == most) {  // no line left to carry a word to
        text.pop_back();
        Write("\b \b");
        continue;
      }
      std::string head;
      BreakLine(text, static_cast<std::size_t>(width), &head, &carry);
      // The carried word leaves this line on the screen too.
      for (std::size_t i = head.size(); i < text.size(); ++i) Write("\b \b");
      text = head;
      break;
    }
    WriteLine();
    // A line that wrapped with a word to carry is text, even if its head reads like a command. The
    // command itself is not stored.
    if (carry.empty() && (text == "/S" || text == "/s")) return WithoutEmptyEnd(lines);
    if (carry.empty() && (text == "/A" || text == "/a") && options.escapeCancels) return std::nullopt;
    lines.push_back(text);
  }
  return WithoutEmptyEnd(lines);
}

}  // namespace

std::optional<std::vector<std::string>> EditText(const TextEditorOptions& options) {
  rt::kit::CallGoesOn();
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const int column = options.column > 0 ? std::min(options.column, area.columns) : CursorColumn();
  const int row = options.row > 0 ? std::min(options.row, area.rows) : CursorRow();
  // Cut to what is left of the area: from column 71 of 80, at most 10 columns.
  const int width = std::clamp(std::min(options.columns, area.columns + 1 - column), 1, 255);
  const int most = std::clamp(std::min(options.lines, area.rows + 1 - row), 1, 255);
  if (CurrentCaller().emulation == Emulation::Plain) return EditLines(options, width, most);
  return ScreenText(options, column, row, width, most).Edit();
}

}  // namespace qova
