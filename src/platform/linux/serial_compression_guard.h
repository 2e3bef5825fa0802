// libtelnet starts inflating everything that follows a subnegotiation of
// option 86 (compression), asked for or not: one such sequence from a
// caller would turn every later key into garbage, and a few hundred
// compressed bytes inflate to far more than any receive buffer holds. The
// door never offers compression, so the guard renames, before libtelnet
// sees it, the option byte of every subnegotiation to option 85, which
// libtelnet passes on as an ordinary subnegotiation and the door ignores.
//
// Every subnegotiation, not only those of option 86: libtelnet parses some
// options' subnegotiations (terminal type, environment, ZMP, MSSP), and
// when such a parse fails on an IAC followed by anything but IAC or SE
// inside it, libtelnet drops that byte and reads the next one as a command,
// where it otherwise reads that byte itself as the command. Once every
// subnegotiation has an option libtelnet does not parse, that IAC always
// starts a command, just as in data. Two the door reads itself keep a
// number of their own: the window size (NAWS, 31, which libtelnet does not
// parse) stays as it is, the terminal type (24) becomes kTerminalTypeRenamed;
// everything else becomes kHarmless.
//
// To find the option byte the guard reads the stream as libtelnet then
// does: IAC IAC is a data byte, IAC WILL/WONT/DO/DONT take the next byte
// as their option whatever it is, and so does IAC SB (even when it is 255).
// What follows the option reads as data: inside a subnegotiation IAC IAC
// is a data byte too, IAC SE ends it, and an IAC before anything else is a
// new command, just as in data (so is everything past libtelnet's limit on
// a subnegotiation's length). Negotiating WILL or DO 86 starts nothing:
// libtelnet refuses the option. The state carries over from one read to
// the next, so a request split across reads is found too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace qova::rt {

namespace platform {

class CompressionGuard {
 public:
  static constexpr uint8_t kHarmless = 85;
  // The terminal type's subnegotiations, under a number libtelnet does not parse.
  static constexpr uint8_t kTerminalTypeRenamed = 84;
  static constexpr uint8_t kTerminalType = 24;
  static constexpr uint8_t kWindowSize = 31;

  // The option a subnegotiation of option goes on to libtelnet with.
  static uint8_t Renamed(uint8_t option);

  // Reads the next n bytes of the caller's stream; returns them with every
  // subnegotiation's option renamed, or an empty string when nothing needed
  // renaming (the bytes can go to libtelnet as they are).
  std::string Pass(const uint8_t* in, std::size_t n);

 private:
  enum class Scan : uint8_t { kData, kIac, kOption, kSubnegotiationOption };
  Scan scan_ = Scan::kData;
};

}  // namespace platform

}  // namespace qova::rt
