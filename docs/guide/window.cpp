// A help window over the door's screen, a message box and a question: each
// puts back what it covered when it closes.
#include <qova/door.h>
#include <qova/widgets.h>

void ShowHelp() {
  qova::Window help({.column = 15, .row = 6, .width = 50, .height = 7, .border = qova::Border::Double,
                     .title = "Help"});
  help.WriteAt(2, 2, "Up and Down choose, Enter takes the choice.");
  help.WriteAt(2, 3, "ESC goes back to the menu.");
  help.WriteAt(2, 5, "Press a key.");
  qova::ReadKeyPress();
}  // the window closes here: the screen under it comes back

bool ConfirmQuit() {
  if (!qova::AskYesNo("Leave the game?", false)) return false;
  qova::MessageBox("Goodbye", "Your score is saved.\nSee you next call!");
  return true;
}
