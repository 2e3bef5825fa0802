// The test host: a virtual clock that moves only when the door waits or
// delays, scripted local keys and caller bytes (each at a tick), a fake
// serial driver that records what was sent and can drop the carrier at a
// given tick, screen memory tests read cell by cell, and real files below a
// temporary directory. A test of four minutes of inactivity takes
// milliseconds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/host.h"

namespace qova::rt {

namespace platform {

// Thrown when the virtual clock passes the test's time limit: a door that
// waits for ever in a test fails it instead of hanging it.
struct FakeHostTimeout {
  uint32_t ticks;
};

// The test controls span the services, so one object serves all of them
// but the files: the POSIX file system both hosts use, below the test root,
// with every read counted and write faults injected (FailWritesAfter). A
// test that watches or refuses file calls returns its own files from
// Files(), a ForwardingFiles in front of these.
class FakeHost : public Host,
                 public LineDriver,
                 public LocalConsole,
                 public HostClock,
                 public HostProcess,
                 public SysopSeat {
 public:
  // Files live below root (created if missing); the current directory starts there.
  explicit FakeHost(std::string root);
  ~FakeHost() override;

  // ---- Test controls ------------------------------------------------------
  const std::string& Root() const { return root_; }
  // The virtual clock: starts at 12:00:00.00 on Wednesday 1996-03-06.
  void SetClock(uint8_t hour, uint8_t minute, uint8_t second = 0, uint8_t hundredths = 0);
  void SetDate(uint16_t year, uint8_t month, uint8_t day, uint8_t weekday);
  void AdvanceMs(uint64_t ms);             // moves the clock (midnight wraps to the next day)
  // Another process changes the door's files now, as it would while the
  // door waits: the door looks at its directories afresh (its look window
  // ends), the clock unmoved.
  void OtherProcessActs();
  uint64_t ElapsedMs() const { return elapsed_ms_; }  // virtual time passed since construction
  void SetTimeLimitMs(uint64_t ms) { limit_ms_ = ms; } // default: 3 virtual hours
  // Whether the clock passed the limit (and FakeHostTimeout was thrown).
  bool TimedOut() const { return timed_out_; }
  void NoteTimedOut() { timed_out_ = true; }

  // Local keys: PC codes (an extended key as 0 and its scan code), arriving
  // when the virtual clock reaches atMs (measured from construction).
  void LocalKeysAt(uint64_t atMs, const std::vector<uint8_t>& codes);
  void TypeLocal(const std::string& text);               // arrive now
  void LocalExtendedKey(uint8_t scan) { LocalKeysAt(elapsed_ms_, {0, scan}); }

  // The caller's line on one port (the mapping of DOOR_COM<port+1>).
  void ConnectCaller(uint16_t port);                     // Init then succeeds on this port
  void CallerBytesAt(uint64_t atMs, const std::string& bytes);
  void CallerTypes(const std::string& bytes) { CallerBytesAt(elapsed_ms_, bytes); }
  void DropCarrierAt(uint64_t atMs);
  void DropCarrier() { DropCarrierAt(elapsed_ms_); }
  bool Carrier() const;
  // Every byte the caller received (UTF-8 where the caller's terminal
  // question found a UTF-8 terminal: SetCallerTerminal).
  const std::string& Sent() const { return sent_; }
  void ClearSent() {
    sent_.clear();
    sent_marks_.clear();
  }
  // The moments the door waited (the clock moved) after sending: the
  // virtual time and how many bytes of Sent() the caller had by then. One
  // mark per wait that followed new bytes, in time order.
  struct SentMark {
    uint64_t ms = 0;
    std::size_t bytes = 0;
  };
  const std::vector<SentMark>& SentMarks() const { return sent_marks_; }
  // How many bytes of Sent() the caller had received by virtual time ms.
  std::size_t SentBy(uint64_t ms) const;
  // Transmit buffer model: capacity in bytes and how many drain per virtual tick.
  void SetTransmitBuffer(std::size_t capacity, std::size_t drainPerTick);
  std::size_t TransmitQueued() const { return tx_queued_; }
  int InitCount() const { return init_count_; }
  int DeinitCount() const { return deinit_count_; }
  int DtrLowered() const { return dtr_lowered_; }
  int Purges() const { return purges_; }
  int BreaksStarted() const { return breaks_; }
  int FossilCalls() const { return fossil_calls_; }  // every serial-driver call
  int FossilSendCalls() const { return send_calls_; }  // FossilSend and FossilSendBlock calls
  int FileReadCalls() const;  // ReadFile calls, every handle
  int LocalKeyChecks() const { return key_checks_; }  // LocalKeyPressed calls (one in each key poll)
  // Inherited descriptors: what InheritedDescriptor says of fd (default: not open).
  void SetDescriptor(int fd, DescriptorKind kind);
  // What MapPortToDescriptor was last told for a port (fd -1: nothing).
  struct PortMapping {
    int fd = -1;
    std::string options;  // "telnet,auto"; "" none
    TerminalSaid said;
  };
  PortMapping MappedPort(uint16_t port) const;
  // Text written to the standard streams with WriteStream.
  const std::string& StreamText(Stream stream) const { return stream == Stream::kOutput ? stdout_ : stderr_; }
  // What FossilFindTerminal answers on the caller's port (Found::kNotAsked,
  // a line without `auto`, unless set), and the emulation it was asked with.
  void SetCallerTerminal(const CallerTerminal& found) { caller_terminal_ = found; }
  CallerEmulation AskedEmulation() const { return asked_emulation_; }
  int TerminalQuestions() const { return terminal_questions_; }
  // How many bytes the caller had received when the question was asked.
  std::size_t SentBeforeTerminalQuestion() const { return sent_before_terminal_question_; }

  // Process.
  void SetEnv(const std::string& name, const std::string& value);
  void UnsetEnv(const std::string& name);
  void SetProgramPath(const std::string& path) { program_path_ = path; }
  // Children: recorded, and run by the callback (if any) instead of a process.
  std::function<bool(const ChildCommand&)> onChild;
  const std::vector<ChildCommand>& Children() const { return children_; }
  void RequestStopAt(uint64_t atMs);                     // as SIGTERM would
  // The program's end (EndProgram): told the exit code, after which the
  // thread that ended it never runs again (it sleeps for good), as a
  // process that ended. Unset: the test program itself ends with the code.
  std::function<void(int exitCode)> onEndProgram;
  int Beeps() const { return beeps_; }
  int SpeakerOffs() const { return speaker_offs_; }
  // Bytes EchoLocal received (what a headless host puts on standard error).
  const std::string& Echoed() const { return echoed_; }
  // Fault injection: the n-th next WriteFile (1 = the next) and all after it
  // fail with error (until cleared with n = 0).
  void FailWritesAfter(int n, int error = dos_error::kDiskWriteError);

  // The sysop's seat: where the door offered it (empty: never), the facts
  // it gave last, the exit code it closed with (-2: not closed).
  const std::string& SeatPath() const { return seat_path_; }
  const seat::Facts& SeatFacts() const { return seat_facts_; }
  int SeatClosedWith() const { return seat_closed_with_; }

  // Screen memory as text: one row, trailing spaces kept (80 characters).
  std::string RowText(int row) const;

  // ---- Host ---------------------------------------------------------------
  FileSystem& Files() override;
  LineDriver& Line() override { return *this; }
  LocalConsole& Console() override { return *this; }
  HostClock& Clock() override { return *this; }
  HostProcess& Process() override { return *this; }
  SysopSeat& Seat() override { return *this; }

  LocalScreen& Screen() override { return screen_; }
  void Present(bool) override {}
  void EchoLocal(const uint8_t* bytes, std::size_t n) override;
  bool HasSysopTerminal() const override { return false; }
  bool LocalKeyPressed() override;
  uint8_t LocalReadKey() override;
  void SetBreakCheck(bool) override {}
  uint32_t Ticks() override;
  DosDate Date() override;
  DosTime Time() override;
  // The fake date and clock read as UTC.
  int64_t UtcSeconds() override;
  void Delay(unsigned ms) override;
  void ReleaseTimeSlice(uint32_t ticks) override;
  using HostClock::ReleaseTimeSlice;
  bool StopRequested() override;
  uint16_t FossilInit(uint16_t port) override;
  void FossilDeinit(uint16_t port) override;
  uint16_t FossilStatus(uint16_t port) override;
  uint16_t FossilLineStatus(uint16_t port) override;
  void FossilSend(uint16_t port, uint8_t byte) override;
  std::size_t FossilSendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) override;
  uint8_t FossilReceive(uint16_t port) override;
  // The whole ms on the virtual clock, as Delay: the line drains by the clock.
  void FossilWaitSent(uint16_t, unsigned ms) override { Delay(ms); }
  void FossilPurgeOutput(uint16_t port) override;
  void FossilBreak(uint16_t port, bool on) override;
  void FossilDtr(uint16_t port, bool raise) override;
  DescriptorKind InheritedDescriptor(int fd) override;
  void MapPortToDescriptor(uint16_t port, int fd, const std::string& options, const TerminalSaid& said) override;
  // Recorded as descriptor kStandardStreams.
  void MapPortToStandardStreams(uint16_t port, const std::string& options, const TerminalSaid& said) override;
  static constexpr int kStandardStreams = -1;
  // "COM n: the test's caller" on the connected port, else unusable.
  std::string DescribePort(uint16_t port, bool* usable) override;
  void WriteStream(Stream stream, const std::string& text) override;
  CallerTerminal FossilFindTerminal(uint16_t port, CallerEmulation emulation) override;
  std::string ProgramPath() override { return program_path_; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  bool RunChild(const ChildCommand& command) override;
  bool OfferSeat(const std::string& hostPath) override {
    seat_path_ = hostPath;
    return true;
  }
  void SetSeatFacts(const seat::Facts& facts) override { seat_facts_ = facts; }
  void CloseSeat(int exitCode) override { seat_closed_with_ = exitCode; }
  [[noreturn]] void EndProgram(int exitCode) override;
  void SpeakerOff() override { ++speaker_offs_; }
  void Beep() override { ++beeps_; }
  void SeedRandom(uint32_t seed) override { rng_ = seed ? seed : 1; }
  uint32_t Random(uint32_t below) override;

  struct Impl;

 private:
  // One byte onto the line as FossilSend queues it; false when it was
  // dropped (no caller on the port, or no carrier).
  bool QueueByte(uint16_t port, uint8_t byte);
  // Records bytes the caller receives: as they are, or as UTF-8 on a line
  // whose caller's terminal was found to be UTF-8.
  void AppendSent(const uint8_t* bytes, std::size_t n);

  std::string root_;
  LocalScreen screen_;
  uint64_t elapsed_ms_ = 0;
  uint64_t limit_ms_ = 3ull * 3600 * 1000;
  bool timed_out_ = false;
  std::string sent_;
  std::vector<SentMark> sent_marks_;
  std::string echoed_;
  std::string stdout_, stderr_;
  std::size_t tx_queued_ = 0;
  int init_count_ = 0, deinit_count_ = 0, dtr_lowered_ = 0, purges_ = 0, breaks_ = 0, fossil_calls_ = 0;
  int send_calls_ = 0;
  int key_checks_ = 0;
  CallerTerminal caller_terminal_;
  CallerEmulation asked_emulation_ = CallerEmulation::kPlain;
  int terminal_questions_ = 0;
  std::size_t sent_before_terminal_question_ = 0;
  int beeps_ = 0, speaker_offs_ = 0;
  uint32_t rng_ = 1;
  std::string program_path_;
  std::vector<ChildCommand> children_;
  std::string seat_path_;
  seat::Facts seat_facts_;
  int seat_closed_with_ = -2;
  Impl* impl_;  // the rest of the fake's state (clock, scripts, files)
};

}  // namespace platform

}  // namespace qova::rt
