// The caller's byte stream, three ways:
//  1. through the door's key input (KeyAvailable / ReadKey) with the door
//     started for a caller on COM1 of the fake host: remote control keys,
//     a 0 and its code, ESC sequences, all read until both key buffers are
//     empty and no byte is pending;
//  2. through the Linux serial driver's line decoding over a socket pair,
//     with the telnet and utf8 options the first byte picks: the bytes are
//     written to the far end, which then shuts its side, and the door's end
//     receives until the carrier is gone;
//  3. through the line codec directly, in reads whose size the first byte
//     picks, each decoded into a buffer of exactly the room the driver
//     gives it; and through the compression guard into libtelnet itself,
//     which must never start inflating what the guard passed on; a telnet
//     line with the auto option keeps only a bounded terminal type and a
//     window size within range of what the client tells.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <libtelnet.h>
#include <string>
#include <vector>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "platform/linux/serial_codec.h"
#include "platform/linux/serial_compression_guard.h"
#include "platform/linux/serial_driver.h"

using namespace qova::rt;

namespace {

using fuzzsupport::Fail;

void ThroughKeyInput(const std::string& bytes) {
  const fuzzsupport::InputDir dir("keys");
  fuzzsupport::ConfinedHost host(dir.Path());
  fuzzsupport::ResetDoor(host);
  door.doorStarted = true;
  door.localOnly = false;
  SetPort(0);
  host.ConnectCaller(0);
  host.CallerTypes(bytes);
  // The line drops once every byte has had time to arrive (a lone ESC waits
  // 90 ms for the byte after it): only a wait that does not end on its own
  // (ESC "[" at the very end) reaches the drop.
  host.DropCarrierAt(100 * bytes.size() + 1000);
  InstallDoorConsole();
  // Every byte is taken in one poll, and each key read takes one: a loop
  // longer than this is a key input that does not drain.
  const std::size_t bound = 4 * bytes.size() + 64;
  std::size_t polls = 0;
  try {
    for (;; ++polls) {
      if (polls > bound) Fail("key input did not drain the caller's bytes");
      if (KeyAvailable()) {
        ReadKey();
        continue;
      }
      if (!comm::KeysBuffered() && !CharWaiting()) break;
    }
  } catch (const DoorExit&) {
    // The carrier drop: a wait for a byte that never came (ESC "[" at the end).
  } catch (const RuntimeError&) {
  } catch (const platform::FakeHostTimeout&) {
    Fail("key input waited past the carrier drop");
  }
  if (comm::CallerKeysBuffered().size() > comm::kKeyBufferLimit + 3) Fail("remote key buffer overran");
  RestoreLocalConsole();
  platform::InstallHost(nullptr);
}

void ThroughSerialDriver(const std::string& bytes) {
  if (bytes.empty()) return;
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) Fail("socketpair");
  const uint8_t pick = static_cast<uint8_t>(bytes[0]);
  std::string mapping = "fd:" + std::to_string(sv[0]);
  const bool telnet = pick & 1, utf8 = pick & 2;
  if (telnet) mapping += ",telnet";
  if (utf8) mapping += ",utf8";
  // The line's bytes fit the socket's buffer whole (inputs are small).
  std::size_t off = 0;
  while (off < bytes.size()) {
    ssize_t w = ::send(sv[1], bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
    if (w <= 0) Fail("send to the door's line");
    off += static_cast<std::size_t>(w);
  }
  ::shutdown(sv[1], SHUT_WR);
  std::string received;
  {
    platform::SerialDriver driver({mapping});
    if (driver.Init(0) != platform::kFossilSignature) Fail("driver refused a socket mapping");
    int rounds = 0;
    for (;;) {
      if (++rounds > 100000) Fail("the line never showed the caller gone");
      uint16_t s = driver.Status(0);
      if (s & platform::kStatusDataReady) {
        received.push_back(static_cast<char>(driver.Receive(0)));
        continue;
      }
      if (!(s & platform::kStatusCarrier)) break;
      driver.Pump();
    }
    driver.Deinit(0);
  }
  ::close(sv[0]);
  ::close(sv[1]);
  // Plain bytes arrive as they were sent; decoding never makes more bytes
  // than came in plus the "?" of an unfinished UTF-8 sequence.
  if (!telnet && !utf8 && received != bytes) Fail("a plain line changed the caller's bytes");
  if (received.size() > bytes.size() + 1) Fail("the line's decoding made bytes up");
}

// Bits 2..7 of the first byte: the size of each read, 1..64 bytes.
std::size_t ReadSize(uint8_t pick) { return 1 + (pick >> 2); }

// Decodes bytes in reads of chunk bytes; returns how many door bytes came.
std::size_t DecodeInReads(platform::LineCodec& codec, const std::string& bytes, std::size_t chunk) {
  std::string replies;
  std::size_t total = 0;
  for (std::size_t at = 0; at < bytes.size(); at += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - at);
    // Its own heap block of n + 1 bytes: a write past it is a finding.
    std::vector<uint8_t> out(n + 1);
    replies.clear();
    const std::size_t produced =
        codec.Decode(reinterpret_cast<const uint8_t*>(bytes.data()) + at, n, out.data(), out.size(), replies);
    if (produced > out.size()) Fail("decoding claimed more bytes than its room");
    total += produced;
  }
  return total;
}

void ThroughCodec(const std::string& bytes) {
  if (bytes.empty()) return;
  const uint8_t pick = static_cast<uint8_t>(bytes[0]);
  const bool telnet = (pick & 1) != 0, utf8 = (pick & 2) != 0;
  platform::LineCodec codec(platform::SerialOptions{telnet, utf8});
  // As on the driver's line: never more than came in, plus one "?".
  if (DecodeInReads(codec, bytes, ReadSize(pick)) > bytes.size() + 1) Fail("the codec's decoding made bytes up");
  if (!telnet || utf8) return;
  // An `auto` line also reads what the client tells of its terminal: only
  // ever a short printable type and a size within range.
  platform::LineCodec finding(platform::SerialOptions{true, false, true});
  if (DecodeInReads(finding, bytes, ReadSize(pick)) > bytes.size()) Fail("an auto line's decoding made bytes up");
  const platform::TelnetTerminalAnswers& a = finding.TerminalAnswers();
  if (a.type.size() > platform::CallerTerminal::kMaxType) Fail("a terminal type longer than its bound");
  for (char c : a.type)
    if (c < 0x21 || c > 0x7E || (c >= 'a' && c <= 'z')) Fail("a terminal type with a byte it must not keep");
  if (a.columns > platform::CallerTerminal::kMaxSide || a.rows > platform::CallerTerminal::kMaxSide ||
      (a.columns == 0) != (a.rows == 0))
    Fail("a window size out of range");
}

struct TelnetWatch {
  bool compressing = false;
};

void ThroughCompressionGuard(const std::string& bytes) {
  if (bytes.empty()) return;
  static const telnet_telopt_t kNone[] = {{-1, 0, 0}};
  TelnetWatch watch;
  auto handler = [](telnet_t*, telnet_event_t* ev, void* self) {
    if (ev->type == TELNET_EV_COMPRESS) static_cast<TelnetWatch*>(self)->compressing = true;
  };
  telnet_t* telnet = telnet_init(kNone, handler, 0, &watch);
  platform::CompressionGuard guard;
  const std::size_t chunk = ReadSize(static_cast<uint8_t>(bytes[0]));
  for (std::size_t at = 0; at < bytes.size() && !watch.compressing; at += chunk) {
    const std::size_t n = std::min(chunk, bytes.size() - at);
    const auto* in = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    const std::string renamed = guard.Pass(in, n);
    if (renamed.empty())
      telnet_recv(telnet, reinterpret_cast<const char*>(in), n);
    else
      telnet_recv(telnet, renamed.data(), renamed.size());
  }
  telnet_free(telnet);
  if (watch.compressing) Fail("libtelnet started inflating what the compression guard passed on");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  ThroughKeyInput(bytes);
  ThroughSerialDriver(bytes);
  ThroughCodec(bytes);
  ThroughCompressionGuard(bytes);
  return 0;
}
