// A door whose own names are the ones the kit's runtime uses inside: a
// record called door, a Screen, and its own Write, ReadKey, StartDoor and
// EndDoor in the global namespace. It must link against the installed kit
// and serve a call exactly like the smallest door.
#include <qova/door.h>

#include <string>
#include <string_view>

// How many lines the door has written (a global the runtime must not share).
int door = 0;

// The door's own picture of the screen.
struct Screen {
  int rows = 25;
  int columns = 80;
};

void Write(std::string_view text) {
  qova::WriteLine(text);
  ++door;
}

unsigned char ReadKey() { return qova::ReadKey(); }

void StartDoor() { qova::StartDoor(); }

[[noreturn]] void EndDoor(int exitCode) { qova::EndDoor(exitCode); }

void Names() {
  StartDoor();
  const Screen screen;
  const qova::Caller caller = qova::CurrentCaller();
  Write("Hello, " + caller.name + "!");
  Write("You have " + std::to_string(caller.minutesLeft) + " minutes left.");
  Write("Screen " + std::to_string(screen.columns) + " x " + std::to_string(screen.rows) + ", " +
        std::to_string(door) + " lines so far. Press a key.");
  ReadKey();
  EndDoor(door == 3 ? 0 : 1);
}

int main(int argc, char** argv) { return qova::RunDoor(argc, argv, {"names", "Names 1.0", Names, nullptr}); }
