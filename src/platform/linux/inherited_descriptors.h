// The descriptors the door was started with, kept apart from its own.
//
// A board hands the caller's line to a door as a small descriptor number
// (DOOR32.SYS names it, DOOR_COM1=fd:N maps it). A small number the board
// did not pass is free in the door, and a file, pipe or socket the door
// opened would take it: the door would then take its own file for the
// caller's line. So as the host is made, before the door opens anything,
// every free number below kFirstOwnDescriptor is filled with a placeholder
// (an unused pipe, closed on exec): the door's own descriptors all get 10
// or above, and a small number is the board's or "not open".
#pragma once

namespace qova::rt {

namespace platform {

// The door's own descriptors sit at this number or above.
inline constexpr int kFirstOwnDescriptor = 10;

// Fills the free numbers below kFirstOwnDescriptor with placeholders (once
// a process) and notes whether each descriptor of 10 or above that a
// DOOR_COMn=fd:N names is open now.
void NoteInheritedDescriptors();

// Whether fd was open when the door started: a placeholder is not; one of
// 10 or above that DOOR_COMn names as it was noted; else whether it is open.
bool WasInherited(int fd);

// Whether fd, open now, is not the board's: a placeholder, or a number
// DOOR_COMn names that was not open when the door started. Asks the system
// nothing (for a line whose descriptor is looked at anyway).
bool NotTheBoards(int fd);

}  // namespace platform

}  // namespace qova::rt
