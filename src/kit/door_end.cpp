/*
 * Sorts what escapes a door's code into ends passed on and fatal errors, and stops kit use after
 * the call's end.
 */
#include "kit/door_end.h"

#include <exception>

#include "core/door_exit.h"
#include "door/exit_handler.h"
#include "platform/host.h"
#include "qova/door.h"

namespace qova::rt::kit {

static_assert(qova::kUncaughtExceptionExitCode == kUncaughtException);

void RunDoorFunction(const std::function<void()>& door) {
  try {
    door();
  } catch (const DoorExit&) {
    // Caught ahead of the general handlers, which would otherwise report this end as an uncaught
    // exception.
    throw;
  } catch (const RuntimeError&) {
    throw;
  } catch (const std::exception& error) {
    UncaughtException(error.what());
  } catch (...) {
    UncaughtException("an exception that is not a std::exception");
  }
}

void CallGoesOn() {
  if (!CallEndedWhileDoorGoesOn()) return;
  // Must come before EndProgram, which needs the exit code it returns.
  const int code = FinishDoor();
  platform::TheProcess().EndProgram(code);
}

}  // namespace qova::rt::kit
