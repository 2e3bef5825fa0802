// The door's text to the caller and to the local screen, and the caller's
// window wider than 80 columns. The door's screens are 80 columns wide and
// some of their rows (the title's pattern) rely on the terminal wrapping
// after column 80; a wider window would go on in the same row. So when the
// caller's window is known to be wider, a row written to its 80th column is
// ended with CR LF before the next character, just where an 80-column
// terminal would wrap; colour changes between the two keep it owed, any
// other control byte or cursor move settles it. An 80-column or unknown
// window gets the bytes exactly as they are.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qova::rt {

// Sends n bytes of text (plain text and ANSI sequences) to the caller and
// shows them on the local screen.
void SendAndShowText(const uint8_t* bytes, std::size_t n);
// The door placed the caller's cursor (a move, a clear, a repaint) by a
// send of its own: no row end is owed.
void CallerCursorPlaced();
// A new call: nothing is owed.
void ResetWideWindow();

}  // namespace qova::rt
