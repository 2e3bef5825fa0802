// The widgets' layout area from the caller's told window size.
#include "kit/caller_window.h"

#include <algorithm>

#include "comm/terminal.h"
#include "qova/door.h"

namespace qova::rt::kit {

namespace {
// The smallest window the widgets lay out in: a frame and one cell inside,
// and a row for a "more" step below a line.
constexpr int kFewestColumns = 20, kFewestRows = 4;
}  // namespace

LayoutArea WidgetArea() {
  const Caller caller = CurrentCaller();
  LayoutArea area{80, static_cast<int>(TextWindowRows()), false};
  if (caller.columns > 0 && caller.columns < area.columns) area.columns = std::max(caller.columns, kFewestColumns);
  if (caller.rows > 0 && caller.rows < area.rows) {
    area.rows = std::max(caller.rows, kFewestRows);
    area.fewerRows = true;
  }
  return area;
}

}  // namespace qova::rt::kit
