// The rumour door program: its command line, then the door run on this
// machine, its end turned into the exit code.
#include "app/rumour_door.h"
#include "app/rumour_store.h"
#include "qova/door.h"

int main(int argc, char** argv) {
  qova::DoorProgram program;
  program.name = "rumour";
  program.version = "Qel!Rumour v0.4\xC3\x9F";
  program.run = rumour::RunRumourDoor;
  program.check = rumour::CheckRumourStore;
  return qova::RunDoor(argc, argv, program);
}
