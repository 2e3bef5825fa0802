// The sysop's keyboard as PC key codes, decoded from the bytes a terminal
// sends (xterm, tmux, screen, rxvt and the Linux console).
//
// Characters come out as themselves in CP437 (UTF-8 input is converted;
// a character CP437 cannot show is dropped), Enter as 13, Backspace as 8.
// Keys without a character come out as 0 followed by the PC scan code:
// arrows, Home, End, PgUp, PgDn, Ins, Del, F1..F10, Alt+letter (ESC and the
// letter), Alt+F1..F10 (an xterm modifier 3, or ESC before the F-key's
// sequence), Shift+F1..F10 and Ctrl+F1..F10, F11 and F12; which sequence
// is which key comes from the terminals' key table (platform/key_sequences.h),
// modifiers on the cursor and editing keys left out. A lone ESC is ESC (27) once
// the terminal has been quiet for a moment: the caller of the decoder
// calls Flush then. Sequences the door has no key for are dropped whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qova::rt {

namespace platform {

class KeyDecoder {
 public:
  // Decodes bytes, appending PC key codes to out. An unfinished sequence
  // stays pending for the next Feed.
  void Feed(const uint8_t* bytes, std::size_t n, std::vector<uint8_t>& out);
  // The terminal was quiet: a pending lone ESC becomes 27; an unfinished
  // sequence is given up (a lone ESC still counts as the ESC key).
  void Flush(std::vector<uint8_t>& out);
  // True while bytes of an unfinished sequence or character wait.
  bool Pending() const { return !pending_.empty(); }

 private:
  // Tries to decode one key at the front of pending_; returns the number of
  // bytes used, 0 when more bytes are needed.
  std::size_t DecodeOne(std::vector<uint8_t>& out, bool flushing);
  std::string pending_;
};

}  // namespace platform

}  // namespace qova::rt
