// The part of the screen the widgets lay out in: the door's 80 columns and
// its text window's rows, or the caller's window where the caller told its
// size and it is smaller. A larger or untold window changes nothing.
#pragma once

namespace qova::rt::kit {

struct LayoutArea {
  int columns, rows;
  // The rows are the caller's, fewer than the door's: long texts page.
  bool fewerRows;
};

LayoutArea WidgetArea();

}  // namespace qova::rt::kit
