// The exit handler and the one place that catches the door's end.
#pragma once

#include <cstdint>
#include <functional>

namespace qova::rt {

struct RuntimeError;

// Runs once on every end; error is null for a planned end.
void ExitHandler(const RuntimeError* error);
// Runs the application, catches DoorExit or RuntimeError, runs the exit
// handler once and returns the exit code.
int RunDoorProgram(const std::function<void()>& application);

}  // namespace qova::rt
