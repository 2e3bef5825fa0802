// qova widgets: the pieces of a door's screens built on the kit's own calls
// (door.h): menus, pop-up windows, a field editor, a text editor. Each works
// for ANSI, AVATAR and plain callers (a plain caller, whose terminal cannot
// be drawn on by position, gets a numbered list or a line-at-a-time form),
// on CP437 and UTF-8 lines; keys come from either side, and every wait is
// the kit's, so the call may end during one (the door's destructors run as
// ever). Texts a widget shows (items, fields, lines) are shown as they are,
// no control code acted on, as WriteText shows them.
// The widgets lay out on the door's 80 x 25 screen or, where the caller's
// window size is known (Caller::columns, rows) and smaller, inside that
// window (20 x 4 at the least): positions and sizes are cut to it, and a
// message box or a plain caller's numbered list longer than its rows is
// shown a page at a time, a key at "-- More --" between (a lightbar menu
// pages as it says).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qova/door.h"

namespace qova {

// ---- Windows ---------------------------------------------------------------

enum class Border { Single, Double };

// Where a Window stands and how it looks.
struct WindowOptions {
  // The top left corner of the frame, and the size with the frame (at least
  // 3 x 3); cut to the screen (the text window: 23 rows while the sysop's
  // status line is shown; the caller's window where it is smaller).
  int column = 1, row = 1;
  int width = 40, height = 10;
  Border border = Border::Single;
  std::string title{};  // in the top of the frame, centred, cut to fit
  int foreground = 15, background = 1;  // the inside
  int frameForeground = 11;             // the frame (on the inside's background)
};

// A pop-up window: opening it saves what it covers and draws the frame and
// the cleared inside; closing it (Close, or its destruction) puts back what
// it covered, on the local screen and on the caller's terminal, cell for
// cell in its colours, and the cursor and the door's colour as they were.
// Windows nest: closing one closes every window opened after it first.
// A plain caller's terminal cannot be drawn on: the title is a line of its
// own and each WriteAt a line; closing sends nothing.
class Window {
 public:
  explicit Window(const WindowOptions& options);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // The inside's size, in characters.
  int InsideColumns() const;
  int InsideRows() const;
  // Writes text (shown as it is, no control codes acted on) inside the
  // window from (column, row) of the inside, from (1, 1), cut at the frame.
  void WriteAt(int column, int row, std::string_view text);
  // Clears the inside.
  void Clear();
  // Puts back what the window covered; once (later calls do nothing).
  void Close();
  bool IsOpen() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// A message in a window in the middle of the screen, each "\n" a new line
// (the window as wide as the longest line, at most 76 characters, or 4 less
// than a smaller caller's window; longer lines cut), and "Press a key" below
// it; waits for a key, closes and returns the key. On a caller's window of
// fewer rows a longer text shows a page at a time (the window's rows less
// four), each page but the last ended by a key at "-- More --".
Key MessageBox(std::string_view title, std::string_view text);

// A question in a window with the buttons Yes and No (a lightbar, Yes lit
// first unless defaultYes is false); Y or N choose at once, ESC is No.
// A plain caller is asked "QUESTION (Y/n)? " ("(y/N)? " when No is the
// default) and answers with Y or N, Enter taking the default, ESC No.
bool AskYesNo(std::string_view question, bool defaultYes = true);

// ---- The field editor ------------------------------------------------------

// How EditField edits one field.
struct FieldOptions {
  // Where the field starts; 0: where the cursor stands.
  int column = 0, row = 0;
  // How many characters the field holds and shows, 1 to 255, cut so the
  // field ends at column 80 (the caller's window's last, where smaller).
  int length = 20;
  // The default: shown in the field and edited like typed text (cut to
  // the length).
  std::string initial{};
  // The characters that may be typed: those in allowed (empty: every
  // printable character, CP437's upper half too) for which accepts (if set)
  // says true. Other keys are ignored.
  std::string allowed{};
  std::function<bool(unsigned char ch)> accepts{};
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

// ---- Menus -----------------------------------------------------------------

// A hot-key menu from a display file: shows the text file as ShowTextFile
// does (not paged), then waits for a key of keys and returns it as it stands
// in keys. A key of keys typed while the file is shown stops the display
// and is the choice. With ignoreCase a letter counts in either case ('q' is
// the 'Q' of "YNQ"); otherwise only as it stands. A file that is not found
// shows nothing: the key is still waited for. Example:
//   switch (qova::ShowMenuFile("MAINMENU", "PRQ")) { case 'P': ... }
// Empty keys return 0 at once.
unsigned char ShowMenuFile(std::string_view displayFile, std::string_view keys, bool ignoreCase = true);

// One choice of a lightbar menu.
struct MenuItem {
  std::string text{};  // as shown (CP437); padded to the menu's width
  // The letter that chooses it at once, in either case; 0: none.
  unsigned char hotKey = 0;
  // Where it stands; 0, 0: one row below the item before it (the first at
  // the menu's own column and row).
  int column = 0, row = 0;
};

// How LightbarMenu draws and reads its items.
struct LightbarOptions {
  std::vector<MenuItem> items{};
  // Where the first item stands unless it says; 0: where the cursor stands.
  int column = 0, row = 0;
  // Every item padded with spaces to this many characters; 0: each as long
  // as the longest.
  int width = 0;
  int start = 0;               // the item lit first
  bool escapeCancels = true;   // ESC ends with nothing, or is ignored
  int foreground = 7, background = 0;         // an item
  int barForeground = 15, barBackground = 1;  // the lit one
  // What a plain caller is asked after the numbered list.
  std::string prompt = "Your choice: ";
};

// Shows the items, one lit, and returns the index of the one chosen, or
// nothing when ESC cancels. Up and Left light the one before (the last
// after the first), Down and Right the next, Home the first, End the last;
// Enter chooses the lit one, an item's hot key chooses it at once. A move
// redraws the two items it concerns and nothing else. The door's colour is
// put back afterwards.
// On a smaller caller's window the items' places and texts are cut to it;
// items the menu places one below another that run past its last row show
// a page at a time, that row saying "-- More --", a move past a page's end
// showing the next.
// A plain caller gets a numbered list, "1) Save" a line, and the prompt
// (on a caller's window of fewer rows, a window's rows less one at a time,
// a key at "-- More --" between):
// a hot key chooses at once, a number is chosen at once when no longer
// number could follow (else with Enter), Backspace takes a digit back,
// anything else (a number out of range) asks again.
// Example:
//   const std::optional<int> chosen = qova::LightbarMenu(
//       {.items = {{" Play ", 'P'}, {" Scores ", 'S'}, {" Quit ", 'Q'}}, .column = 30, .row = 10});
// A menu of no items returns nothing at once.
std::optional<int> LightbarMenu(const LightbarOptions& options);

// ---- The text editor ---------------------------------------------------------

// How EditText edits a few lines of text.
struct TextEditorOptions {
  // The top left of the editing area; 0: where the cursor stands.
  int column = 0, row = 0;
  // The most characters of a line (cut so a line ends at column 80, or the
  // last column of a smaller caller's window) and the
  // most lines (cut to the rows left below the area's top): the area shows
  // them all.
  int columns = 70;
  int lines = 10;
  std::vector<std::string> initial{};  // the text to start with, cut to fit
  // The key that ends the edit and keeps the text: Ctrl-Z unless set.
  Key endKey{false, 26};
  bool escapeCancels = true;  // ESC ends with nothing, or is ignored
  int foreground = 7, background = 0;
};

// Edits up to options.lines lines of options.columns characters and returns
// them (the empty lines at the end left out) when the end key is pressed,
// or nothing when ESC cancels. Typing inserts at the cursor; a word that
// passes the end of the line goes to a new line below it (a character that
// would need a line more than the most is refused). Enter breaks the line
// at the cursor. Up, Down, Left, Right, Home and End move (Left and Right
// across the ends of lines); Backspace at the start of a line joins it to
// the line above, Delete at the end of a line the line below, when the two
// fit in one; Ctrl-Y deletes the cursor's line. The lines from the first
// one changed are redrawn, a character typed at the end of a line is sent
// alone. The door's colour is put back afterwards.
// A plain caller gets the line form: each line after its number ("3: "),
// a word that passes the line's end carried to the next line, "/S" alone on
// a line saves, "/A" cancels (as ESC does, if allowed), the end key saves
// too, and so does filling the last line.
std::optional<std::vector<std::string>> EditText(const TextEditorOptions& options);

}  // namespace qova
