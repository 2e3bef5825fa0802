// The caller's keys: the bytes of the caller's terminal decoded into PC key
// codes, a byte at a time, by the key poll (key_input.cpp), which does the
// waiting between the bytes of a sequence as this decoder asks.
//
// - A plain byte is its character; 0 and the next byte are an extended key
//   as they are; ^A, ^C, ^F, ^G, ^R, ^V and DEL are the editing keys of the
//   caller's keyboard (kControlKeys).
// - ESC starts a sequence of the terminal's keys (platform/key_sequences.h):
//   a sequence of the table is its extended key; any other whole sequence
//   (a mouse report among them) is taken and dropped, never typed. ESC with
//   nothing after it within the short wait is ESC; ESC and a byte that
//   starts no sequence are ESC and that byte; ESC "[" and a byte that cannot
//   be part of a sequence are the three bytes as they came.
// - Text between ESC [ 200 ~ and ESC [ 201 ~ was pasted: its characters
//   arrive as typed text (a line end or a tab as a space), never as keys:
//   other control bytes and sequences in it are dropped. A terminal sends
//   what it pastes at once, so a paste whose end never came is over once
//   the line has been quiet for a while (PasteWentQuiet): Enter is Enter
//   again.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/key_sequences.h"
#include "util/pstring.h"

namespace qova::rt {

class CallerKeyDecoder {
 public:
  // How the poll waits for the next byte of an unfinished sequence.
  enum class Wait {
    kNone,          // nothing is unfinished
    kAtOnce,        // the byte after a 0: asked for 255 times in a row, no delay
    kShort,         // after ESC, or inside ESC O: 10 tries 10 ms apart
    kUntilItComes,  // inside ESC [: no limit of its own (the watchdogs end it)
  };

  // One byte of the caller's; keys gets what it completes.
  Wait Take(uint8_t b, PString& keys);
  // The wait asked for ran out without a byte.
  void NothingCame(PString& keys);
  // A byte that ended a sequence without being part of it waits to be
  // decoded on its own, first thing at the next poll.
  bool HoldsByte() const { return held_.has_value(); }
  uint8_t TakeHeldByte();
  bool Pasting() const { return pasting_; }
  // The line was quiet too long for a paste to go on: the paste is over.
  void PasteWentQuiet() { pasting_ = pastedCr_ = false; }

 private:
  enum class State { kIdle, kAfterNul, kAfterEsc, kInSequence };
  Wait TakeIdle(uint8_t b, PString& keys);
  void TakePasted(uint8_t b, PString& keys);
  Wait TakeInSequence(uint8_t b, PString& keys);
  Wait SequenceWait() const { return sequence_.IsControlSequence() ? Wait::kUntilItComes : Wait::kShort; }
  void Hold(uint8_t b) { held_ = b; }

  State state_ = State::kIdle;
  platform::EscapeSequence sequence_;
  bool pasting_ = false;
  bool pastedCr_ = false;  // the last pasted byte was CR: an LF after it is the same line end
  std::optional<uint8_t> held_;
};

}  // namespace qova::rt
