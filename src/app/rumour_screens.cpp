// The rumour door's screens.
#include "app/rumour_screens.h"

#include "qova/door.h"

namespace rumour {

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

// A text of CP437 bytes.
std::string Bytes(std::initializer_list<unsigned char> bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

std::string RumourTitle() { return "Qel!Rumour v0.4" + Bytes({0xE1}); }

void FillPattern(uint8_t colour1, uint8_t colour2, uint8_t colour3, const std::string& chars) {
  const uint8_t colours[3] = {colour1, colour2, colour3};
  qova::MoveCursor(1, 1);
  // One colour per group: the same bytes reach both screens as when each
  // character is written after its own colour setting, in a third of the
  // writes. A whole screen of groups bounds the loop should the cursor
  // never meet the stop position.
  constexpr int kMaxGroups = 80 * 25 / 3 + 1;
  for (int group = 0; group < kMaxGroups; ++group) {
    qova::SetForeground(colours[group % 3]);
    qova::Write(chars);
    if (qova::CursorColumn() == 80 && qova::CursorRow() == 23) break;
  }
}

const std::string& BannerLine(int k) {
  static const std::string lines[8] = {kBanner[0], kBanner[1], kBanner[2], kBanner[3],
                                       kBanner[4], kBanner[5], kBanner[6], kBanner[7]};
  return lines[k];
}

void DrawBanner() {
  qova::SetForeground(9);
  for (int k = 0; k < 8; ++k) {
    qova::MoveCursor(16, 4 + k);
    qova::Write(BannerLine(k));
  }
}

void DrawTitleBox(const std::string& title) {
  const std::string top = Bytes({0xC9, 0xC4, 0xC4, 0xB4}) + std::string(14, ' ') + Bytes({0xC3}) +
                          std::string(42, '\xC4') + Bytes({0xBB});
  const std::string middle = Bytes({0xB3}) + std::string(60, ' ') + Bytes({0xB3});
  const std::string bottom = Bytes({0xC8}) + std::string(60, '\xC4') + Bytes({0xBC});

  qova::SetForeground(4);
  qova::MoveCursor(10, 18);
  qova::Write(top);
  qova::MoveCursor(10, 19);
  qova::Write(middle);
  qova::MoveCursor(10, 20);
  qova::Write(bottom);
  qova::MoveCursor(15, 18);
  qova::SetForeground(10);
  qova::Write(title.substr(0, 12));
}

void ShowSaveChoice(bool saveHighlighted) {
  const auto button = [](int col, bool highlighted, const char* text) {
    qova::MoveCursor(col, 19);
    qova::SetForeground(highlighted ? 7 : 15);
    qova::SetBackground(highlighted ? 4 : 0);
    qova::Write(text);
  };
  button(32, saveHighlighted, " SAVE ");
  button(42, !saveHighlighted, " ABORT ");
}

void ShowMessageAndWait(const std::string& message) {
  qova::SetForeground(10);
  DrawTitleBox("   Abort    ");
  qova::MoveCursor(11, 19);
  qova::SetForeground(9);
  qova::Write(kCentre + message);
  qova::ReadKey();
}

void FlashText(uint8_t col, uint8_t row, uint8_t colour1, uint8_t colour2, uint8_t colour3,
               uint16_t stepMs, const std::string& text) {
  qova::Pause(600);
  const uint8_t colours[3] = {colour1, colour2, colour3};
  for (int i = 0; i < 3; ++i) {
    if (i > 0) qova::Pause(stepMs);
    qova::MoveCursor(col, row);
    qova::SetForeground(colours[i]);
    qova::Write(text);
  }
}

}  // namespace rumour
