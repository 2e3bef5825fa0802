// The local screen as text for places that are not a live terminal: the
// lines a headless door copies to standard error, and the last screen left
// readable in the sysop's terminal when the door ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/local_screen.h"

namespace qova::rt {

namespace platform {

// Collects what the door writes to the local screen into UTF-8 lines: CR is
// dropped, LF ends a line, BS takes back the character before it, BEL and
// the other control bytes are dropped, every other byte is its CP437 glyph.
class EchoLines {
 public:
  // Adds bytes; returns the lines they completed, each ending in '\n'.
  std::string Feed(const uint8_t* bytes, std::size_t n);
  // The unfinished last line, if any, ended with '\n' (and forgotten).
  std::string Finish();

 private:
  std::string line_;  // CP437, turned into UTF-8 when the line ends
};

// The screen as UTF-8 lines with SGR colours: rows up to the last one that
// shows anything (and at least up to the cursor's row), each cut after its
// last visible cell and ended with a reset and '\n'.
std::string ScreenAsSgrText(const LocalScreen& screen);

}  // namespace platform

}  // namespace qova::rt
