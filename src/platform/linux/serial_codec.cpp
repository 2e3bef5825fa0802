// The line options: telnet framing through libtelnet, and CP437 <-> UTF-8.
#include "platform/linux/serial_codec.h"

#include <libtelnet.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/utf8_line.h"

namespace qova::rt {

namespace platform {

namespace {

// Options the door goes along with. The BBS negotiated the session before
// the door was started; when the client asks again, ECHO and SGA (the door
// echoes and runs character at a time) and BINARY (the door's text is
// 8-bit) are agreed to, every other option is refused by libtelnet's
// negotiation tracker, which also keeps a repeated request from looping.
const telnet_telopt_t kTelnetOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
// An `auto` line also lets the client tell its terminal type and window size.
const telnet_telopt_t kTelnetOptionsFindingTerminal[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

LineCodec::LineCodec(SerialOptions options) : options_(options) {
  if (options_.telnet) {
    const telnet_telopt_t* table = options_.findTerminal ? kTelnetOptionsFindingTerminal : kTelnetOptions;
    telnet_ = telnet_init(table, &LineCodec::OnTelnetEvent, 0, this);
  }
}

void LineCodec::SetUtf8(bool on) { options_.utf8 = on; }

std::string LineCodec::AskTerminal() {
  std::string questions;
  if (!telnet_ || !options_.findTerminal) return questions;
  replies_ = &questions;
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  // A window the board's file gave is not asked for again.
  if (!options_.said.window) telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_ttype_send(telnet_);
  replies_ = nullptr;
  return questions;
}

LineCodec::~LineCodec() {
  if (telnet_) telnet_free(telnet_);
}

std::size_t LineCodec::Encode(uint8_t b, uint8_t* out) const {
  if (b >= 128 && options_.utf8) return EncodeUtf8Line(b, out);  // UTF-8 never holds 255: nothing to double
  out[0] = b;
  if (b == 255 && options_.telnet) {
    out[1] = 255;
    return 2;
  }
  return 1;
}

std::size_t LineCodec::EncodeRun(const uint8_t* in, std::size_t n, uint8_t* out, std::size_t room,
                                 std::size_t* written) const {
  if (options_.utf8) return EncodeLineUnits(Utf8LineUnits(), in, n, out, room, written);  // never a 255 to double
  if (!options_.telnet) {
    const std::size_t k = std::min(n, room);
    if (k > 0) std::memcpy(out, in, k);
    *written = k;
    return k;
  }
  // Telnet: the stretches between two 255s copied whole, each 255 doubled.
  std::size_t i = 0, o = 0;
  while (i < n && o < room) {
    const std::size_t span = std::min(n - i, room - o);
    const auto* iac = static_cast<const uint8_t*>(std::memchr(in + i, 0xFF, span));
    const std::size_t run = iac ? static_cast<std::size_t>(iac - (in + i)) : span;
    std::memcpy(out + o, in + i, run);
    i += run;
    o += run;
    if (!iac) continue;  // the input or the room is used up
    if (room - o < 2) break;
    out[o++] = 0xFF;
    out[o++] = 0xFF;
    ++i;
  }
  *written = o;
  return i;
}

std::size_t LineCodec::UnitTail(const uint8_t* bytes, std::size_t n, std::size_t cut) const {
  if (cut == 0 || cut >= n) return 0;
  // A telnet unit (a doubled 255, a negotiation answer) is at most three
  // bytes and starts with a 255: one that holds the cut starts in one of the
  // two bytes before it. Only then are the units walked from the start.
  if (options_.telnet && (bytes[cut - 1] == 255 || (cut >= 2 && bytes[cut - 2] == 255)))
    return WalkedUnitTail(bytes, n, cut);
  // Otherwise only a UTF-8 character can hold the cut, and then the byte at
  // the cut continues it: back to its lead, at most three bytes.
  if (!options_.utf8 || (bytes[cut] & 0xC0) != 0x80) return 0;
  std::size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && (bytes[lead] & 0xC0) == 0x80) --lead;
  const uint8_t b = bytes[lead];
  const std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  return lead + len > cut ? std::min(lead + len, n) - cut : 0;
}

std::size_t LineCodec::WalkedUnitTail(const uint8_t* bytes, std::size_t n, std::size_t cut) const {
  std::size_t p = 0;
  while (p < cut && p < n) {
    uint8_t b = bytes[p];
    std::size_t len = 1;
    if (options_.telnet && b == 255) {
      uint8_t c = p + 1 < n ? bytes[p + 1] : 0;
      len = (c >= 251 && c <= 254) ? 3 : 2;  // IAC WILL..DONT option, or IAC IAC
    } else if (options_.utf8 && b >= 0xC0) {
      len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    }
    if (p + len > cut) return std::min(p + len, n) - cut;
    p += len;
  }
  return 0;
}

std::size_t LineCodec::Decode(const uint8_t* in, std::size_t n, uint8_t* out, std::size_t room,
                              std::string& replies) {
  out_ = out;
  room_ = room;
  produced_ = 0;
  replies_ = &replies;
  if (telnet_) {
    std::string renamed = compressionGuard_.Pass(in, n);
    if (!renamed.empty())
      telnet_recv(telnet_, renamed.data(), renamed.size());
    else
      telnet_recv(telnet_, reinterpret_cast<const char*>(in), n);
  } else
    AfterTelnet(in, n);
  out_ = nullptr;
  room_ = 0;
  replies_ = nullptr;
  return produced_;
}

void LineCodec::OnTelnetEvent(telnet_t*, telnet_event_t* ev, void* self) {
  auto* codec = static_cast<LineCodec*>(self);
  switch (ev->type) {
    case TELNET_EV_DATA:
      codec->AfterTelnet(reinterpret_cast<const uint8_t*>(ev->data.buffer), ev->data.size);
      break;
    case TELNET_EV_SEND:
      // Only negotiation answers are sent from here (the door's own bytes
      // are framed by Encode), each as one whole event.
      if (codec->replies_) codec->replies_->append(ev->data.buffer, ev->data.size);
      break;
    case TELNET_EV_WONT:
      // The client will not tell: nothing to wait for.
      if (ev->neg.telopt == TELNET_TELOPT_TTYPE) codec->answers_.typeSettled = true;
      if (ev->neg.telopt == TELNET_TELOPT_NAWS) codec->answers_.sizeSettled = true;
      break;
    case TELNET_EV_SUBNEGOTIATION:
      // Only an `auto` line reads the client's terminal type and window
      // size (the compression guard gave the type a number of its own).
      if (codec->options_.findTerminal) {
        const std::string_view body(ev->sub.buffer, ev->sub.size);
        if (ev->sub.telopt == CompressionGuard::kTerminalTypeRenamed) NoteTerminalType(codec->answers_, body);
        if (ev->sub.telopt == TELNET_TELOPT_NAWS) NoteWindowSize(codec->answers_, body);
      }
      break;
    default:
      // Commands, other subnegotiations, warnings: consumed, nothing for the door.
      break;
  }
}

void LineCodec::AfterTelnet(const uint8_t* in, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t b = in[i];
    if (options_.telnet) {
      // A telnet client ends a line with CR NUL or CR LF; the door wants one CR.
      bool drop = afterCr_ && (b == '\n' || b == 0);
      afterCr_ = (b == '\r');
      if (drop) continue;
    }
    Deliver(b);
  }
}

void LineCodec::Deliver(uint8_t b) {
  if (!options_.utf8) {
    Put(b);
    return;
  }
  utf8_.Feed(b, [this](uint8_t c) { Put(c); });
}

void LineCodec::Put(uint8_t b) {
  if (produced_ < room_) out_[produced_++] = b;
}

}  // namespace platform

}  // namespace qova::rt
