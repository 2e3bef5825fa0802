// The escape sequences terminals send for keys without a character (xterm,
// VTE, PuTTY, rxvt, the Linux console, SyncTERM and NetRunner) and the PC
// key each stands for: one row per sequence. The caller's key decoder reads
// them; EscapeSequence collects one sequence a byte at a time and says what
// it is, so a sequence no row knows is still taken whole.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qova::rt {

namespace platform {

// One row: the bytes after ESC in the sequence's plain form ("[A", "OP",
// "[5~", "[[A"), and the PC scan code of the key alone and held with Shift,
// Ctrl or Alt; 0 where the PC has no code for the combination (the key
// alone counts then).
struct KeySequenceRow {
  std::string_view afterEsc;
  uint8_t plain, shift, ctrl, alt;
};

std::span<const KeySequenceRow> KeySequenceRows();

// The scan code of the row whose plain form is afterEsc, with the xterm
// modifier parameter (1 or nothing: none; 2 Shift, 3 Alt, 5 Ctrl, their
// sums beyond): Alt wins over Ctrl, Ctrl over Shift, as on the PC. 0 when
// no row has that form.
uint8_t KeySequenceScan(std::string_view afterEsc, int modifier);

// One escape sequence, read a byte at a time after its ESC: a control
// sequence (ESC [, its parameter and intermediate bytes, its final byte),
// the Linux console's ESC [ [ and a letter, an X10 mouse report (ESC [ M
// and three bytes), or an SS3 sequence (ESC O, an optional modifier, the
// final byte). At most kLongest bytes are kept.
class EscapeSequence {
 public:
  static constexpr std::size_t kLongest = 32;

  enum class Step {
    kMore,      // b belongs to the sequence, which goes on
    kComplete,  // b ended it: see Meaning()
    kNotPart,   // b cannot belong to it (not taken): the sequence ends unfinished before b
  };
  enum class Kind {
    kKey,         // a key of the table: scan
    kPasteStart,  // ESC [ 200 ~: what follows was pasted
    kPasteEnd,    // ESC [ 201 ~
    kUnknown,     // a whole sequence no row knows (a mouse report among them), or one too long
  };
  struct Meaning {
    Kind kind = Kind::kUnknown;
    uint8_t scan = 0;
  };

  // Starts a new sequence (its ESC has come).
  void Start() { length_ = 0, rawLeft_ = 0, tooLong_ = false; }
  Step Take(uint8_t b);
  // The bytes after ESC taken so far (at most kLongest of them).
  std::string_view Bytes() const { return {bytes_.data(), length_}; }
  // True once the "[" of a control sequence has come.
  bool IsControlSequence() const { return length_ > 0 && bytes_[0] == '['; }
  // What a complete sequence means.
  Meaning Decode() const;

 private:
  void Keep(uint8_t b);

  std::array<char, kLongest> bytes_{};
  std::size_t length_ = 0;
  int rawLeft_ = 0;  // bytes of a mouse report still to come, taken whatever they are
  bool tooLong_ = false;
};

}  // namespace platform

}  // namespace qova::rt
