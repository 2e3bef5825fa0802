// One open port of the serial driver and the driver's own state, shared by
// the driver's files: its buffers (serial_line_buffers.cpp), its waits and
// status (serial_line_waits.cpp), taking and giving back the line
// (serial_line_open.cpp), and the driver's functions (serial_driver.cpp).
//
// Each open port is a SerialLine: one descriptor to read and one to write (the
// same one except for stdio), fixed transmit and receive buffers, and the
// codec of the line's options. Nothing here grows with what the caller
// sends: when the receive buffer is full the driver stops reading and the
// kernel holds the rest; telnet answers that find no room in the transmit
// buffer are dropped whole.
#pragma once

#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/serial_codec.h"
#include "platform/linux/serial_driver.h"
#include "platform/linux/serial_mapping.h"

namespace qova::rt {

namespace platform {

enum class FdKind { kSocket, kTty, kOther, kClosed };

// What the descriptor is (kClosed: not open).
FdKind KindOf(int fd);

// Milliseconds of the coarse monotonic clock: read without entering the
// kernel and cheap enough to ask on every status read.
inline uint64_t CoarseMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// How often the status is brought up to date from the line at most.
inline constexpr uint64_t kRefreshMs = 2;
// Status reads in a row, with nothing else asked of the driver, after which
// the door is taken to be waiting on the status and each read waits a little.
inline constexpr int kStatusStreakBeforeWait = 32;
inline constexpr int kStatusWaitMs = 5;
// Status reads right after a Send that skip the clock, at most, in a row.
inline constexpr int kClockSkipsWhileSending = 64;
// One wait of Send or Receive (about a tick); they loop while carrier.
inline constexpr int kLineWaitMs = 55;
// How long the wait of a typing caller on the line alone lasts
// before the door goes back to watching everything in one poll: the gap
// between keys of a typist, and at most how late a stop request that came
// just before the receive, or a sysop's seat that connects, is seen.
inline constexpr int kReceiveWaitMs = 500;
// How long deinitialising tries to hand the queued output on.
inline constexpr int kDeinitDrainMs = 1000;
// How long a hang-up waits for what the door already sent to reach the
// caller before the line drops anyway (a caller who does not read).
inline constexpr int kHangUpDrainMs = 3000;
// Bytes only the kernel still holds give no event when they leave: a wait
// for them looks again after a sleep that starts here and doubles on each
// look (up to a tick), so a caller who reads at once is seen to have
// everything within a fraction of a millisecond, and a slow one costs a
// look a tick. It starts short again once the door sends more.
inline constexpr std::chrono::microseconds kFirstSentLook{100};
inline constexpr std::chrono::microseconds kLongestSentLook{kLineWaitMs * 1000};

struct SerialLine {
  explicit SerialLine(const SerialMapping& m) : mapping(m), codec(m.options) {}

  SerialMapping mapping;
  LineCodec codec;
  int inFd = -1, outFd = -1;
  FdKind inKind = FdKind::kOther, outKind = FdKind::kOther;
  bool ownsFd = false;      // a device the driver opened itself
  bool open = false;        // initialised (between Init and Deinit)
  bool lost = false;        // the caller is gone (or hung up by the door)
  bool modemLines = false;  // a tty whose DCD can be read
  bool dcd = true;
  bool kernelPending = false;  // bytes handed to the kernel may not have left it
  // Descriptor flags and terminal settings to give back at Deinit.
  int inFlags = -1, outFlags = -1;
  bool haveTermios = false;
  termios savedTermios{};

  std::array<uint8_t, SerialDriver::kTransmitBuffer> tx{};
  std::size_t txHead = 0, txTail = 0;
  std::size_t unitTail = 0;  // bytes from txHead on that finish a unit partly sent
  std::array<uint8_t, SerialDriver::kReceiveBuffer> rx{};
  std::size_t rxHead = 0, rxTail = 0;

  uint64_t lastRefresh = 0;
  // A caller whose terminal takes no byte for the stall limit is gone.
  uint64_t stalledSince = 0;      // 0 = output moving, or none waiting
  int kernelQueued = 0;           // bytes the kernel held at its last look since the last send
  int statusStreak = 0;
  bool afterSend = false;  // the last call was Send
  int clockSkipped = 0;    // status reads after a Send that did not look at the clock
  // Looking for the end of the bytes the kernel holds: the next sleep
  // before a look, and when a status read last wanted the transmit buffer
  // empty and did not find it so (0: none since). A door that waits on it
  // reads the status after every wake, so only a recent one counts: its
  // waits then look soon.
  std::chrono::microseconds sentLook = kFirstSentLook;
  uint64_t awaitingSentSince = 0;
  bool AwaitingSent(uint64_t now) const {
    return awaitingSentSince != 0 && now - awaitingSentSince <= 2 * static_cast<uint64_t>(kLineWaitMs);
  }
  // The terminal probe asked for a cursor report and none came: one that
  // arrives late is taken off the line, never read as keys.
  bool lateReportExpected = false;
  // The wait on the line alone (ReceiveWait): whether the caller has sent
  // something since the last such wait that found nothing.
  bool typing = false;

  bool Carrier() const { return !lost && (!modemLines || dcd); }
  std::size_t TxQueued() const { return txTail - txHead; }
  std::size_t RxFree() const { return rx.size() - (rxTail - rxHead); }
  bool SameFd() const { return inFd == outFd; }
};

struct SerialDriver::Impl {
  std::vector<std::string> mappings;
  std::array<TerminalSaid, kSerialPorts> said;  // what the board's file said, per port
  std::array<std::unique_ptr<SerialLine>, kSerialPorts> lines;
  std::array<std::string, kSerialPorts> initFailures;
  std::function<bool()> stopCheck;
  uint64_t stallLimitMs = SerialDriver::kStallLimitMs;
  SerialCounters counters;

  SerialLine* OpenLine(uint16_t port) {
    if (port >= kSerialPorts) return nullptr;
    SerialLine* l = lines[port].get();
    return l && l->open ? l : nullptr;
  }
  bool StopAsked() const { return stopCheck && stopCheck(); }
  // Reads what has arrived, as far as the receive buffer has room.
  void ReadIn(SerialLine& l) { Receive(l); }
  // Waits up to ms for something that changes the line's state: input
  // (while there is room for it), room to write (while bytes are queued), a
  // hang-up. Then brings the line up to date.
  void WaitLine(SerialLine& l, int ms) { WaitLineFor(l, std::chrono::milliseconds(ms)); }

  // ---- Moving bytes (serial_line_buffers.cpp) ---------------------------------
  void MarkLost(SerialLine& l);
  // Hands as much of the transmit buffer to the kernel as it takes now.
  void Flush(SerialLine& l);
  // One read of what the caller sent into the receive buffer, never
  // waiting. Returns the read's result (errno as it left it).
  ssize_t Receive(SerialLine& l);
  // A late cursor report comes in one piece: looked for in each read.
  static void DropLateReport(SerialLine& l, std::size_t from);
  // Telnet answers go out whole or not at all, so the stream stays well formed.
  void QueueReplies(SerialLine& l, const std::string& replies);
  void Compact(SerialLine& l);
  // Makes room for n bytes in the transmit buffer; false when the carrier
  // went (or the door was told to stop) while waiting.
  bool MakeRoom(SerialLine& l, std::size_t n);

  // ---- Waits and the status (serial_line_waits.cpp) ----------------------------
  SerialDriver::ReceiveWaitResult ReceiveWait(int timeoutMs);
  // Whether the kernel still holds bytes for the caller.
  void CheckKernelQueue(SerialLine& l);
  // Output that has not moved for the stall limit: the caller's side takes
  // nothing any more (a dead peer, a terminal that stopped reading), and the
  // line counts as lost, so no wait of the door can last for ever.
  void CheckStall(SerialLine& l);
  void CheckModemLines(SerialLine& l);
  // Brings the line up to date: out, in, modem lines, and the kernel's
  // send queue when the door asks whether everything has gone.
  void Refresh(SerialLine& l, bool askKernel = false);
  void WaitLineFor(SerialLine& l, std::chrono::microseconds span);
  // The next sleep before looking whether the kernel still holds bytes
  // (and the one after it, twice as long).
  static std::chrono::microseconds NextSentLook(SerialLine& l);
  // Hands the queued output on for up to ms, while the caller is there and
  // the door has not been told to stop; throughKernel also waits until the
  // kernel has passed everything on (the caller took it). Room to write
  // wakes the wait while the buffer holds bytes; what only the kernel holds
  // is looked at again after the growing sleep.
  void Drain(SerialLine& l, int ms, bool throughKernel);
  // The status word; askKernel: the transmit-empty bit is wanted, so the
  // kernel is asked (on a refresh) whether the caller has taken everything.
  uint16_t StatusWord(uint16_t port, bool askKernel);

  // ---- Opening and closing (serial_line_open.cpp) --------------------------------
  static void MakeRaw(SerialLine& l);
  // Sockets are used with per-call non-blocking flags; other descriptors
  // are switched to non-blocking while the door has the line.
  static void SetNonBlocking(int fd, FdKind kind, int* saved);
  static void RestoreFlags(int fd, int* saved);
  // Takes the line's descriptors; false, with the reason in *why, when they
  // are not there.
  bool Attach(SerialLine& l, std::string* why);
  // The driver already hands the kernel whole buffers; on a TCP line the
  // kernel must not hold the second of two sends back until the caller
  // acknowledges the first (a title screen would wait ~40 ms for that).
  static void SendAtOnce(int fd);
  void Detach(SerialLine& l);
};

}  // namespace platform

}  // namespace qova::rt
