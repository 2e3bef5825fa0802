// The smallest door: greets the caller by name, says how long the call may
// last (and how large the caller's window is, when the BBS said), and goes
// back to the BBS at the next key.
#include <qova/door.h>

#include <string>

void Hello() {
  qova::StartDoor();
  const qova::Caller caller = qova::CurrentCaller();
  qova::ClearScreen();
  qova::SetForeground(14);
  qova::WriteLine("Hello, " + caller.name + "!");
  qova::SetForeground(7);
  if (caller.columns != 0) {
    qova::WriteLine("Your window is " + std::to_string(caller.columns) + " x " + std::to_string(caller.rows) + ".");
  }
  qova::WriteLine("You have " + std::to_string(caller.minutesLeft) + " minutes left. Press a key.");
  qova::ReadKey();
}

int main(int argc, char** argv) { return qova::RunDoor(argc, argv, {"hello", "Hello 1.0", Hello, nullptr}); }
