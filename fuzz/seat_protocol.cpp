// The sysop's seat protocol, read at both ends. The first byte picks the
// end (bit 0: 0 the door reads what a seat sends, 1 door-sysop reads what a
// door sends) and the size of the pieces the rest arrives in (bits 1..7,
// plus one).
//
// The door's end is the door's own seat server on a real socket in the
// process's directory: each input is one connection of this user that
// sends the stream piece by piece, the door serviced and its screen
// presented after each piece, what the door answers read back; then the
// connection closes. Checked: the door's answers are door messages, the
// keys it takes are whole (every 0 with its scan code) and no more than the
// bytes sent, and no seat outlives its connection.
//
// door-sysop's end is its view of the door (screen, role, end) and the line
// its list prints of a facts message. Checked: the cursor stays on the
// screen, and the list's line holds no control byte but its line end, and
// no C1 control in UTF-8.
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "door-sysop/seat_view.h"
#include "fuzz_support.h"
#include "platform/linux/seat_server.h"
#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

using namespace qova::rt;

namespace {

using fuzzsupport::Fail;
namespace seat = platform::seat;

platform::SeatServer& Server() {
  static platform::SeatServer* server = [] {
    auto* s = new platform::SeatServer;
    if (!s->Listen(fuzzsupport::ProcessRoot() + "/SEAT1.SOCK")) Fail("no seat socket");
    seat::Facts facts;
    facts.node = 1;
    facts.caller = "Fuzz Caller";
    facts.minutesLeft = 60;
    facts.activity = "fuzzing";
    s->SetFacts(facts);
    return s;
  }();
  return *server;
}

int Connect() {
  const std::string path = fuzzsupport::ProcessRoot() + "/SEAT1.SOCK";
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) Fail("cannot connect to the seat");
  return fd;
}

// What the door sent so far, through the seat's reader: it must always be
// door messages.
void TakeAnswers(int fd, seat::Reader& reader) {
  uint8_t buf[16384];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n <= 0) return;
    std::vector<seat::Message> messages;
    if (!reader.Feed(buf, static_cast<std::size_t>(n), messages)) Fail("the door sent what no door sends");
  }
}

void CheckKeys(std::deque<uint8_t>& keys, std::size_t sent) {
  if (keys.size() > sent) Fail("more keys than bytes sent");
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 >= keys.size()) Fail("an extended key without its scan code");
    ++i;
  }
  keys.clear();
}

void DoorReadsASeat(const uint8_t* data, std::size_t size, std::size_t piece) {
  platform::SeatServer& server = Server();
  static platform::LocalScreen screen;
  const int fd = Connect();
  seat::Reader answers(seat::From::kDoor);
  server.Service();
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    ssize_t sent = ::send(fd, data + at, n, MSG_NOSIGNAL | MSG_DONTWAIT);
    server.Service();
    screen.WriteChar(data[at], 0x07);
    server.Present(screen, true);
    TakeAnswers(fd, answers);
    if (sent < 0) break;  // dropped (or the door's buffer is full: it stops reading a seat it dropped)
  }
  ::close(fd);
  for (int i = 0; i < 64 && server.SeatCount() > 0; ++i) server.Service();
  if (server.SeatCount() != 0) Fail("a seat outlived its connection");
  CheckKeys(server.Keys(), size);
}

void CheckListLine(const std::string& line) {
  if (line.empty() || line.back() != '\n') Fail("a list line without its end");
  for (std::size_t i = 0; i + 1 < line.size(); ++i) {
    const auto b = static_cast<uint8_t>(line[i]);
    if (b < 0x20 || b == 0x7F) Fail("a control byte in a list line");
    if (b == 0xC2 && i + 1 < line.size() && static_cast<uint8_t>(line[i + 1]) >= 0x80 &&
        static_cast<uint8_t>(line[i + 1]) <= 0x9F)
      Fail("a C1 control in a list line");
  }
}

void SeatReadsADoor(const uint8_t* data, std::size_t size, std::size_t piece) {
  doorsysop::SeatView view;
  seat::Reader facts(seat::From::kDoor);
  for (std::size_t at = 0; at < size; at += piece) {
    const std::size_t n = std::min(piece, size - at);
    const bool good = view.Feed(data + at, n);
    std::vector<seat::Message> messages;
    facts.Feed(data + at, n, messages);
    for (const seat::Message& m : messages) {
      seat::Facts f;
      if (m.type == seat::kFacts && seat::ReadFacts(m.payload, &f)) CheckListLine(doorsysop::ListLine(f));
    }
    const platform::LocalScreen& s = view.Screen();
    if (s.CursorCol() < 1 || s.CursorCol() > platform::kScreenCols || s.CursorRow() < 1 ||
        s.CursorRow() > platform::kScreenRows)
      Fail("the cursor off the screen");
    if (!good || view.Ended()) break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > 65536) return 0;
  const std::size_t piece = (data[0] >> 1) + 1u;
  if (data[0] & 1)
    SeatReadsADoor(data + 1, size - 1, piece);
  else
    DoorReadsASeat(data + 1, size - 1, piece);
  return 0;
}
