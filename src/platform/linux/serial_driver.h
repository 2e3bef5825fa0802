// The host serial driver: the functions of a FOSSIL driver over the
// transport that DOOR_COM<port+1> names (fd:N, stdio, a device path, or a
// board's port the door connects back to, with
// the options telnet and utf8). Like a FOSSIL driver it keeps its own
// transmit and receive buffers: queuing a byte never costs a system call;
// the buffers move with non-blocking reads and writes whenever the door
// polls, reads the status, waits, or fills the transmit buffer.
//
// Carrier: on a device with modem lines it is DCD; otherwise (a socket, a
// pseudo-terminal, a pipe) it is present until the line shows the caller
// gone: end of file, a reset or broken pipe, a hang-up seen by poll, or the
// door's own DTR drop.
//
// "Transmit buffer empty" means the driver's buffer is empty and the kernel
// has passed everything on (a socket's send queue, a tty's output queue).
//
// Status never blocks while the door does anything else between status
// reads. A door that only reads the status again and again (waiting for the
// output to drain or for a key without giving up its time slice) is given a
// short wait inside Status, up to a few milliseconds, ended early by input,
// room to write or a hang-up: such a loop sleeps instead of spinning.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/linux/serial_codec.h"
#include "platform/linux/serial_mapping.h"

// The C library's own type, declared where it lives.
struct pollfd;

namespace qova::rt {

namespace platform {

inline constexpr uint16_t kSerialPorts = 8;  // COM1 .. COM8

// What an inherited descriptor is: not open unless the door was started
// with it (WasInherited), else fstat and isatty say what it is. Changes nothing.
DescriptorKind InheritedDescriptorKind(int fd);

// What the driver has done to the line, for benchmarks and tests.
struct SerialCounters {
  uint64_t writeCalls = 0;    // write/send system calls made
  uint64_t bytesWritten = 0;  // bytes the kernel took
  uint64_t readCalls = 0;     // read/recv system calls made
  uint64_t queueLooks = 0;    // looks at the kernel's send queue (what the caller has not taken)
};

class SerialDriver {
 public:
  // Transmit and receive buffer sizes of each port. A full transmit buffer
  // goes to the kernel in one write, so its size is the size of the writes
  // while the door sends a long text: 16 kB makes a quarter of the writes
  // 4 kB did (each a wake-up of the reader). What a caller gets does not
  // depend on it: bytes queued here reach the caller in order or, after a
  // purge, not at all. It bounds how far the door runs ahead of a caller
  // who reads slowly, beside the kernel's own buffer (on a socket far
  // larger than this).
  static constexpr std::size_t kTransmitBuffer = 16384;
  static constexpr std::size_t kReceiveBuffer = 4096;

  // Mappings come from the environment (DOOR_COM1..DOOR_COM8) unless given.
  SerialDriver();
  // mappings[n] is the mapping of port n (COM n+1); missing or empty: none.
  explicit SerialDriver(std::vector<std::string> mappings);
  ~SerialDriver();
  SerialDriver(const SerialDriver&) = delete;
  SerialDriver& operator=(const SerialDriver&) = delete;

  // Replaces port's mapping (a DOOR_COM value); used from the next Init on.
  void SetMapping(uint16_t port, std::string mapping);
  // The same, with what the board's file said of the caller's terminal.
  void SetMapping(uint16_t port, std::string mapping, const TerminalSaid& said);
  // How port would be reached, for the sysop, without opening it; *usable
  // false (and the reason in the text) when Init would refuse it.
  std::string Describe(uint16_t port, bool* usable) const;

  uint16_t Init(uint16_t port);          // 0x1954 on success
  // Why the last Init of the port failed, for the sysop: the variable, its
  // value and what was wrong ("" after a success).
  std::string InitFailure(uint16_t port) const;
  void Deinit(uint16_t port);
  uint16_t Status(uint16_t port);        // never blocks (see above)
  // Waits up to ms for what was sent to leave for the caller (Status would
  // then say kStatusTxEmpty); returns as soon as it has, or the carrier
  // went, or the door was told to stop.
  void WaitSent(uint16_t port, unsigned ms);
  // The same without kStatusTxEmpty: the kernel is never asked whether the
  // caller has taken everything (for reads of the carrier and input only).
  uint16_t LineStatus(uint16_t port);
  void Send(uint16_t port, uint8_t b);   // waits for room while carrier
  // Queues n bytes as n Sends would (the run goes to the kernel with the
  // rest of the buffer when it flushes); returns how many were taken, fewer
  // than n only when the carrier went on the way.
  std::size_t SendBlock(uint16_t port, const uint8_t* bytes, std::size_t n);
  uint8_t Receive(uint16_t port);        // waits for a byte while carrier
  void Purge(uint16_t port);
  void Break(uint16_t port, bool on);
  void Dtr(uint16_t port, bool raise);

  // Finds out the caller's terminal on a port mapped with the `auto`
  // option and sets the line's UTF-8 coding by it (LineDriver::FossilFindTerminal).
  CallerTerminal FindTerminal(uint16_t port, CallerEmulation emulation);

  // For the host's time-slice release: hands queued output on before the
  // wait and says how long the wait may sleep at most for the lines' sake
  // (-1: as long as it likes; a tick while output stands in the buffer or
  // DCD must be read; 0 when the flush found the caller gone) ...
  int BeforeWait();
  // ... adds the descriptors to wait on (input always, output while bytes
  // are queued) ...
  void AddPollFds(std::vector<pollfd>& fds) const;
  // ... and, after the wait, reads and writes only where the wait saw the
  // line ready, and asks the kernel's send queue only when the wait timed
  // out (a wake that was due). Never blocks.
  void AfterWait(const std::vector<pollfd>& fds, bool timedOut);
  // A wait on the caller's line alone, while the caller types: a poll of up
  // to half a second on the socket alone, then a receive that does not
  // wait, changing no option of the socket (it is the BBS's). Made only when there is one line, a socket with nothing
  // queued to send, and the caller sent something since the last such wait
  // timed out, and when timeoutMs (-1: none) is at least that long; else
  // kNotUsed, and the door waits in a poll. kTimedOut (the caller paused)
  // or kInterrupted (a signal) may come before timeoutMs.
  enum class ReceiveWaitResult { kNotUsed, kReceived, kTimedOut, kInterrupted };
  ReceiveWaitResult ReceiveWait(int timeoutMs);
  // Moves the buffers (non-blocking), for waits that watch no descriptor.
  void Pump();
  // True when the open port's transport is standard input and output.
  bool UsesStdio() const;

  // Asked while Send or Receive waits on the line: true (the door has been
  // told to stop) ends the wait as a lost carrier would. None by default.
  void SetStopCheck(std::function<bool()> check);
  // Output that has not moved for this long (the caller's side took no byte)
  // counts as a lost carrier, so a caller who stops reading cannot hold the
  // door for ever. One minute unless set (tests set less).
  static constexpr uint64_t kStallLimitMs = 60000;
  void SetStallLimitMs(uint64_t ms);
  const SerialCounters& Counters() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform

}  // namespace qova::rt
