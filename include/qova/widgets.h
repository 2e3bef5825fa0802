// qova widgets: the pieces of a door's screens built on the kit's own calls
// (door.h): a field editor. Each works for ANSI, AVATAR and plain callers
// (a plain caller, whose terminal cannot be drawn on by position, gets a
// line-at-a-time form), on CP437 and UTF-8 lines; keys come from either
// side, and every wait is the kit's, so the call may end during one (the
// door's destructors run as ever).
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "qova/door.h"

namespace qova {

// ---- The field editor ------------------------------------------------------

// How EditField edits one field.
struct FieldOptions {
  // Where the field starts; 0: where the cursor stands.
  int column = 0, row = 0;
  // How many characters the field holds and shows, 1 to 255, cut so the
  // field ends at column 80.
  int length = 20;
  // The default: shown in the field and edited like typed text (cut to
  // the length).
  std::string initial;
  // The characters that may be typed: those in allowed (empty: every
  // printable character, CP437's upper half too) for which accepts (if set)
  // says true. Other keys are ignored.
  std::string allowed;
  std::function<bool(unsigned char ch)> accepts;
  // Shown in place of each character (a password's '*'); 0 shows the text.
  unsigned char mask = 0;
  // Starts in overwrite mode rather than insert; Insert switches.
  bool overwrite = false;
  // ESC ends the edit with nothing (true) or is ignored (false).
  bool escapeCancels = true;
  // The field's colours, and the character its empty places show.
  int foreground = 15, background = 1;
  unsigned char fill = ' ';
};

// Edits one field and returns its text when the caller (or the sysop)
// presses Enter, or nothing when ESC cancels it. Keys: the allowed
// characters are typed in at the cursor (insert or overwrite; a full field
// takes no more), Left, Right, Home and End move, Backspace deletes before
// the cursor, Delete under it, Insert switches insert and overwrite. Only
// what changed is redrawn. The door's colour is put back afterwards; the
// cursor stays where the edit left it.
// A plain caller gets the line form: the default in brackets ("[Ann] "),
// then the typed characters echoed (or their mask); Backspace takes the last
// one back, Enter on an empty line takes the default, ESC cancels as above.
// Example:
//   qova::FieldOptions name{.column = 10, .row = 5, .length = 30, .initial = caller.handle};
//   if (const std::optional<std::string> typed = qova::EditField(name)) Greet(*typed);
std::optional<std::string> EditField(const FieldOptions& options);

}  // namespace qova
