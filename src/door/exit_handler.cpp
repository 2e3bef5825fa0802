// Not built yet: the exit handler's steps land with the door's lifecycle; the
// single catch at the top of the program is here already.
#include "door/exit_handler.h"

#include "door/door_exit.h"

void ExitHandler(const RuntimeError*) {}

int RunDoorProgram(const std::function<void()>& application) {
  try {
    application();
    ExitHandler(nullptr);
    return 0;
  } catch (const DoorExit& exit) {
    ExitHandler(nullptr);
    return exit.code;
  } catch (const RuntimeError& error) {
    ExitHandler(&error);
    return error.number;
  }
}
