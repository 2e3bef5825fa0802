// Output to the caller and the local screen: texts, colours, the cursor.
#include "comm/door_console.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "kit/door_end.h"
#include "kit/kit_text.h"
#include "platform/host.h"
#include "qova/door.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

void Write(std::string_view text) {
  kit::CallGoesOn();
  // One write per 255 bytes: a text as long as a PString is one write of
  // the console, so the control codes act on it as a whole.
  do {
    const std::string_view piece = text.substr(0, PString::kCapacity);
    rt::Write(kit::ToText(piece));
    text.remove_prefix(piece.size());
  } while (!text.empty());
}

void WriteLine(std::string_view text) {
  kit::CallGoesOn();
  if (text.size() > PString::kCapacity) {
    qova::Write(text);
    rt::WriteLn();
  } else {
    rt::WriteLn(kit::ToText(text));
  }
}

void WriteText(std::string_view text) {
  kit::CallGoesOn();
  rt::WriteLiteral(text);
}

void SetForeground(int colour) {
  kit::CallGoesOn();
  rt::SetForeground(static_cast<uint8_t>(colour & 0x0F));
}
void SetBackground(int colour) {
  kit::CallGoesOn();
  rt::SetBackground(static_cast<uint8_t>(colour & 0x07));
}

void MoveCursor(int column, int row) {
  kit::CallGoesOn();
  DoorGotoXY(static_cast<uint8_t>(column), static_cast<uint8_t>(row));
}
int CursorColumn() {
  kit::CallGoesOn();
  return WhereX();
}
int CursorRow() {
  kit::CallGoesOn();
  return WhereY();
}

void ClearScreen() {
  kit::CallGoesOn();
  DoorClrScr();
}
void ClearToEndOfLine() {
  kit::CallGoesOn();
  DoorClrEol();
}

void SetLocalCursorVisible(bool visible) {
  kit::CallGoesOn();
  platform::TheConsole().Screen().SetCursorShape(visible ? platform::kCursorNormal : platform::kCursorHidden);
}

void Pause(int ms) {
  kit::CallGoesOn();
  DelayPolling(static_cast<uint16_t>(ms < 0 ? 0 : ms > 65535 ? 65535 : ms));
}

}  // namespace qova
