// The door's output language: backquote codes and Remote Access control characters.
#pragma once

#include <cstdint>

#include "util/pstring.h"

// Given one character, acts on completed codes and returns the text to show in its place.
PString ControlCodeFilter(uint8_t ch);
