// What door-sysop makes of the door's messages: the screen it shows, the
// seat's role, the door's end, and the lines of its list. Everything here
// comes from the other end of a socket: texts are shown only as CP437
// glyphs, never as bytes a terminal would act on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

using namespace qova::rt;

namespace doorsysop {

class SeatView {
 public:
  // Takes what the door sent, in pieces of any size. False (for good) once
  // the bytes are no message of a door: the seat then leaves.
  bool Feed(const uint8_t* bytes, std::size_t n);

  const platform::LocalScreen& Screen() const { return screen_; }
  // The door said the seat's role: with the keyboard, or watching.
  bool RoleKnown() const { return role_known_; }
  bool Keyboard() const { return keyboard_; }
  bool Ended() const { return ended_; }
  int ExitCode() const { return exit_code_; }
  // The role arrived since the last call.
  bool TakeRoleChanged();

 private:
  platform::seat::Reader reader_{platform::seat::From::kDoor};
  platform::LocalScreen screen_;
  bool role_known_ = false, role_changed_ = false, keyboard_ = false;
  bool ended_ = false;
  int exit_code_ = 0;
};

// The list's heading and one line per live node, each ending in '\n'; the
// caller's name and the activity as glyphs, in columns of the width shown.
std::string ListHeading();
std::string ListLine(const platform::seat::Facts& facts);

}  // namespace doorsysop
