// door-sysop: the sysop's seat at a headless door.
//
//   door-sysop --list [DIR]          the live nodes: node, caller, minutes left, activity
//   door-sysop [--watch] NODE [DIR]  the door's local screen on this terminal, live
//
// DIR is where the doors put their SEATn.SOCK (DOOR_SEAT_DIR when not given,
// else the current directory). Attached, the terminal shows the door's 80 x 25
// local screen with the status line, and the keys typed here are the door's
// local keyboard: F1-F10, the time keys, every hot key, typing. One seat at
// a time has the keyboard; a second one (or --watch) watches. Ctrl-]
// detaches and leaves the door running. When the door ends, the seat says
// how and exits.
#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/linux/key_decoder.h"
#include "platform/linux/sysop_terminal.h"
#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

using namespace qova::rt;

namespace seat = platform::seat;

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
constexpr auto kEscWait = std::chrono::milliseconds(50);

int Usage() {
  std::cerr << "usage: door-sysop --list [DIR]\n"
               "       door-sysop [--watch] NODE [DIR]\n"
               "DIR holds the doors' SEATn.SOCK (default: $DOOR_SEAT_DIR, else the current directory).\n"
               "Attached: Ctrl-] detaches and leaves the door running.\n";
  return 2;
}

std::string SeatDir(const std::string& given) {
  if (!given.empty()) return given;
  const char* env = std::getenv("DOOR_SEAT_DIR");
  return env && *env ? env : ".";
}

std::string SocketPath(const std::string& dir, int node) { return dir + "/SEAT" + std::to_string(node) + ".SOCK"; }

// A connection to a door's seat socket; -1 when no door answers there.
int Connect(const std::string& path) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return -1;
  std::memcpy(addr.sun_path, path.data(), path.size());
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

bool SendAll(int fd, const std::vector<uint8_t>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool SendHello(int fd, uint8_t type) {
  std::vector<uint8_t> msg;
  seat::Append(msg, type, nullptr, 0);
  return SendAll(fd, msg);
}

// Reads messages until one of type arrives or the time is up.
bool Await(int fd, seat::Reader& reader, uint8_t type, seat::Message* found, int ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  std::vector<seat::Message> messages;
  for (;;) {
    for (auto& m : messages) {
      if (m.type == type) {
        *found = std::move(m);
        return true;
      }
    }
    messages.clear();
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) return false;
    uint8_t buf[8192];
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0 || !reader.Feed(buf, static_cast<std::size_t>(n), messages)) return false;
  }
}

// The node numbers of the SEATn.SOCK in dir, in order.
std::vector<int> SeatNodes(const std::string& dir) {
  std::vector<int> nodes;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return nodes;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() < 10 || name.compare(0, 4, "SEAT") != 0 || name.compare(name.size() - 5, 5, ".SOCK") != 0) continue;
    std::string digits = name.substr(4, name.size() - 9);
    if (digits.empty() || digits.size() > 3 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
    nodes.push_back(std::atoi(digits.c_str()));
  }
  ::closedir(d);
  std::sort(nodes.begin(), nodes.end());
  return nodes;
}

int List(const std::string& dir) {
  int live = 0;
  for (int node : SeatNodes(dir)) {
    int fd = Connect(SocketPath(dir, node));
    if (fd < 0) continue;  // a socket nobody answers on: that door is gone
    seat::Reader reader(seat::From::kDoor);
    seat::Message m;
    seat::Facts facts;
    if (SendHello(fd, seat::kAsk) && Await(fd, reader, seat::kFacts, &m, 2000) && seat::ReadFacts(m.payload, &facts)) {
      if (live++ == 0) std::printf("%-5s %-30s %5s  %s\n", "Node", "Caller", "Left", "Doing");
      std::printf("%-5d %-30s %5d  %s\n", facts.node, facts.caller.c_str(), facts.minutesLeft,
                  facts.activity.c_str());
    }
    ::close(fd);
  }
  if (live == 0) std::printf("no live nodes in %s\n", dir.c_str());
  return 0;
}

// The keys typed here, as the door's keyboard messages: whole keys, at most
// kMaxKeys bytes a message.
void AppendKeys(std::vector<uint8_t>& out, const std::vector<uint8_t>& keys) {
  std::size_t at = 0;
  while (at < keys.size()) {
    std::size_t n = std::min(keys.size() - at, seat::kMaxKeys);
    if (at + n < keys.size() && keys[at + n - 1] == 0 && n > 1) --n;  // never split a 0 from its scan code
    seat::Append(out, seat::kKeys, keys.data() + at, n);
    at += n;
  }
}

enum class Ending { kDetached, kDoorEnded, kDoorGone };

int Attach(const std::string& dir, int node, bool watch) {
  const std::string path = SocketPath(dir, node);
  int fd = Connect(path);
  if (fd < 0) {
    std::fprintf(stderr, "door-sysop: no door answers at %s\n", path.c_str());
    return 1;
  }
  if (!SendHello(fd, watch ? seat::kWatch : seat::kAttach)) {
    std::fprintf(stderr, "door-sysop: the door at %s hung up\n", path.c_str());
    return 1;
  }
  auto term = platform::SysopTerminal::Open();
  if (!term) {
    std::fprintf(stderr, "door-sysop: this terminal cannot show the door (is TERM set?)\n");
    return 1;
  }
  platform::LocalScreen screen;
  platform::KeyDecoder decoder;
  seat::Reader reader(seat::From::kDoor);
  bool keyboard = false;
  int exitCode = 0;
  Ending ending = Ending::kDoorGone;
  Clock::time_point lastKeyByte{};
  bool running = true;
  while (running) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
    ::poll(fds, 2, decoder.Pending() ? 10 : 100);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t buf[16384];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      std::vector<seat::Message> messages;
      if (n <= 0 || !reader.Feed(buf, static_cast<std::size_t>(n), messages)) break;
      for (const auto& m : messages) {
        if (m.type == seat::kRole && m.payload.size() == 1) keyboard = m.payload[0] == 1;
        if (m.type == seat::kScreen) seat::ReadScreen(m.payload, screen);
        if (m.type == seat::kEnded && seat::ReadEnded(m.payload, &exitCode)) {
          ending = Ending::kDoorEnded;
          running = false;
        }
      }
      term->Present(screen, false);
    }
    std::vector<uint8_t> keys;
    if (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t buf[256];
      ssize_t n = ::read(0, buf, sizeof buf);
      if (n <= 0) {
        ending = Ending::kDetached;  // the terminal went away: the door goes on
        break;
      }
      std::size_t use = static_cast<std::size_t>(n);
      const uint8_t* detach = static_cast<const uint8_t*>(std::memchr(buf, kDetachKey, use));
      if (detach) use = static_cast<std::size_t>(detach - buf);
      decoder.Feed(buf, use, keys);
      lastKeyByte = Clock::now();
      if (detach) {
        decoder.Flush(keys);
        ending = Ending::kDetached;
        running = false;
      }
    }
    if (decoder.Pending() && Clock::now() - lastKeyByte >= kEscWait) decoder.Flush(keys);
    if (keyboard && !keys.empty()) {
      std::vector<uint8_t> out;
      AppendKeys(out, keys);
      if (!SendAll(fd, out)) break;
    }
    term->Present(screen, true);
  }
  ::close(fd);
  term->Close(screen);
  term.reset();
  switch (ending) {
    case Ending::kDetached:
      std::printf("door-sysop: detached from node %d; the door goes on\n", node);
      return 0;
    case Ending::kDoorEnded:
      std::printf("door-sysop: the door on node %d ended, exit code %d\n", node, exitCode);
      return 0;
    case Ending::kDoorGone:
      break;
  }
  std::printf("door-sysop: the door on node %d went away without a word\n", node);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return Usage();
  if (args[0] == "--list") {
    if (args.size() > 2) return Usage();
    return List(SeatDir(args.size() == 2 ? args[1] : ""));
  }
  bool watch = false;
  if (args[0] == "--watch") {
    watch = true;
    args.erase(args.begin());
  }
  if (args.empty() || args.size() > 2) return Usage();
  const std::string& nodeText = args[0];
  if (nodeText.empty() || nodeText.size() > 3 || !std::all_of(nodeText.begin(), nodeText.end(), ::isdigit))
    return Usage();
  return Attach(SeatDir(args.size() == 2 ? args[1] : ""), std::atoi(nodeText.c_str()), watch);
}
