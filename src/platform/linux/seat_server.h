// The door's end of the sysop's seat: a Unix-domain socket where door-sysop
// connects to see the local screen and type on the local keyboard.
//
// Nothing here ever waits for a seat. Sockets are non-blocking; each seat's
// output is one whole screen at a time: while the last one has not gone
// out, newer screens are not queued, and the seat gets the newest whole
// screen once it reads again. A seat that sends what a seat never sends,
// or closes in the middle of a message, is dropped and said so on standard
// error (the BBS's log of a headless door); the door goes on.
#pragma once

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

namespace qova::rt {

namespace platform {

class SeatServer {
 public:
  SeatServer() = default;
  ~SeatServer();  // as Close(-1) when the door did not say how it ended
  SeatServer(const SeatServer&) = delete;
  SeatServer& operator=(const SeatServer&) = delete;

  // Makes the socket at path (mode 0600). A socket left there by a door that
  // is gone is replaced; anything else at the path (a file, a symlink, a
  // directory, a live door's socket) is left alone and nothing is offered.
  // False, with the reason on standard error, when no seat can be offered.
  bool Listen(const std::string& path);
  // The name on the seat's lines on standard error ("rumour: seat: ...").
  void SetProgramName(const std::string& name);
  bool Listening() const { return listen_fd_ >= 0; }

  // The descriptors a wait watches: the socket for new seats, each seat's
  // input, and a seat's output while part of a screen still waits to go.
  void AddPollFds(std::vector<pollfd>& fds) const;
  // After a wait (or at any time): takes new seats, reads what seats sent,
  // and moves pending output on. Never blocks.
  void Service();
  // The same after a wait on AddPollFds's descriptors: takes new seats only
  // when the socket has one waiting and reads only the seats that sent
  // something, so a wait that finds nothing costs no call here.
  void ServiceAfterWait(const std::vector<pollfd>& fds);
  // Keys the keyboard seat typed, in order (PC key codes).
  std::deque<uint8_t>& Keys() { return keys_; }
  // Gives seats the screen when it changed: at most every 50 ms, at once
  // with force.
  void Present(const LocalScreen& screen, bool force);
  void SetFacts(const seat::Facts& facts) { facts_ = facts; }
  // The door ends with exitCode: each seat is told (waiting at most a
  // moment for its socket to take the message), let go, and the socket
  // removed. Idempotent.
  void Close(int exitCode);
  int SeatCount() const { return static_cast<int>(seats_.size()); }

  // A seat says who it is within this time of connecting, or it is dropped.
  // Until it has, it holds none of the places of the seats that did: a
  // few connections that say nothing never keep the sysop out.
  static constexpr std::chrono::milliseconds kHelloWait{2000};

 private:
  struct Seat {
    int fd = -1;
    bool keyboard = false;
    bool watching = false;   // attached (watching or with the keyboard): gets screens
    bool asking = false;     // a list's question: facts, then closed
    uint64_t shownVersion = ~0ull;
    // The cells of the last screen queued for it (none yet: the first goes
    // whole, and after it the rows that changed since).
    std::unique_ptr<LocalScreen::CellArray> shownCells;
    std::vector<uint8_t> out;
    std::size_t outSent = 0;
    seat::Reader reader{seat::From::kSeat};
    bool drop = false;
    std::chrono::steady_clock::time_point connected;
    bool Introduced() const { return watching || asking; }
  };

  void Accept();
  // Drops the seats that have not said who they are in time; with
  // makeRoom, also the oldest such seat when all their places are taken.
  void DropSilentSeats(bool makeRoom);
  int Count(bool introduced) const;
  bool PeerAllowed(int fd) const;
  void Read(Seat& s);
  void Handle(Seat& s, const seat::Message& m);
  void Flush(Seat& s);
  void Drop(Seat& s, const std::string& why);
  void RemoveDropped();
  bool KeyboardTaken() const;

  std::string path_;
  uint64_t inode_ = 0;  // the socket this door made (only it is removed)
  int listen_fd_ = -1;
  std::vector<std::unique_ptr<Seat>> seats_;
  std::deque<uint8_t> keys_;
  seat::Facts facts_;
  std::chrono::steady_clock::time_point last_present_{};
};

}  // namespace platform

}  // namespace qova::rt
