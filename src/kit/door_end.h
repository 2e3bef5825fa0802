// How a door's code meets the end of its call: anything it throws is a
// fatal error of the door, and a call that has ended stays ended.
#pragma once

#include <functional>

namespace qova::rt::kit {

// Runs the door function. An exception its code lets through (a
// std::exception or anything else; not the kit's own end) is the door's
// fatal error kUncaughtException, its text for the log.
void RunDoorFunction(const std::function<void()>& door);

// Called first by every kit function. Once the call has ended (EndDoor,
// carrier lost, time up, inactivity, a sysop's key, a fatal error) and the
// door's code caught that end and called the kit again, the exit handler
// runs (once: it has not run yet) and the program ends at once with the
// end's exit code, through the host's EndProgram. Otherwise nothing.
void CallGoesOn();

}  // namespace qova::rt::kit
