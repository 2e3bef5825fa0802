// The host serial driver: the functions of a FOSSIL driver over the
// transport that DOOR_COM<port+1> names (fd:N, stdio, or a device path, with
// the options telnet and utf8). Like a FOSSIL driver it keeps its own
// transmit and receive buffers: queuing a byte never costs a system call;
// the buffers move with non-blocking reads and writes whenever the door
// polls, reads the status, waits, or fills the transmit buffer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pollfd;

namespace platform {

class SerialDriver {
 public:
  // Mappings come from the environment (DOOR_COM1..DOOR_COM8) unless given.
  SerialDriver();
  ~SerialDriver();
  SerialDriver(const SerialDriver&) = delete;
  SerialDriver& operator=(const SerialDriver&) = delete;

  uint16_t Init(uint16_t port);          // 0x1954 on success
  void Deinit(uint16_t port);
  uint16_t Status(uint16_t port);        // never blocks
  void Send(uint16_t port, uint8_t b);   // waits for room while carrier
  uint8_t Receive(uint16_t port);        // waits for a byte while carrier
  void Purge(uint16_t port);
  void Break(uint16_t port, bool on);
  void Dtr(uint16_t port, bool raise);

  // For the host's time-slice release: adds the descriptors to wait on
  // (input always, output while bytes are queued) ...
  void AddPollFds(std::vector<pollfd>& fds) const;
  // ... and moves the buffers after the wait (non-blocking).
  void Pump();
  // True when the open port's transport is standard input and output.
  bool UsesStdio() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
