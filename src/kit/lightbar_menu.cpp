// The lightbar menu: items drawn in place with one lit, moved with the
// cursor keys; on a plain caller's terminal a numbered list.
#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "kit/caller_window.h"
#include "kit/colour_attribute.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

bool SameLetter(unsigned char a, unsigned char b) {
  return a == b || (a < 128 && b < 128 && std::toupper(a) == std::toupper(b));
}

// The item whose hot key is ch, or -1.
int ItemOfHotKey(const std::vector<MenuItem>& items, unsigned char ch) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i].hotKey != 0 && SameLetter(items[i].hotKey, ch)) return static_cast<int>(i);
  return -1;
}

class Lightbar {
 public:
  explicit Lightbar(const LightbarOptions& options) : options_(options) {
    int width = options.width;
    if (width <= 0)
      for (const MenuItem& item : options.items) width = std::max(width, static_cast<int>(item.text.size()));
    // Inside the caller's window where it is smaller than the door's screen.
    const rt::kit::LayoutArea area = rt::kit::WidgetArea();
    const int lastRow = area.fewerRows ? area.rows : 25;
    int column = options.column > 0 ? options.column : CursorColumn();
    int row = options.row > 0 ? options.row : CursorRow();
    for (std::size_t i = 0; i < options.items.size(); ++i) {
      const MenuItem& item = options.items[i];
      if (item.column > 0 || item.row > 0) {
        column = item.column > 0 ? item.column : column;
        row = item.row > 0 ? item.row : row;
      } else if (i > 0) {
        ++row;
      }
      column = std::clamp(column, 1, area.columns);
      row = std::clamp(row, 1, lastRow);
      std::string shown = item.text;
      if (static_cast<int>(shown.size()) < width) shown.append(static_cast<std::size_t>(width) - shown.size(), ' ');
      shown.resize(std::min(shown.size(), static_cast<std::size_t>(area.columns + 1 - column)));
      places_.push_back({column, row, shown});
    }
    // Items that stand one below another and run past the bottom of the
    // caller's smaller window are shown a page at a time, the window's last
    // row saying "-- More --"; moving past a page's end shows the next.
    const bool placedByMenu = std::all_of(options.items.begin(), options.items.end(),
                                          [](const MenuItem& item) { return item.column == 0 && item.row == 0; });
    const int firstRow = places_.front().row;
    if (area.fewerRows && placedByMenu && firstRow + static_cast<int>(places_.size()) - 1 > lastRow) {
      pageRows_ = std::max(1, lastRow - firstRow);
      for (std::size_t i = 0; i < places_.size(); ++i) places_[i].row = firstRow + static_cast<int>(i) % pageRows_;
      moreRow_ = firstRow + pageRows_;
      width_ = static_cast<int>(places_.front().shown.size());
    }
  }

  std::optional<int> Choose() {
    const int count = static_cast<int>(places_.size());
    const rt::kit::KeepAttribute keep;
    int lit = std::clamp(options_.start, 0, count - 1);
    if (pageRows_ > 0) {
      DrawPage(lit);
    } else {
      for (int i = 0; i < count; ++i) Draw(i, i == lit);
    }
    for (;;) {
      const Key key = ReadKeyPress();
      int next = lit;
      if (key.Is(kEnter)) return lit;
      if (key.Is(kEscape)) {
        if (options_.escapeCancels) return std::nullopt;
        continue;
      }
      if (key.Is(ExtendedKey::Up) || key.Is(ExtendedKey::Left)) {
        next = (lit + count - 1) % count;
      } else if (key.Is(ExtendedKey::Down) || key.Is(ExtendedKey::Right)) {
        next = (lit + 1) % count;
      } else if (key.Is(ExtendedKey::Home)) {
        next = 0;
      } else if (key.Is(ExtendedKey::End)) {
        next = count - 1;
      } else if (!key.extended) {
        const int hot = ItemOfHotKey(options_.items, key.code);
        if (hot < 0) continue;
        Light(lit, hot);
        return hot;
      }
      Light(lit, next);
      lit = next;
    }
  }

 private:
  struct Place {
    int column, row;
    std::string shown;
  };

  int PageOf(int item) const { return pageRows_ > 0 ? item / pageRows_ : 0; }

  // The page of item lit, its rows past the last item blanked, and the
  // "-- More --" row while pages follow.
  void DrawPage(int lit) {
    const int count = static_cast<int>(places_.size());
    const int first = PageOf(lit) * pageRows_;
    const int column = places_.front().column;
    for (int i = first; i < first + pageRows_; ++i) {
      if (i < count) {
        Draw(i, i == lit);
        continue;
      }
      MoveCursor(column, places_.front().row + i - first);
      rt::kit::SetAttribute(rt::kit::Attribute(options_.foreground, options_.background));
      WriteText(std::string(static_cast<std::size_t>(width_), ' '));
    }
    static constexpr std::string_view kMore = "-- More --";
    MoveCursor(column, moreRow_);
    rt::kit::SetAttribute(rt::kit::Attribute(options_.foreground, options_.background));
    std::string more(first + pageRows_ < count ? kMore : "");
    more.resize(std::max(static_cast<std::size_t>(width_), kMore.size()), ' ');
    more.resize(std::min(more.size(), static_cast<std::size_t>(rt::kit::WidgetArea().columns + 1 - column)));
    WriteText(more);
  }

  void Light(int from, int to) {
    if (from == to) return;
    if (PageOf(from) != PageOf(to)) {
      DrawPage(to);
      return;
    }
    Draw(from, false);
    Draw(to, true);
  }

  void Draw(int item, bool lit) {
    const Place& place = places_[static_cast<std::size_t>(item)];
    MoveCursor(place.column, place.row);
    rt::kit::SetAttribute(lit ? rt::kit::Attribute(options_.barForeground, options_.barBackground)
                              : rt::kit::Attribute(options_.foreground, options_.background));
    WriteText(place.shown);
  }

  const LightbarOptions& options_;
  std::vector<Place> places_;
  // Paged on a short window: the items a page holds (0: not paged), the
  // row of "-- More --" and the items' width.
  int pageRows_ = 0, moreRow_ = 0, width_ = 0;
};

// The numbered list and its question for a plain caller.
std::optional<int> ChooseFromList(const LightbarOptions& options) {
  const int count = static_cast<int>(options.items.size());
  // A list longer than the caller's smaller window is shown a window at a
  // time, a key at "More" between, the last row left for the question.
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const int perPage = area.fewerRows ? std::max(1, area.rows - 1) : count;
  for (int i = 0; i < count; ++i) {
    if (i > 0 && i % perPage == 0) {
      Write("-- More --");
      ReadKeyPress();
      WriteLine();
    }
    Write(std::to_string(i + 1) + ") ");
    WriteText(options.items[static_cast<std::size_t>(i)].text);
    WriteLine();
  }
  for (;;) {
    WriteText(options.prompt);
    std::string digits;
    for (;;) {
      const Key key = ReadKeyPress();
      if (key.extended) continue;
      if (key.Is(kEscape) && options.escapeCancels) {
        WriteLine();
        return std::nullopt;
      }
      if (key.Is(kBackspace)) {
        if (digits.empty()) continue;
        digits.pop_back();
        Write("\b \b");
        continue;
      }
      if (key.Is(kEnter)) break;
      if (std::isdigit(key.code) && digits.size() < 3) {
        digits += static_cast<char>(key.code);
        WriteText(std::string(1, static_cast<char>(key.code)));
        // Chosen at once when a digit more would pass the last item.
        if (std::stoi(digits) * 10 > count && std::stoi(digits) >= 1 && std::stoi(digits) <= count) break;
        continue;
      }
      const int hot = digits.empty() ? ItemOfHotKey(options.items, key.code) : -1;
      if (hot >= 0) {
        WriteText(std::string(1, static_cast<char>(key.code)));
        WriteLine();
        return hot;
      }
    }
    WriteLine();
    const int number = digits.empty() ? 0 : std::stoi(digits);
    if (number >= 1 && number <= count) return number - 1;
  }
}

}  // namespace

std::optional<int> LightbarMenu(const LightbarOptions& options) {
  rt::kit::CallGoesOn();
  if (options.items.empty()) return std::nullopt;
  if (CurrentCaller().emulation == Emulation::Plain) return ChooseFromList(options);
  return Lightbar(options).Choose();
}

}  // namespace qova
