// The rumour door's screens.
#include "app/rumour_screens.h"

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"

namespace {

// The centring code of the console: the rest of the write is centred on
// the cursor's row.
constexpr const char* kCentre = "`c:";

// "Qel" in letters of dollars, with a shadow of a's, hashes, quotes and
// apostrophes; every line is 49 characters.
constexpr const char* kBanner[8] = {
    "   $$$$$$$$a          $$$$$$$$$$$a   $$$a        ",
    "  $$$#''''$$$a        $$$#''''''''   $$$#        ",
    " $$$#      $$$#       $$$#           $$$#        ",
    " $$$#      $$$#       $$$$$$$$a      $$$#        ",
    " $$$#   $$a$$$#       $$$#''''''     $$$#        ",
    "  $$$a   $$$$#        $$$#           $$$#        ",
    "   '$$$$$$$$$$a       $$$$$$$$$$$a   $$$$$$$$$$a ",
    "     '''''''\"\"\"       '''''''''''\"   '''''''''\"\" ",
};

}  // namespace

PString RumourTitle() { return PString("Qel!Rumour v0.4") + static_cast<uint8_t>(0xE1); }

void FillPattern(uint8_t colour1, uint8_t colour2, uint8_t colour3, const PString& chars) {
  const uint8_t colours[3] = {colour1, colour2, colour3};
  DoorGotoXY(1, 1);
  // One colour per group: the same bytes reach both screens as when each
  // character is written after its own colour setting, in a third of the
  // writes. A whole screen of groups bounds the loop should the cursor
  // never meet the stop position.
  constexpr int kMaxGroups = 80 * 25 / 3 + 1;
  for (int group = 0; group < kMaxGroups; ++group) {
    SetForeground(colours[group % 3]);
    Write(chars);
    if (WhereX() == 80 && WhereY() == 23) break;
  }
}

const PString& BannerLine(int k) {
  static const PString lines[8] = {kBanner[0], kBanner[1], kBanner[2], kBanner[3],
                                   kBanner[4], kBanner[5], kBanner[6], kBanner[7]};
  return lines[k];
}

void DrawBanner() {
  SetForeground(9);
  for (int k = 0; k < 8; ++k) {
    DoorGotoXY(16, static_cast<uint8_t>(4 + k));
    Write(BannerLine(k));
  }
}

void DrawTitleBox(const PString& title) {
  PString top;
  top += static_cast<uint8_t>(0xC9);
  top += static_cast<uint8_t>(0xC4);
  top += static_cast<uint8_t>(0xC4);
  top += static_cast<uint8_t>(0xB4);
  top += PString(14, ' ');
  top += static_cast<uint8_t>(0xC3);
  top += PString(42, 0xC4);
  top += static_cast<uint8_t>(0xBB);
  const PString middle = PString::Char(0xB3) + PString(60, ' ') + static_cast<uint8_t>(0xB3);
  const PString bottom = PString::Char(0xC8) + PString(60, 0xC4) + static_cast<uint8_t>(0xBC);

  SetForeground(4);
  DoorGotoXY(10, 18);
  Write(top);
  DoorGotoXY(10, 19);
  Write(middle);
  DoorGotoXY(10, 20);
  Write(bottom);
  DoorGotoXY(15, 18);
  SetForeground(10);
  Write(title.substr(0, 12));
}

void ShowSaveChoice(bool saveHighlighted) {
  const auto button = [](uint8_t col, bool highlighted, const char* text) {
    DoorGotoXY(col, 19);
    SetForeground(highlighted ? 7 : 15);
    SetBackground(highlighted ? 4 : 0);
    Write(PString(text));
  };
  button(32, saveHighlighted, " SAVE ");
  button(42, !saveHighlighted, " ABORT ");
}

void ShowMessageAndWait(const PString& message) {
  SetForeground(10);
  DrawTitleBox("   Abort    ");
  DoorGotoXY(11, 19);
  SetForeground(9);
  Write(kCentre + message);
  ReadKey();
}

void FlashText(uint8_t col, uint8_t row, uint8_t colour1, uint8_t colour2, uint8_t colour3,
               uint16_t stepMs, const PString& text) {
  DelayPolling(600);
  const uint8_t colours[3] = {colour1, colour2, colour3};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) DelayPolling(stepMs);
    DoorGotoXY(col, row);
    SetForeground(colours[i]);
    Write(text);
  }
}
