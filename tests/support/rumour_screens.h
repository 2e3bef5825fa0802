// The last bytes of the rumour door's screens, by which a test knows a
// screen is whole (rather than by the line going quiet, which on a loaded
// machine it may do halfway): the prompt's box ends with the cursor moved
// into the field where the door reads the rumour and the field's colour,
// in each terminal's own bytes; the selector ends with its second button.
#pragma once

#include <string>

namespace e2e {

inline const std::string kRumourPromptAnsi = "Enter Rumour\x1b[19;11H\x1b[34m";
inline const std::string kRumourPromptAvatar = "Enter Rumour\x16\x08\x13\x0b\x16\x01\x09";
// A plain caller's cursor only moves back: from column 27 to 11.
inline const std::string kRumourPromptPlain = "Enter Rumour" + std::string(16, '\b');
inline const std::string kRumourSelector = " ABORT ";

}  // namespace e2e
