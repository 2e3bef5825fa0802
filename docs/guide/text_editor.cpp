// A message of up to eight lines: edited in a box on the screen, or a line
// at a time by a plain caller ("/S" saves); Ctrl-Z ends the edit.
#include <qova/door.h>
#include <qova/widgets.h>

#include <optional>
#include <string>
#include <vector>

std::optional<std::vector<std::string>> WriteMessage() {
  qova::MoveCursor(1, 3);
  qova::WriteLine("Your message (Ctrl-Z saves, ESC gives up):");
  return qova::EditText({.column = 5, .row = 5, .columns = 70, .lines = 8, .foreground = 15, .background = 1});
}
