// The local console: the screen memory everything local is drawn in, its
// copy on the sysop's terminal (when there is one), the local keyboard and
// the PC speaker.
//
// The screen memory belongs to the console; the door draws in it through
// the reference Screen() gives, which stays valid as long as the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/local_screen.h"

namespace qova::rt {

namespace platform {

class LocalConsole {
 public:
  virtual ~LocalConsole() = default;

  // ---- Local screen -------------------------------------------------------
  // Screen memory, cursor, window and console writer (see local_screen.h).
  virtual LocalScreen& Screen() = 0;
  // Hint: the screen may have changed. A host with a sysop terminal redraws
  // at most every 50 ms or so from here, and always when force is set; the
  // door's waits present the screen themselves.
  virtual void Present(bool force) = 0;
  // Hint: bytes the door wrote to the local screen while no caller is
  // connected (start-up and shutdown messages). A headless host copies them
  // to standard error as UTF-8 lines, so the BBS's own log shows them.
  virtual void EchoLocal(const uint8_t* bytes, std::size_t n) = 0;
  // True when the sysop's terminal shows the screen (not headless).
  virtual bool HasSysopTerminal() const = 0;

  // ---- Local keyboard -----------------------------------------------------
  // True when a key is waiting. Never blocks.
  virtual bool LocalKeyPressed() = 0;
  // Reads one PC key code (pc_keys.h), waiting for one if none is waiting,
  // as long as it takes: a character as itself, an extended key as 0
  // followed (on the next call) by its scan code. Once a stop is requested
  // (HostClock::StopRequested) it returns ESC at once instead of waiting, so
  // a door waiting on the local keyboard gets a key that leads nowhere and
  // reaches its next poll, where the stop ends it.
  virtual uint8_t LocalReadKey() = 0;
  // Hint: the local Ctrl-Break (SIGINT on a terminal) is on or off.
  virtual void SetBreakCheck(bool on) = 0;

  // ---- The PC speaker -----------------------------------------------------
  // Hints: the PC speaker off, or one short beep (the terminal bell).
  virtual void SpeakerOff() = 0;
  virtual void Beep() = 0;
};

// The installed host's local console (see host.h).
LocalConsole& TheConsole();

}  // namespace platform

}  // namespace qova::rt
