// The sysop's terminal: ncurses (wide characters) shows a copy of the local
// screen memory there. It draws only what changed, never per character,
// and leaves the last screen readable in the terminal when it closes.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/local_screen.h"

namespace qova::rt {

namespace platform {

class SysopTerminal {
 public:
  // Takes over the terminal on standard input and output; nullptr when
  // ncurses cannot drive it (unknown TERM and the like).
  static std::unique_ptr<SysopTerminal> Open();
  ~SysopTerminal();
  SysopTerminal(const SysopTerminal&) = delete;
  SysopTerminal& operator=(const SysopTerminal&) = delete;

  // Redraws what changed since the last redraw: at most every 50 ms or so,
  // at once with force. New BELs of the screen ring the terminal bell.
  void Present(const LocalScreen& screen, bool force);
  // Gives the terminal to a child program, and takes it back (redrawn whole).
  void Suspend();
  void Resume(const LocalScreen& screen);
  // Ends ncurses and prints the last screen as coloured text lines.
  void Close(const LocalScreen& screen);
  void Beep();

  struct Impl;

 private:
  explicit SysopTerminal(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

}  // namespace qova::rt
