// The rumour door: the title screen, one rumour typed by the caller, the
// SAVE / ABORT choice, RUMOUR.DAT, and the credits.
#include "app/rumour_door.h"

#include "app/rumour_screens.h"
#include "app/rumour_store.h"
#include "qova/door.h"

namespace rumour {

namespace {

void ShowTitleScreen() {
  qova::ClearScreen();
  FillPattern(8, 7, 15, "Qel");
  qova::SetForeground(8);
  qova::Write("Q");  // the last cell of the pattern, column 80 of row 23
  qova::MoveCursor(1, 1);
  qova::SetForeground(4);
  qova::Write(RumourTitle());
  qova::SetForeground(2);
  qova::Write("  Coded By QuOrTaLiNe  ");
  DrawBanner();
  DrawTitleBox("Enter Rumour");
}

// The selector: Right goes to ABORT, Left to SAVE, Enter takes the choice.
// The test is on each single character read, so the 0 before an extended
// key is ignored and its scan code does the work.
bool ChooseSave() {
  qova::SetForeground(10);
  DrawTitleBox("Save Rumour");
  qova::MoveCursor(11, 19);
  bool saveSelected = true;
  ShowSaveChoice(true);
  for (;;) {
    const uint8_t key = qova::ReadKey();
    if (key == static_cast<uint8_t>(qova::ExtendedKey::Right)) {
      ShowSaveChoice(false);
      saveSelected = false;
    } else if (key == static_cast<uint8_t>(qova::ExtendedKey::Left)) {
      ShowSaveChoice(true);
      saveSelected = true;
    } else if (key == qova::kEnter) {
      return saveSelected;
    }
  }
}

void SaveWithProgress(RumourTable& rumours, const std::string& rumour) {
  DrawTitleBox(" Saving...  ");
  qova::MoveCursor(1, 19);
  qova::SetForeground(9);
  qova::Write("`c:Saving Rumour");
  // The oldest line of a full file is dropped by the save itself, on the
  // lines it reads afresh under its lock.
  SaveRumours(rumours, rumour);
  qova::SetForeground(10);
  DrawTitleBox("   Saved    ");
  qova::MoveCursor(1, 19);
  qova::SetForeground(9);
  qova::Write("`c:Rumour Saved");
}

void ShowCredits() {
  qova::ClearScreen();
  FlashText(1, 1, 8, 12, 4, 50, RumourTitle());
  FlashText(20, 1, 8, 10, 2, 50, "Coded By QuOrTaLiNe ");
  FlashText(1, 2, 8, 15, 7, 50, "Another Qel Production");
  qova::Pause(1000);
}

}  // namespace

void RunRumourDoor() {
  // There is no mouse driver to reset on this host: nothing to do for it.
  qova::SetLocalCursorVisible(false);
  qova::StartDoor();
  RumourTable rumours;
  LoadRumours(rumours);

  ShowTitleScreen();
  qova::MoveCursor(11, 19);
  qova::SetForeground(9);
  const std::string rumour = qova::ReadLine(kMaxRumourLength);
  if (rumour.empty()) {
    ShowMessageAndWait("No Rumour was Entered");
  } else {
    const bool save = ChooseSave();
    qova::SetForeground(9);
    qova::SetBackground(0);
    if (save) {
      SaveWithProgress(rumours, rumour);
    } else {
      ShowMessageAndWait("Saved Aborted");
    }
  }

  ShowCredits();
  qova::SetLocalCursorVisible(true);
  qova::EndDoor(0);
}

}  // namespace rumour
