// A message and a yes/no question, each in a window in the middle of the
// screen (or as lines for a plain caller).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "kit/caller_window.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

constexpr int kWidestInside = 76;

std::vector<std::string> LinesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find('\n', start);
    lines.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return lines;
    start = end + 1;
  }
}

// A window of inside width by rows in the middle of the area the widgets
// lay out in (the caller's window where it is smaller).
WindowOptions Centred(std::string_view title, int insideWidth, int insideRows) {
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const int width = std::min({insideWidth, kWidestInside, area.columns - 4}) + 2;
  const int height = insideRows + 2;
  WindowOptions o;
  o.column = (area.columns - width) / 2 + 1;
  o.row = std::max(1, (area.rows - height) / 2 + 1);
  o.width = width;
  o.height = height;
  o.border = Border::Double;
  o.title = std::string(title);
  return o;
}

int Centre(int inside, std::size_t length) { return std::max(1, (inside - static_cast<int>(length)) / 2 + 1); }

}  // namespace

Key MessageBox(std::string_view title, std::string_view text) {
  rt::kit::CallGoesOn();
  const std::vector<std::string> lines = LinesOf(text);
  static constexpr std::string_view kPressAKey = "Press a key";
  static constexpr std::string_view kMore = "-- More --";
  std::size_t widest = std::max(kPressAKey.size(), title.size() + 2);
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // The lines a page holds: the window's rows less the frame, a blank row
  // and the key's row. A longer text is shown a page at a time, each but
  // the last ended by a key at "More".
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const std::size_t perPage =
      area.fewerRows ? static_cast<std::size_t>(std::max(1, area.rows - 4)) : std::max<std::size_t>(lines.size(), 1);
  const std::size_t pageLines = std::min(lines.size(), perPage);
  // A space either side, the lines, a blank row and the key's row.
  Window window(Centred(title, static_cast<int>(widest) + 2, static_cast<int>(pageLines) + 2));
  const bool plain = CurrentCaller().emulation == Emulation::Plain;
  for (std::size_t first = 0;; first += perPage) {
    if (first > 0) window.Clear();
    const std::size_t end = std::min(lines.size(), first + perPage);
    for (std::size_t i = first; i < end; ++i) window.WriteAt(2, static_cast<int>(i - first) + 1, lines[i]);
    const std::string_view step = end < lines.size() ? kMore : kPressAKey;
    Key key;
    if (plain) {
      Write(std::string(step));
      key = ReadKeyPress();
      WriteLine();
    } else {
      window.WriteAt(Centre(window.InsideColumns(), step.size()), window.InsideRows(), step);
      key = ReadKeyPress();
    }
    if (end == lines.size()) return key;
  }
}

bool AskYesNo(std::string_view question, bool defaultYes) {
  rt::kit::CallGoesOn();
  if (CurrentCaller().emulation == Emulation::Plain) {
    WriteText(question);
    Write(defaultYes ? " (Y/n)? " : " (y/N)? ");
    for (;;) {
      const Key key = ReadKeyPress();
      if (key.extended) continue;
      const int letter = std::toupper(key.code);
      if (letter != 'Y' && letter != 'N' && !key.Is(kEnter) && !key.Is(kEscape)) continue;
      const bool yes = letter == 'Y' || (key.Is(kEnter) && defaultYes);
      WriteLine(yes ? "Yes" : "No");
      return yes;
    }
  }
  // The question, a blank row, the buttons.
  const int inside = std::max(static_cast<int>(question.size()) + 2, 20);
  const WindowOptions o = Centred({}, inside, 3);
  Window window(o);
  window.WriteAt(Centre(window.InsideColumns(), question.size()), 1, question);
  const int buttons = o.column + Centre(window.InsideColumns(), 13);  // " Yes "  " No " with 4 between
  const std::optional<int> chosen = LightbarMenu({
      .items = {{" Yes ", 'Y', buttons, o.row + 3}, {" No ", 'N', buttons + 9, o.row + 3}},
      .start = defaultYes ? 0 : 1,
      .foreground = o.foreground,
      .background = o.background,
      .barForeground = 0,
      .barBackground = 7,
  });
  return chosen == 0;
}

}  // namespace qova
