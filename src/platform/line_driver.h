// The caller's line: the functions of a FOSSIL serial driver over the
// transport DOOR_COM<port+1> names, and the line as the BBS hands it over
// (an inherited descriptor a drop file names).
//
// Ports are numbered from 0 (COM1); a port is the door's between FossilInit
// and FossilDeinit. None of the calls polls anything of the door.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/terminal_facts.h"

namespace qova::rt {

namespace platform {

// The FOSSIL status word bits the door reads.
inline constexpr uint16_t kStatusDataReady = 0x0100;
inline constexpr uint16_t kStatusTxEmpty = 0x4000;
inline constexpr uint16_t kStatusCarrier = 0x0080;
inline constexpr uint16_t kFossilSignature = 0x1954;

// What a descriptor the door inherited from the program that started it is.
enum class DescriptorKind { kNotOpen, kSocket, kTerminal, kOther };

class LineDriver {
 public:
  virtual ~LineDriver() = default;

  // ---- Serial driver (FOSSIL functions) -------------------------------------
  // Initialise: kFossilSignature on success, anything else when the port has
  // no usable mapping or cannot be opened (a headless host then says why on
  // standard error: the variable, its value, what was wrong).
  virtual uint16_t FossilInit(uint16_t port) = 0;
  // Deinitialise: releases the port; the line itself stays open for the BBS.
  virtual void FossilDeinit(uint16_t port) = 0;
  // Status word (kStatus* bits); 0 for a port that is not initialised.
  // Returns at once while the door does other things between reads; a door
  // that only reads the status (more than 32 reads in a row with nothing
  // else asked of the driver) is taken to be waiting on it, and each further
  // read waits up to 5 ms for the line to change, so the wait does not spin.
  virtual uint16_t FossilStatus(uint16_t port) = 0;
  // The same status word for a door that asks only for the carrier and
  // received data: kStatusTxEmpty is never set, so the driver need not ask
  // the kernel whether the caller has taken everything sent.
  virtual uint16_t FossilLineStatus(uint16_t port) = 0;
  // Queues one byte; waits for room in the transmit buffer while the
  // carrier is present, returns at once without it.
  virtual void FossilSend(uint16_t port, uint8_t byte) = 0;
  // Queues n bytes as n FossilSends would, in one call: waits for room while
  // the carrier is present; once it is gone the rest is dropped. Returns how
  // many bytes were taken (n unless the carrier went on the way). The bytes
  // stay the caller's: the driver copies what it queues.
  virtual std::size_t FossilSendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) = 0;
  // Returns the next received byte, waiting for one while the carrier is
  // present, as long as it takes. Without the carrier it returns 0 at once:
  // a 0 is then no byte at all, so a caller that must tell a received NUL
  // from a lost line asks FossilStatus (kStatusDataReady, kStatusCarrier)
  // before it receives.
  virtual uint8_t FossilReceive(uint16_t port) = 0;
  // Waits up to ms for what was sent to leave for the caller, as a Delay
  // between two status reads of a door waiting for kStatusTxEmpty; a host
  // that sees the bytes leave returns as soon as they have (or the carrier
  // went, or a stop was requested). Polls nothing of the door.
  virtual void FossilWaitSent(uint16_t port, unsigned ms) = 0;
  // Drops everything not yet sent.
  virtual void FossilPurgeOutput(uint16_t port) = 0;
  // Starts (on) or stops sending a line break.
  virtual void FossilBreak(uint16_t port, bool on) = 0;
  // Raises or lowers DTR; lowering it hangs the caller up, after what was
  // already queued has reached the caller (a few seconds at most for a
  // caller who does not read).
  virtual void FossilDtr(uint16_t port, bool raise) = 0;
  // On an initialised port whose mapping has the `auto` option, finds out
  // the caller's terminal before the door sends anything: on a telnet line
  // it asks for the terminal type and the window size; an ANSI caller's
  // terminal is then shown one UTF-8 character and asked where its cursor
  // went (what the probe drew is erased again). From then on the line
  // sends and reads UTF-8 when that is what was found, CP437 otherwise.
  // Waits about a second at the most, less when the answers come sooner,
  // and ends early when the carrier goes or a stop is requested. The
  // caller's answers are consumed: none reaches FossilReceive. Any other
  // port is asked nothing and changes nothing (Found::kNotAsked, at once).
  virtual CallerTerminal FossilFindTerminal(uint16_t port, CallerEmulation emulation) = 0;

  // ---- The caller's line as the BBS hands it over ---------------------------
  // What descriptor fd is (open or not; a socket; a terminal such as a
  // serial line or pseudo-terminal; anything else). Never blocks and changes
  // nothing, so a number from a drop file can be asked about before use.
  virtual DescriptorKind InheritedDescriptor(int fd) = 0;
  // From now on COM port+1 is reached over descriptor fd, as DOOR_COM<port+1>
  // set to "fd:N,OPTIONS" would say (options as a DOOR_COM value has them
  // after its descriptor, such as "telnet,auto"; "" for none: raw bytes), in
  // place of what the variable said. Takes effect at the next FossilInit.
  // said is what the board's file said of the caller's terminal: a code
  // page said is the line's, and `auto` asks only what was not said.
  virtual void MapPortToDescriptor(uint16_t port, int fd, const std::string& options, const TerminalSaid& said) = 0;
  // The same for standard input and output, as DOOR_COM<port+1> set to
  // "stdio,OPTIONS" would say.
  virtual void MapPortToStandardStreams(uint16_t port, const std::string& options, const TerminalSaid& said) = 0;
  // One line for the sysop saying how COM port+1 would be reached, without
  // opening it; *usable is false when FossilInit would refuse the port, and
  // the line then says why (no mapping, a malformed one, a descriptor that
  // is not open, a device that cannot be opened).
  virtual std::string DescribePort(uint16_t port, bool* usable) = 0;
};

// The installed host's caller's line (see host.h).
LineDriver& TheLine();

}  // namespace platform

}  // namespace qova::rt
