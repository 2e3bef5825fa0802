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

#include "cli/manners.h"
#include "cli/number_option.h"
#include "door-sysop/seat_socket.h"
#include "door-sysop/seat_view.h"
#include "platform/linux/key_decoder.h"
#include "platform/linux/sysop_terminal.h"
#include "platform/local_screen.h"
#include "platform/seat_protocol.h"

using namespace qova::rt;

namespace seat = platform::seat;

namespace {

using doorsysop::SeatDir;
using doorsysop::SocketPath;

using Clock = std::chrono::steady_clock;
constexpr uint8_t kDetachKey = 0x1D;  // Ctrl-]
constexpr auto kEscWait = std::chrono::milliseconds(50);
// How long the seat's "watching only" line stays over the door's status row.
constexpr auto kNoteTime = std::chrono::seconds(4);

const char kUsage[] =
    "usage: door-sysop --list [DIR]\n"
    "       door-sysop [--watch] NODE [DIR]\n"
    "       door-sysop --help | --version\n"
    "DIR holds the doors' SEATn.SOCK (default: $DOOR_SEAT_DIR, else the current directory).\n"
    "NODE is a node number, 1-999. Attached: Ctrl-] detaches and leaves the door running.\n";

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

// The directory is refused, said on standard error, when another user
// could have put a socket there.
bool TrustedDir(const std::string& dir) {
  const std::string why = doorsysop::UntrustedDirReason(dir);
  if (why.empty()) return true;
  std::fprintf(stderr, "door-sysop: %s\n", why.c_str());
  return false;
}

// A connection to the door at path, -1 when none; a refused one said on standard error.
int Connect(const std::string& path) {
  doorsysop::SeatConnection c = doorsysop::ConnectToDoor(path);
  if (!c.refusal.empty()) std::fprintf(stderr, "door-sysop: %s\n", c.refusal.c_str());
  return c.fd;
}

int List(const std::string& dir) {
  if (!TrustedDir(dir)) return 1;
  int live = 0;
  for (int node : SeatNodes(dir)) {
    int fd = Connect(SocketPath(dir, node));
    if (fd < 0) continue;  // a socket nobody answers on (that door is gone), or not a door of ours
    seat::Reader reader(seat::From::kDoor);
    seat::Message m;
    seat::Facts facts;
    if (SendHello(fd, seat::kAsk) && Await(fd, reader, seat::kFacts, &m, 2000) && seat::ReadFacts(m.payload, &facts)) {
      if (live++ == 0) std::fputs(doorsysop::ListHeading().c_str(), stdout);
      std::fputs(doorsysop::ListLine(facts).c_str(), stdout);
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
  if (!TrustedDir(dir)) return 1;
  const std::string path = SocketPath(dir, node);
  doorsysop::SeatConnection door = doorsysop::ConnectToDoor(path);
  if (door.fd < 0) {
    if (door.refusal.empty()) door.refusal = "no door answers at " + path;
    std::fprintf(stderr, "door-sysop: %s\n", door.refusal.c_str());
    return 1;
  }
  const int fd = door.fd;
  if (!SendHello(fd, watch ? seat::kWatch : seat::kAttach)) {
    std::fprintf(stderr, "door-sysop: the door at %s hung up\n", path.c_str());
    return 1;
  }
  auto term = platform::SysopTerminal::Open();
  if (!term) {
    std::fprintf(stderr, "door-sysop: this terminal cannot show the door (is TERM set?)\n");
    return 1;
  }
  platform::KeyDecoder decoder;
  doorsysop::SeatView view;
  Ending ending = Ending::kDoorGone;
  Clock::time_point lastKeyByte{};
  // A seat that watches is told so on its status row when it sits down and
  // again whenever it types (its keys go nowhere).
  const std::string nodeName = "node " + std::to_string(node);
  const std::string watching = watch ? "Watching " + nodeName + " only, as asked (--watch). Ctrl-] detaches."
                                     : "Watching " + nodeName + " only: another seat has its keyboard. Ctrl-] detaches.";
  const std::string typedInVain = "Watching only: what you type does not reach " + nodeName + ". Ctrl-] detaches.";
  std::string note;
  Clock::time_point noteUntil{};
  auto tell = [&](const std::string& text) {
    note = text;
    noteUntil = Clock::now() + kNoteTime;
  };
  bool running = true;
  while (running) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {0, POLLIN, 0}};
    ::poll(fds, 2, decoder.Pending() ? 10 : 100);
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      uint8_t buf[16384];
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0 || !view.Feed(buf, static_cast<std::size_t>(n))) break;
      if (view.Ended()) {
        ending = Ending::kDoorEnded;
        running = false;
      }
      if (view.TakeRoleChanged() && !view.Keyboard()) tell(watching);
      term->Present(view.Screen(), false);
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
    if (view.Keyboard() && !keys.empty()) {
      std::vector<uint8_t> out;
      AppendKeys(out, keys);
      if (!SendAll(fd, out)) break;
    } else if (view.RoleKnown() && !keys.empty()) {
      tell(typedInVain);
    }
    // The row below the screen keeps the last word; over the status row it
    // goes after a while.
    if (!note.empty() && !term->HasRowBelowScreen() && Clock::now() >= noteUntil) note.clear();
    term->SetSeatRow(note);
    term->Present(view.Screen(), true);
  }
  ::close(fd);
  term->Close(view.Screen());
  term.reset();
  switch (ending) {
    case Ending::kDetached:
      std::printf("door-sysop: detached from node %d; the door goes on\n", node);
      return 0;
    case Ending::kDoorEnded:
      std::printf("door-sysop: the door on node %d ended, exit code %d\n", node, view.ExitCode());
      return 0;
    case Ending::kDoorGone:
      break;
  }
  std::printf("door-sysop: the door on node %d went away without a word\n", node);
  return 1;
}

// What the command line asks for: a list, an attachment, or the help or
// version text; a bad command line is a cli::OptionError.
struct Request {
  enum class Action { kList, kAttach, kHelp, kVersion } action = Action::kAttach;
  bool watch = false;
  int node = 0;
  std::string dir;
};

Request ParseRequest(std::vector<std::string> args) {
  Request r;
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) r.action = Request::Action::kHelp;
  if (!args.empty() && args[0] == "--version") r.action = Request::Action::kVersion;
  if (r.action == Request::Action::kHelp || r.action == Request::Action::kVersion) {
    if (args.size() > 1) throw cli::OptionError("unexpected argument " + args[1]);
    return r;
  }
  if (!args.empty() && args[0] == "--list") {
    r.action = Request::Action::kList;
  } else if (!args.empty() && args[0] == "--watch") {
    r.watch = true;
  }
  if (r.action == Request::Action::kList || r.watch) args.erase(args.begin());
  std::size_t place = 0;
  if (r.action == Request::Action::kAttach) {
    if (args.empty()) throw cli::OptionError(r.watch ? "--watch needs a node" : "a node (or --list) is needed");
    if (args[0].size() > 1 && args[0][0] == '-') throw cli::OptionError("unknown option " + args[0]);
    r.node = static_cast<int>(cli::NumberOption("NODE", args[0], "a node number", 1, 999));
    place = 1;
  }
  if (args.size() > place) {
    if (args[place].size() > 1 && args[place][0] == '-') throw cli::OptionError("unknown option " + args[place]);
    r.dir = args[place];
  }
  if (args.size() > place + 1) throw cli::OptionError("unexpected argument " + args[place + 1]);
  r.dir = SeatDir(r.dir);
  return r;
}

}  // namespace

int main(int argc, char** argv) {
  Request r;
  try {
    r = ParseRequest(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const cli::OptionError& e) {
    return cli::UsageError("door-sysop", e.what());
  }
  switch (r.action) {
    case Request::Action::kHelp: std::cout << kUsage; return 0;
    case Request::Action::kVersion: std::cout << cli::VersionText("door-sysop"); return 0;
    case Request::Action::kList: return List(r.dir);
    case Request::Action::kAttach: break;
  }
  return Attach(r.dir, r.node, r.watch);
}
