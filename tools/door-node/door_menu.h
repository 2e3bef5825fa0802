// The menu of doors a telnet caller picks from after logging in, when
// door-node offers more than one: numbered lines of plain text, so any
// terminal shows it, and the caller's answer checked against the list.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "door-node/options.h"

namespace doornode {

// "Doors:\r\n  1  NAME\r\n ... Your choice [1-N]: ".
std::string DoorMenuText(const std::vector<NamedDoor>& doors);
// The prompt again after a choice that is none of the doors.
std::string DoorMenuAgainText(std::size_t count);
// The door chosen (1 to count) for what the caller typed, or 0 when it is
// not one: digits only, no sign, no more than three of them.
std::size_t DoorChoice(const std::string& typed, std::size_t count);

}  // namespace doornode
