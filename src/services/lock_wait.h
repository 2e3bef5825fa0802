// Waiting for the lock of a file every node shares, without ever blocking
// in the system: the lock is tried, and tried again between the door's idle
// waits, so a lost carrier, the time running out and the BBS's stop request
// end the door while it waits as they would at any other wait.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

// How long a door waits for another holder to give a lock up: a save is
// over in a moment, so a lock held longer is taken to be held for good (a
// stopped door, or another user's read lock on the file).
inline constexpr uint32_t kLockWaitSeconds = 30;

// Takes the exclusive lock on the open lock file handle (named name, for
// the caller and the log). Returns the host's result: kOk once the lock is
// held; any other error of the try at once; and kLockViolation when the
// lock is still held by another after kLockWaitSeconds (the caller and the
// local screen are told, and the activity log gets a line) or the BBS has
// asked the door to stop meanwhile. What the door wrote before the wait
// reaches the caller before it.
int WaitForExclusiveLock(int handle, const PString& name);

}  // namespace qova::rt
