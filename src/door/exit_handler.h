// The exit handler and the one place that catches the door's end.
#pragma once

#include <cstdint>
#include <functional>

namespace qova::rt {

struct RuntimeError;

// Runs once on every end; error is null for a planned end.
void ExitHandler(const RuntimeError* error);
// Runs the application, catches DoorExit or RuntimeError, runs the exit
// handler once for the end first asked for (one the application caught
// and returned from too) and returns its exit code.
int RunDoorProgram(const std::function<void()>& application);
// The handler's half of RunDoorProgram: runs ExitHandler once for the end
// first asked for (RaisedEnd; none: a planned end with code 0), reports a
// fatal error, tells the seat, and returns the exit code.
int FinishDoor();
// True when the call has ended (EndDoor, carrier lost, time up, a fatal
// error) but the door's code caught the end and goes on: the exit handler
// has not run yet. The kit then ends the program (FinishDoor, and the
// host's EndProgram).
bool CallEndedWhileDoorGoesOn();

}  // namespace qova::rt
