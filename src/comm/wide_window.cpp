#include "comm/wide_window.h"

#include "comm/caller_terminal.h"
#include "comm/fossil_port.h"
#include "comm/local_render.h"
#include "comm/terminal.h"
#include "platform/pc_keys.h"

namespace qova::rt {

namespace {

constexpr int kDoorColumns = 80;

// A row end owed to the caller: the last character went into column 80 and
// left the local cursor at (column, row), where the local screen wrapped.
struct OwedRowEnd {
  bool owed = false;
  uint8_t column = 0, row = 0;
};
OwedRowEnd owedRowEnd;

constexpr uint8_t kRowEnd[] = {kReturn, kLineFeed};

bool AtOwedPlace() { return WhereX() == owedRowEnd.column && WhereY() == owedRowEnd.row; }

}  // namespace

void SendAndShowText(const uint8_t* bytes, std::size_t n) {
  if (CallerWindowColumns() <= kDoorColumns) {
    SendBytes(bytes, n);
    AnsiRenderRun(bytes, n);
    return;
  }
  std::size_t unsent = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = bytes[i];
    const bool inSequence = AnsiSequenceOpen();
    const bool character = !inSequence && b >= ' ' && b != 127;
    if (character && owedRowEnd.owed && AtOwedPlace()) {
      SendBytes(bytes + unsent, i - unsent);
      unsent = i;
      SendBytes(kRowEnd, sizeof kRowEnd);
    }
    const uint8_t column = WhereX();
    AnsiRender(b);
    if (character) {
      owedRowEnd = {column == kDoorColumns, WhereX(), WhereY()};
    } else if ((!inSequence && b != kEsc && b < ' ') || (inSequence && !AnsiSequenceOpen() && b != 'm')) {
      owedRowEnd.owed = false;  // a control byte, or a sequence other than a colour change, ended
    }
  }
  SendBytes(bytes + unsent, n - unsent);
}

void CallerCursorPlaced() { owedRowEnd.owed = false; }

void ResetWideWindow() { owedRowEnd = {}; }

}  // namespace qova::rt
