// What the caller's line speaks besides plain bytes: the options of a
// DOOR_COM mapping. The codec turns each byte the door sends into the bytes
// the line carries, and the bytes that arrive into the bytes the door reads.
//
//   telnet  outgoing 255 is doubled; incoming commands and option
//           negotiations are consumed (libtelnet), IAC IAC arrives as 255,
//           and Enter arrives as one CR whether the client sent CR NUL,
//           CR LF or a bare CR (the LF or NUL right after a CR is dropped).
//           Negotiations are answered: ECHO, SGA and BINARY are accepted as
//           the BBS's node set them up, everything else is refused.
//   utf8    the caller's terminal is UTF-8: bytes 128..255 go out as the
//           UTF-8 of their CP437 glyph, UTF-8 typed by the caller comes back
//           as the CP437 byte ("?" when CP437 has no such glyph, and for
//           every malformed sequence); bytes below 128 pass unchanged both
//           ways. It is meant for ANSI and plain callers: AVATAR commands
//           carry raw bytes (attributes, counts) that must not be re-coded.
//   auto    the door finds out whether the caller's terminal is UTF-8 (the
//           host's terminal probe) and switches utf8 on or leaves it off.
//           On a telnet line the client may then tell its terminal type
//           and window size (TTYPE and NAWS are accepted, and asked for);
//           what it tells is kept in TerminalAnswers().
//
// Decoding n line bytes never produces more than n + 1 door bytes (the one
// extra is the "?" of a UTF-8 sequence left unfinished by the bytes before),
// so a receive buffer with room for n + 1 bytes can always take them. The
// decoder holds to the room it is given all the same: should libtelnet ever
// hand on more (only inflated data could be more), the excess is dropped.
// Every piece of decoder state is bounded: hostile input can only lose bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/linux/serial_compression_guard.h"
#include "platform/linux/terminal_answers.h"
#include "platform/terminal_facts.h"
#include "platform/utf8_line.h"

// libtelnet's own types, declared where they live.
struct telnet_t;
union telnet_event_t;

namespace qova::rt {

namespace platform {

struct SerialOptions {
  bool telnet = false;
  bool utf8 = false;
  bool findTerminal = false;  // `auto`
  // What the board's file said (never a DOOR_COM option): `auto` then asks
  // only the rest, and a code page said is the line's from the start.
  TerminalSaid said;
  bool operator==(const SerialOptions&) const = default;
};

class LineCodec {
 public:
  // Longest encoding of one door byte (a CP437 glyph in UTF-8 is 3 bytes).
  static constexpr std::size_t kMaxEncoded = 4;

  explicit LineCodec(SerialOptions options);
  ~LineCodec();
  LineCodec(const LineCodec&) = delete;
  LineCodec& operator=(const LineCodec&) = delete;

  bool Plain() const { return !options_.telnet && !options_.utf8; }

  // Switches the UTF-8 coding of the door's bytes on or off from here on
  // (an `auto` line, once its caller's terminal is known).
  void SetUtf8(bool on);
  // The telnet questions of an `auto` line: DO TERMINAL-TYPE, DO NAWS and
  // the request for the type (sent at once too, for a client that agreed
  // to tell it before the door started and so says nothing to the DO).
  // Empty on any other line. The bytes go to the caller as they are.
  std::string AskTerminal();
  // What the client has told so far.
  const TelnetTerminalAnswers& TerminalAnswers() const { return answers_; }

  // Writes the line bytes for door byte b to out; returns how many (1..kMaxEncoded).
  std::size_t Encode(uint8_t b, uint8_t* out) const;

  // Encodes door bytes in[0..n) into out, which has room for `room` line
  // bytes, as far as whole units fit (the same bytes as Encode of each):
  // returns how many door bytes were taken, *written how many line bytes.
  std::size_t EncodeRun(const uint8_t* in, std::size_t n, uint8_t* out, std::size_t room, std::size_t* written) const;

  // Line bytes from Encode (and telnet answers) form units that must reach
  // the caller whole: a doubled 255, a UTF-8 character, a negotiation
  // answer. Given that a unit starts at bytes[0], returns how many bytes
  // from bytes[cut] on still belong to the unit that cut falls into (0 when
  // cut is on a unit boundary). Bytes past n are taken as unknown.
  std::size_t UnitTail(const uint8_t* bytes, std::size_t n, std::size_t cut) const;

  // Decodes n line bytes into out, which has room for `room` bytes (n + 1
  // take every byte); returns how many door bytes were produced, never more
  // than room. Telnet replies the decoding gives rise to are appended to
  // replies (each reply whole, for the line's transmit side).
  std::size_t Decode(const uint8_t* in, std::size_t n, uint8_t* out, std::size_t room, std::string& replies);

 private:
  // UnitTail by walking every unit from bytes[0] on.
  std::size_t WalkedUnitTail(const uint8_t* bytes, std::size_t n, std::size_t cut) const;
  static void OnTelnetEvent(telnet_t*, ::telnet_event_t* ev, void* self);
  void AfterTelnet(const uint8_t* in, std::size_t n);  // CR rules, then utf8
  void Deliver(uint8_t b);                              // utf8 decoding, then Put
  void Put(uint8_t b);                                  // into out, as far as there is room

  SerialOptions options_;
  telnet_t* telnet_ = nullptr;
  CompressionGuard compressionGuard_;
  // Decoding in progress (valid during Decode only).
  uint8_t* out_ = nullptr;
  std::size_t room_ = 0;
  std::size_t produced_ = 0;
  std::string* replies_ = nullptr;
  // Telnet: the last data byte was a CR, so a LF or NUL right after it is dropped.
  bool afterCr_ = false;
  // UTF-8: the caller's sequence being collected.
  Utf8LineReader utf8_;
  TelnetTerminalAnswers answers_;
};

}  // namespace platform

}  // namespace qova::rt
