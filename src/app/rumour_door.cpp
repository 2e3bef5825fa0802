// The rumour door: the title screen, one rumour typed by the caller, the
// SAVE / ABORT choice, RUMOUR.DAT, and the credits.
#include "app/rumour_door.h"

#include "app/rumour_screens.h"
#include "app/rumour_store.h"
#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/door_exit.h"
#include "door/start_door.h"
#include "platform/host.h"
#include "platform/pc_keys.h"

namespace {


void ShowTitleScreen() {
  DoorClrScr();
  FillPattern(8, 7, 15, "Qel");
  SetForeground(8);
  Write(PString("Q"));  // the last cell of the pattern, column 80 of row 23
  DoorGotoXY(1, 1);
  SetForeground(4);
  Write(RumourTitle());
  SetForeground(2);
  Write(PString("  Coded By QuOrTaLiNe  "));
  DrawBanner();
  DrawTitleBox("Enter Rumour");
}

// The selector: Right goes to ABORT, Left to SAVE, Enter takes the choice.
// The test is on each single character read, so the 0 before an extended
// key is ignored and its scan code does the work.
bool ChooseSave() {
  SetForeground(10);
  DrawTitleBox("Save Rumour");
  DoorGotoXY(11, 19);
  bool saveSelected = true;
  ShowSaveChoice(true);
  for (;;) {
    const uint8_t key = ReadKey();
    if (key == kRight) {
      ShowSaveChoice(false);
      saveSelected = false;
    } else if (key == kLeft) {
      ShowSaveChoice(true);
      saveSelected = true;
    } else if (key == kReturn) {
      return saveSelected;
    }
  }
}

void SaveWithProgress(RumourTable& rumours, const PString& rumour) {
  DrawTitleBox(" Saving...  ");
  DoorGotoXY(1, 19);
  SetForeground(9);
  Write(PString("`c:Saving Rumour"));
  // The oldest line of a full file is dropped by the save itself, on the
  // lines it reads afresh under its lock.
  SaveRumours(rumours, rumour);
  SetForeground(10);
  DrawTitleBox("   Saved    ");
  DoorGotoXY(1, 19);
  SetForeground(9);
  Write(PString("`c:Rumour Saved"));
}

void ShowCredits() {
  DoorClrScr();
  FlashText(1, 1, 8, 12, 4, 50, RumourTitle());
  FlashText(20, 1, 8, 10, 2, 50, "Coded By QuOrTaLiNe ");
  FlashText(1, 2, 8, 15, 7, 50, "Another Qel Production");
  DelayPolling(1000);
}

}  // namespace

void RunRumourDoor() {
  platform::LocalScreen& screen = platform::TheHost().Screen();
  InitRuntime();
  // There is no mouse driver to reset on this host: nothing to do for it.
  screen.SetCursorShape(platform::kCursorHidden);
  StartDoor();
  RumourTable rumours;
  LoadRumours(rumours);

  ShowTitleScreen();
  DoorGotoXY(11, 19);
  SetForeground(9);
  const PString rumour = ReadLn(kMaxRumourLength);
  if (rumour.empty()) {
    ShowMessageAndWait("No Rumour was Entered");
  } else {
    const bool save = ChooseSave();
    SetForeground(9);
    SetBackground(0);
    if (save) {
      SaveWithProgress(rumours, rumour);
    } else {
      ShowMessageAndWait("Saved Aborted");
    }
  }

  ShowCredits();
  screen.SetCursorShape(platform::kCursorNormal);
  EndDoor(0);
}
