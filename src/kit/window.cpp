// Pop-up windows: what a window covers is saved from the local screen when
// it opens and put back on both screens when it closes, the windows opened
// after it closed first.
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "kit/caller_window.h"
#include "kit/colour_attribute.h"
#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

// The frame's characters in code page 437: corners, then the lines.
struct FrameGlyphs {
  char topLeft, topRight, bottomLeft, bottomRight, across, down;
};
constexpr FrameGlyphs kSingle{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr FrameGlyphs kDouble{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};

// The windows open now, the last opened last.
std::vector<Window*>& OpenWindows() {
  static std::vector<Window*> open;
  return open;
}

}  // namespace

struct Window::Parts {
  WindowOptions options;  // cut to the screen
  bool plain = false;
  bool open = true;
  uint8_t doorAttr = 7;  // the door's colour when the window opened
  std::unique_ptr<rt::ScreenSave> covered;
  int unwinding = 0;  // exceptions in flight when it opened

  uint8_t InsideAttr() const { return rt::kit::Attribute(options.foreground, options.background); }
};

Window::Window(const WindowOptions& options) : parts_(std::make_unique<Parts>()) {
  rt::kit::CallGoesOn();
  Parts& p = *parts_;
  p.unwinding = std::uncaught_exceptions();
  p.plain = CurrentCaller().emulation == Emulation::Plain;
  WindowOptions& o = p.options;
  o = options;
  // Inside the caller's window where it is smaller than the door's screen.
  const rt::kit::LayoutArea area = rt::kit::WidgetArea();
  const int rows = area.rows;
  o.column = std::clamp(o.column, 1, area.columns - 2);
  o.row = std::clamp(o.row, 1, rows - 2);
  o.width = std::clamp(o.width, 3, area.columns + 1 - o.column);
  o.height = std::clamp(o.height, 3, rows + 1 - o.row);
  OpenWindows().push_back(this);
  if (p.plain) {
    WriteLine();
    if (!o.title.empty()) {
      WriteText("-- " + o.title + " --");
      WriteLine();
    }
    return;
  }
  p.doorAttr = rt::kit::CurrentAttribute();
  p.covered = rt::SaveScreen(static_cast<uint8_t>(o.column), static_cast<uint8_t>(o.row),
                             static_cast<uint8_t>(o.width), static_cast<uint8_t>(o.height));
  const FrameGlyphs& g = o.border == Border::Double ? kDouble : kSingle;
  const uint8_t frame = rt::kit::Attribute(o.frameForeground, o.background);
  const auto inner = static_cast<std::size_t>(o.width - 2);
  std::string top(inner, g.across);
  if (!o.title.empty() && inner >= 3) {
    const std::string title = " " + o.title.substr(0, inner - 2) + " ";
    top.replace((inner - title.size()) / 2, title.size(), title);
  }
  rt::kit::SetAttribute(frame);
  MoveCursor(o.column, o.row);
  WriteText(g.topLeft + top + g.topRight);
  for (int r = 1; r < o.height - 1; ++r) {
    MoveCursor(o.column, o.row + r);
    rt::kit::SetAttribute(frame);
    WriteText(std::string(1, g.down));
    rt::kit::SetAttribute(p.InsideAttr());
    WriteText(std::string(inner, ' '));
    rt::kit::SetAttribute(frame);
    WriteText(std::string(1, g.down));
  }
  MoveCursor(o.column, o.row + o.height - 1);
  WriteText(g.bottomLeft + std::string(inner, g.across) + g.bottomRight);
  rt::kit::SetAttribute(p.doorAttr);
  MoveCursor(o.column + 1, o.row + 1);
}

Window::~Window() {
  if (!parts_->open) return;
  if (std::uncaught_exceptions() != parts_->unwinding) {
    // The call is ending through the door's code: nothing may be sent, and
    // the screens go with the call.
    auto& open = OpenWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    parts_->open = false;
    return;
  }
  Close();
}

int Window::InsideColumns() const { return parts_->options.width - 2; }
int Window::InsideRows() const { return parts_->options.height - 2; }
bool Window::IsOpen() const { return parts_->open; }

void Window::WriteAt(int column, int row, std::string_view text) {
  rt::kit::CallGoesOn();
  const Parts& p = *parts_;
  if (!p.open) return;
  if (p.plain) {
    WriteText(text);
    WriteLine();
    return;
  }
  if (column < 1 || column > InsideColumns() || row < 1 || row > InsideRows()) return;
  const std::string_view shown = text.substr(0, static_cast<std::size_t>(InsideColumns() - column + 1));
  const rt::kit::KeepAttribute keep;
  MoveCursor(p.options.column + column, p.options.row + row);
  rt::kit::SetAttribute(p.InsideAttr());
  WriteText(shown);
}

void Window::Clear() {
  rt::kit::CallGoesOn();
  const Parts& p = *parts_;
  if (!p.open || p.plain) return;
  const rt::kit::KeepAttribute keep;
  rt::kit::SetAttribute(p.InsideAttr());
  for (int r = 1; r <= InsideRows(); ++r) {
    MoveCursor(p.options.column + 1, p.options.row + r);
    WriteText(std::string(static_cast<std::size_t>(InsideColumns()), ' '));
  }
}

void Window::Close() {
  if (!parts_->open) return;
  rt::kit::CallGoesOn();
  auto& open = OpenWindows();
  // The windows opened after this one go first, the last opened first.
  while (!open.empty() && open.back() != this) open.back()->Close();
  if (!open.empty()) open.pop_back();
  Parts& p = *parts_;
  p.open = false;
  if (p.plain) return;
  const WindowOptions& o = p.options;
  // The caller's terminal in the door's colour of the opening, as the
  // saved screen remembers it.
  rt::kit::SetAttribute(p.doorAttr);
  rt::RestoreScreen(std::move(p.covered));
  rt::RepaintCallerArea(o.column, o.row, o.width, o.height);
  rt::kit::SetAttribute(p.doorAttr);
}

}  // namespace qova
