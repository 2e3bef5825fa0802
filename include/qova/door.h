// qova: the kit for writing a BBS door. This is the one header a door
// includes; everything a door needs is declared here (and in the two small
// headers it brings along), in namespace qova.
//
// Texts are bytes of code page 437 in std::string: the door writes them as
// they are, and the kit turns them into what the caller's terminal needs
// (ANSI, AVATAR or plain text, UTF-8 for a caller who asked for it). A text
// written to the caller may carry the BBS's control codes (backquote codes
// such as "`c:" to centre the rest of the write, ^K caller codes, ^F system
// codes, ^X commands where the BBS allows them).
//
// A door is a function run by RunDoor. Everything between StartDoor and
// the end of that function talks to the caller; the door ends by returning
// from the function, by EndDoor, or when the kit ends it (carrier lost,
// time up, inactivity, a sysop's key): the kit then writes the caller's
// record back to the BBS and RunDoor returns the exit code. A fatal I/O
// error ends the door the same way, with the run-time error number as exit
// code and a line in the activity log; so does an exception the door's own
// code lets out of the door function (kUncaughtExceptionExitCode).
//
// The kit ends a door by throwing through the door's code, so the door's
// destructors run. A door that catches everything (catch (...)) cannot keep
// an ended call alive: once the call has ended, the door's next call of any
// kit function runs the exit handler (the record written back, the node's
// files cleaned up; once) and ends the program at once with the end's exit
// code, without a second log line.
//
// Positions are (column, row) from (1, 1) on an 80 x 25 screen. Colours are
// the 16 PC text colours 0 to 15 (0 black, 1 blue, 2 green, 4 red,
// 7 light grey, 8 dark grey, 9 light blue, 10 light green, 12 light red,
// 15 white).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <string_view>

#include "qova/keys.h"
#include "qova/shared_text_file.h"
#include "qova/version.h"

namespace qova {

// ---- Starting and ending ---------------------------------------------------

// The exit code of a door whose own code let an exception out of the door
// function (a std::exception or anything else thrown): a fatal error, with
// the log line "Runtime error 217 (exception: TEXT) within door, back to
// the BBS.", TEXT the exception's what() (control bytes made spaces, cut
// after 120 bytes).
inline constexpr int kUncaughtExceptionExitCode = 217;

// The Remote Access form: runs door on this machine (the caller's line, the
// sysop's terminal) with no command line, as a Remote Access board starts a
// door, and returns the exit code for main to return: 0 on every planned
// end, the run-time error number after a fatal I/O error,
// kUncaughtExceptionExitCode after an exception the door let out. The door
// finds a Remote Access tree, or else a DOOR32.SYS or DOOR.SYS in the
// directory it starts in; it cannot be given a drop file's path, and its
// lines on standard error carry the program's file name. Call it once, from
// main.
// Example:
//   int main() { return qova::RunDoor(MyDoor); }
int RunDoor(const std::function<void()>& door);

// What a door tells the kit about itself for its command line.
struct DoorProgram {
  // As the sysop types it, e.g. "rumour": the name on every line the kit
  // writes to standard error, in --help and in --version. Empty: the name
  // the program was started by.
  std::string name;
  std::string version;  // one line (UTF-8) for --version
  std::function<void()> run;  // the door function, as RunDoor runs it
  // Lines --check adds about the door's own files; false when the door would
  // stop at once because of them (the reason as the last line). May be empty.
  std::function<bool(std::vector<std::string>* lines)> check;
};

// Runs a door from its command line, the form for every board:
// `NAME [DROPFILE | DIRECTORY]` (a DOOR32.SYS or DOOR.SYS board names its
// drop file; a Remote Access board gives none), `--check` (what the door
// would find, exit 0 or 1, nothing touched), `-h` or `--help` (the usage),
// `--version` (the door's version, then the kit's), both on standard output
// with exit 0; an unknown option is a usage error (on standard error, with
// "Try 'NAME --help'.", exit 2). Otherwise as RunDoor. Example:
//   int main(int argc, char** argv) {
//     return qova::RunDoor(argc, argv, {"wall", "Wall 1.0", MyDoor, nullptr});
//   }
int RunDoor(int argc, char** argv, const DoorProgram& program);

// Finds the BBS, reads its configuration and drop files, opens the caller's
// line and shows the sysop the status line. Call it first in the door
// function. A BBS that cannot be found, or a drop file that cannot be
// opened, ends the door with exit code 0 after saying why on the local screen.
void StartDoor();

// Ends the door with the exit code: the caller's record is written back to
// the BBS and RunDoor returns code. Never returns.
[[noreturn]] void EndDoor(int exitCode = 0);

// ---- Output ----------------------------------------------------------------

// Writes text to the caller and to the local screen, control codes acted
// on. A text longer than 255 bytes is written in pieces of 255. A write the
// caller's line refuses for good ends the door like a lost carrier.
void Write(std::string_view text);
// Writes text and a line end (CR LF).
void WriteLine(std::string_view text = {});

// Writes text someone else wrote (anything a caller typed, a stored line, a
// caller's name from the BBS's files) to the caller and the local screen
// exactly as it is, nothing in it acted on: no backquote, ^K, ^F or ^X code,
// no AVATAR or ANSI sequence. The bytes a terminal would act on, the control
// bytes 0 to 31 and 127 (ESC, ^V, ^Y, ^L, CR, LF, BS, BEL among them), are
// dropped; every other byte is shown as its CP437 character. The colour and
// the cursor are the door's, as for Write. Example:
//   qova::Write("`F14:");            // the door's own codes: acted on
//   qova::WriteText(storedLine);     // the caller's: shown
//   qova::WriteLine();
void WriteText(std::string_view text);

// Sets the colour (0 to 15) of what is written next, and the background (0 to 7).
void SetForeground(int colour);
void SetBackground(int colour);

// Moves the cursor to (column, row), 1 to 80 and 1 to 25.
void MoveCursor(int column, int row);
// Where the cursor stands on the local screen, from 1.
int CursorColumn();
int CursorRow();

// Clears the screen (the caller's and the local one) and homes the cursor;
// messages other nodes left for the caller are shown and cleared away first.
void ClearScreen();
// Clears from the cursor to the end of its row.
void ClearToEndOfLine();

// Shows or hides the cursor of the local screen (the sysop's side only).
void SetLocalCursorVisible(bool visible);

// Waits ms milliseconds while the kit keeps watching the call (time left,
// carrier, the sysop's keys), so a call may end during the wait.
void Pause(int ms);

// ---- Keys ------------------------------------------------------------------

// True when a key from either side (the caller or the sysop's keyboard) is
// waiting. Polls the call, so it may end the door.
bool KeyWaiting();

// Waits for the next key of either side and returns one byte: a character,
// or 0 followed (at the next call) by the scan code of an extended key
// (see keys.h). Ends the door on a lost carrier, time up or inactivity.
unsigned char ReadKey();

// Waits for the next key and returns it whole: an extended key in one call.
Key ReadKeyPress();

// Waits at most ms milliseconds for the next key of either side and returns
// it whole, or nothing when none came in time (ms 0 or less only looks).
// The wait is one like every other: the caller's time is charged, the
// watchdogs run, the idle minutes count, so the door may end during it. Example:
//   if (const std::optional<qova::Key> key = qova::ReadKeyFor(5000)) { ... }
//   else qova::WriteLine("Too slow!");
std::optional<Key> ReadKeyFor(int ms);

// Reads one line with echo (Backspace edits, Enter ends it) and returns it
// without its line end, cut to maxLength characters (1 to 255).
std::string ReadLine(int maxLength = 255);

// ---- Text files, prompts, the activity log, child programs -----------------

// How a text file's display ended.
struct TextFileEnd {
  enum class How { ToTheEnd, NotFound, StoppedAtMore, StopKey };
  How how = How::ToTheEnd;
  unsigned char key = 0;  // the key for How::StopKey
};

// Shows the text file that suits the caller's terminal. A name without a
// directory or extension ("NEWS") is looked for in the language's text
// directory, the door's directory, the current directory and the BBS's text
// directory, each time as NEWS.QOV, then NEWS.AVT for an AVATAR caller,
// NEWS.ANS for an ANSI caller, NEWS.ASC; a name with a directory or an
// extension is shown as it is. Control codes in the file are acted on.
// When paged, a "more" prompt follows every screenful; any key of stopKeys
// ends the display early. Nothing is shown, and How::NotFound returned,
// when no file is found.
TextFileEnd ShowTextFile(std::string_view path, std::string_view stopKeys = {}, bool paged = true);

// The BBS's language prompt number n (1 to the last of the caller's
// language file), control codes still in it; empty when there is none.
std::string Prompt(int number);

// Appends one line to the BBS's activity log, stamped with the date, the
// time and the node; a log that cannot be written is left alone.
void WriteLog(std::string_view text);

// Runs a program while the caller stays on line: the caller's record is
// written for it first and read back afterwards. The template is split at
// its spaces into the program and its arguments, then star codes inside each
// argument are replaced with the call's data (*F first name, *L the rest,
// *N node, *B speed, *T minutes left, ...); no shell sees it.
// Example: qova::RunProgram("/srv/bbs/bin/greet --node *N -- *F *L");
void RunProgram(std::string_view commandTemplate);

// ---- The caller ------------------------------------------------------------

// The caller's terminal: plain text, ANSI or AVATAR.
enum class Emulation { Plain, Ansi, Avatar };

// The caller's record as the BBS handed it over, read-only.
struct Caller {
  std::string name;      // the caller's full name
  std::string handle;    // the alias, empty when none
  std::string location;  // where the caller calls from
  int security = 0;      // security level
  int minutesLeft = 0;   // time left in this call, in minutes
  int baud = 0;          // the line's speed, 0 for a local call
  int node = 1;          // the BBS's node number
  Emulation emulation = Emulation::Plain;
  // What the door found out about the caller's terminal on a line with the
  // `auto` option; nothing (empty, 0, false) on any other line. The door's
  // own screens stay 80 x 25 whatever the window.
  std::string terminalType;  // as the caller's telnet client named it, upper case; "" when not told
  int columns = 0;           // the caller's window size as its client told it; 0 when not told
  int rows = 0;
  bool utf8 = false;         // the caller's terminal shows UTF-8 (the door translates CP437 for it)
};

// The caller as now: minutes left and security follow the sysop's keys.
Caller CurrentCaller();

// The directory of the door's own program, with its trailing separator:
// where a door's own data files live.
std::string DoorDirectory();

// ---- Hooks and hot keys ----------------------------------------------------

// Hooks are ordinary functions, lambdas with captures among them. Each may be
// set at any time: one set before StartDoor is put in when the door starts.

// Called after each minute charged, with the minutes left.
using TimeLeftHook = std::function<void(std::uint16_t minutesLeft)>;
// Called about once a minute while no key comes, with the idle minutes;
// returning true ends the call (logged as inactivity).
using InactivityHook = std::function<bool(std::uint16_t minutesIdle)>;
// Runs when the sysop presses its key on the local keyboard.
using HotKeyHandler = std::function<void()>;

// Replaces the kit's time-left warning (a line to the caller at 3, 2 and 1
// minutes, and the goodbye at 0); an empty hook (nullptr) means no warning.
// The time running out still ends the door. Example:
//   int warned = 0;
//   qova::SetTimeLeftHook([&](std::uint16_t left) { ++warned; qova::DefaultTimeLeftWarning(left); });
void SetTimeLeftHook(TimeLeftHook hook);
// The kit's own time-left warning, for a hook that adds to it.
void DefaultTimeLeftWarning(std::uint16_t minutesLeft);

// Replaces the kit's inactivity warning and cut-off; an empty hook
// (nullptr) means none.
void SetInactivityHook(InactivityHook hook);
// The kit's own inactivity warning and cut-off, for a hook that adds to it.
bool DefaultInactivityWarning(std::uint16_t minutesIdle);

// Makes key (an extended key of the sysop's keyboard, such as
// ExtendedKey::AltW) run handler; an empty handler (nullptr) takes the key
// away again. The handler runs inside the key poll with hot keys off, so it
// may write and read keys. A key the kit uses itself (see the guide) is
// taken over.
void SetSysopHotKey(ExtendedKey key, HotKeyHandler handler);

// ---- Chat ------------------------------------------------------------------

// Runs a chat between the sysop and the caller on the cleared screen: both
// type, both screens show each side's characters in its own colour (the
// sysop's yellow, the caller's light cyan), the caller's time is not
// charged and inactivity rests. Returns when the sysop ends it (Alt-C or ESC
// on the local keyboard), or at the next key after EndChat; the door's
// screen is then back as it was. Does nothing while a chat runs. The sysop
// starts the same chat with Alt-C. Example (a "page the sysop" key):
//   if (key.Is(static_cast<unsigned char>('p'))) qova::RunChat();
void RunChat();
// Asks a running chat to end (from a hook or hot key the door runs meanwhile).
void EndChat();
// True while a chat runs.
bool ChatActive();
// Whether the sysop's Alt-C starts a chat (true, the default) or reaches
// the door as an ordinary extended key (false).
void SetChatKey(bool on);

}  // namespace qova
