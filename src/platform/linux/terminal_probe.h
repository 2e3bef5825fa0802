// Finding out the caller's terminal on an `auto` line, before the door
// sends anything: the questions, how long each answer is waited for, and
// what the answers decide.
//
//   1. Telnet: DO TERMINAL-TYPE, DO NAWS and the request for the type;
//      waited for until both are answered or refused, at most kTelnetMs
//      (and kAfterTypeMs for the size once the type is known). A type of a
//      BBS terminal ("ANSI", "SYNCTERM", ...) means CP437 and ends it.
//   2. An AVATAR caller is CP437: AVATAR needs the raw bytes.
//   3. An ANSI caller: the cursor goes home, one UTF-8 character is drawn
//      there (two bytes, no C1 control among them) and the terminal is
//      asked where its cursor is (ESC [ 6 n). One column of advance is a
//      UTF-8 terminal, more a CP437 one. What the probe drew is erased. No
//      report within the rest of kBudgetMs: the type decides as for a
//      plain caller, and without a type the caller is CP437.
//   4. A plain caller gets no probe: a Unix terminal type means UTF-8, any
//      other type CP437, no type CP437.
// What the board's file said is not asked again: a window said sends no
// DO NAWS and waits for no size; a code page said is the caller's, and
// after the telnet questions nothing more is asked (steps 2 to 4 skipped).
// What the caller typed before the cursor question stays for the door as
// keys (telnet answers are never keys); everything that comes after the
// question, until the probe ends, is the terminal's reply and is consumed,
// a malformed one too: a reply must never be taken for keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/terminal_answers.h"
#include "platform/terminal_facts.h"

namespace qova::rt {

namespace platform {

// The caller's line as the probe uses it.
class ProbeLine {
 public:
  virtual ~ProbeLine() = default;
  // The telnet questions went out; false on a line without telnet.
  virtual bool AskTelnet() = 0;
  // Queues bytes for the caller as they are and hands them to the kernel.
  virtual void Write(const std::string& bytes) = 0;
  // Waits up to ms for the line to change (bytes arrive, room to write);
  // false once the caller is gone or the door was told to stop.
  virtual bool Wait(int ms) = 0;
  // How many door bytes have been received and wait to be read.
  virtual std::size_t Received() = 0;
  // Takes the received door bytes past the first keep off the line and
  // returns them; the first keep stay for the door.
  virtual std::string TakeReceivedAfter(std::size_t keep) = 0;
  // What the telnet client has told so far.
  virtual const TelnetTerminalAnswers& Answers() const = 0;
  // A monotonic clock in milliseconds.
  virtual uint64_t NowMs() const = 0;
};

struct ProbeOutcome {
  CallerTerminal terminal;
  // The cursor report was asked for and nothing like one came: a late one
  // may still arrive, and must not be taken for keys either.
  bool reportMayFollow = false;
};

class TerminalProbe {
 public:
  static constexpr int kBudgetMs = 1000;
  static constexpr int kTelnetMs = 500;
  static constexpr int kAfterTypeMs = 100;
  // What the probe draws and asks, and how it erases it again.
  static constexpr const char* kAsk = "\x1b[H\xC3\xA9\x1b[6n";
  static constexpr const char* kErase = "\x1b[H  \x1b[H";

  static ProbeOutcome Run(ProbeLine& line, CallerEmulation emulation, const TerminalSaid& said = {});
};

}  // namespace platform

}  // namespace qova::rt
