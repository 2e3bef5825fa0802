// Key input: the sysop's keyboard and the caller's terminal merged into one
// stream of PC key codes; the poll is the door's heartbeat.
#pragma once

#include <cstdint>

#include "util/pstring.h"

bool KeyAvailable();
uint8_t ReadKey();
// Reads keys until one is in keys (an extended key counts as 0).
uint8_t WaitForKey(const PString& keys);
// Puts k back as the first key of the buffer the last key came from.
void PutBackKey(uint8_t k);
