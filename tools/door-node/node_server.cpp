#include "door-node/node_server.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>

#include "cli/number_option.h"
#include "door-node/caller_name.h"
#include "door-node/door_program.h"
#include "door-node/listener.h"
#include "door-node/login_time.h"
#include "door-node/node_files.h"
#include "door-node/passwords.h"
#include "door-node/telnet_bytes.h"
#include "ra-files/tree_guard.h"

namespace doornode {

NodeServer::NodeServer(const Options& options, const bbstree::Tree& tree, std::vector<Listener> listeners,
                       void* sshBind)
    : options_(options),
      tree_(tree),
      listeners_(std::move(listeners)),
      bridgeSetup_{&options_, tree.root, sshBind},
      limits_(options.perAddress, options.connectsPerMinute, options.logins),
      users_(UserFile::PathIn(tree.root)),
      log_(ActivityLog(options, tree)) {
  std::string problem;
  users_.Load(&problem);
  if (!problem.empty()) std::cerr << "door-node: " << problem << std::endl;
  // main holds the signals door-node acts on; the wait lets them all in.
  ::sigprocmask(SIG_SETMASK, nullptr, &waitMask_);
  for (int sig : {SIGINT, SIGTERM, SIGCHLD, SIGHUP}) ::sigdelset(&waitMask_, sig);
}

void NodeServer::Print(int node, const std::string& text) const {
  std::cout << "node " << node << ": " << text << std::endl;
}

int NodeServer::FreeNode() const {
  for (int n = 1; n <= options_.nodes; ++n) {
    bool busy = std::any_of(logins_.begin(), logins_.end(), [n](const Login& l) { return l.node == n; }) ||
                std::any_of(handshakes_.begin(), handshakes_.end(), [n](const Handshake& h) { return h.node == n; }) ||
                std::any_of(calls_.begin(), calls_.end(), [n](const auto& c) { return c.second.node == n; });
    if (!busy) return n;
  }
  return 0;
}

std::set<std::string> NodeServer::NamesInUse() const {
  std::set<std::string> names;
  for (const auto& [pid, call] : calls_) names.insert(call.name);
  for (const Login& l : logins_) {
    if (l.over) continue;
    names.insert(l.defaultName);
    // A caller at the door menu holds the name the door is to have.
    if (l.step == Login::Step::kDoor) names.insert(l.callName);
  }
  return names;
}

int NodeServer::NodeWithName(const std::string& name, const Login* skip) const {
  for (const auto& [pid, call] : calls_)
    if (call.name == name) return call.node;
  for (const Login& l : logins_)
    if (&l != skip && !l.over && (l.defaultName == name || (l.step == Login::Step::kDoor && l.callName == name)))
      return l.node;
  return 0;
}

void NodeServer::Refuse(int sock, Protocol protocol, const std::string& text) {
  // An SSH client shows what it is told only once it speaks SSH: a refusal
  // of its own does the key exchange and tells it as the login banner
  // (a few at a time; beyond them the text goes before SSH's greeting).
  if (protocol == Protocol::kSsh && refusals_.size() < kMostSshRefusals) {
    const Bridge b = StartBridge(sock, protocol, bridgeSetup_, text);
    if (b.pid > 0) {
      ::close(b.doorEnd);
      ::close(b.control);
      ::close(sock);
      refusals_.push_back(b.pid);
      return;
    }
  }
  TurnAway(sock, protocol, text);
}

int NodeServer::CallsFrom(const std::string& address) const {
  int n = 0;
  for (const Login& l : logins_) n += !l.over && l.peer == address;
  for (const Handshake& h : handshakes_) n += !h.over && h.peer == address;
  for (const auto& [pid, call] : calls_) n += call.address == address;
  return n;
}

int NodeServer::LoginsNow() const {
  int n = 0;
  for (const Login& l : logins_) n += !l.over;
  for (const Handshake& h : handshakes_) n += !h.over;
  return n;
}

void NodeServer::AcceptCallers(const Listener& listener) {
  std::string peer;
  const Protocol protocol = listener.endpoint.protocol;
  for (int sock; (sock = AcceptCaller(listener.fd, &peer)) >= 0;) {
    // A caller door-node logs in itself counts as logging in; one named by
    // --name goes straight to the door.
    const bool logsIn = protocol != Protocol::kTelnet || options_.name.empty();
    const std::string refusal =
        limits_.Refusal(peer, Clock::now(), CallsFrom(peer), logsIn ? LoginsNow() : 0);
    int node = refusal.empty() ? FreeNode() : 0;
    if (!refusal.empty()) {
      Refuse(sock, protocol, refusal);
      std::cout << "busy: a caller from " << peer << " turned away: " << refusal << std::endl;
    } else if (node == 0) {
      Refuse(sock, protocol, kAllBusy);
      std::cout << "busy: a caller from " << peer << " turned away, all " << options_.nodes
                << " nodes are busy" << std::endl;
    } else if (protocol != Protocol::kTelnet) {
      StartHandshake(sock, node, peer, protocol);
    } else if (!options_.name.empty()) {
      ++calls_started_;
      SendNow(sock, telnet::Offer());
      const std::string name = UnusedName(options_.name, NamesInUse());
      StartCall(sock, node, name, {"", options_.name}, peer, peer);
    } else {
      Greet(sock, node, peer);
    }
  }
}

void NodeServer::StartHandshake(int sock, int node, const std::string& peer, Protocol protocol) {
  ++calls_started_;
  Bridge bridge = StartBridge(sock, protocol, bridgeSetup_);
  ::close(sock);  // the bridge has the connection now
  if (bridge.pid < 0) {
    std::cerr << "door-node: cannot start a bridge for a caller: " << std::strerror(errno) << std::endl;
    return;
  }
  handshakes_.push_back(Handshake{bridge, node, peer, protocol, "", false});
}

bool NodeServer::ReadHandshake(Handshake& h) {
  char bytes[256];
  const ssize_t n = ::read(h.bridge.control, bytes, sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (n > 0) h.line.append(bytes, static_cast<std::size_t>(n));
  const bool whole = !h.line.empty() && h.line.back() == '\n';
  // A login line is short: a bridge that says more, or ends without one,
  // has no caller for the door.
  if (n > 0 && !whole && h.line.size() < 200) return true;
  ::close(h.bridge.control);
  BridgedLogin login;
  if (!whole || !ParseLoginLine(h.line, &login)) {
    // A browser's fetch of the page is no call.
    if (h.protocol != Protocol::kWeb)
      Print(h.node, "a caller from " + h.peer + " over " + ProtocolName(h.protocol) + " left before the door");
    ::close(h.bridge.doorEnd);
    return false;
  }
  const std::string from =
      h.peer + " over " + ProtocolName(h.protocol) + (login.tag.empty() ? "" : ", board " + login.tag);
  StartCall(h.bridge.doorEnd, h.node, UnusedName(login.name, NamesInUse()), {login.tag, login.name}, h.peer, from,
            h.protocol);
  return false;
}

void NodeServer::StartCall(int sock, int node, const std::string& name, const CallerKey& key,
                           const std::string& address, const std::string& peer, Protocol protocol,
                           const std::string& chosenDoor) {
  try {
    UserRecord fresh;
    fresh.tag = key.tag;
    fresh.name = key.name;
    UserRecord record = users_.Find(key.tag, key.name).value_or(fresh);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    CallerStanding standing;
    if (!BeginCall(record, local, options_.minutes, options_.dailyMinutes, &standing)) {
      SendNow(sock, "You have used today's " + std::to_string(options_.dailyMinutes) +
                        " minutes: call again tomorrow.\r\n");
      Print(node, name + " from " + peer + " has used today's minutes, hung up");
      ::close(sock);
      return;
    }
    std::string problem;
    if (!users_.Put(record, &problem)) std::cerr << "door-node: " << problem << std::endl;
    WriteCallerFiles(options_, tree_, node, name, standing);
    const std::string& door = chosenDoor.empty() ? DoorFor(options_, protocol) : chosenDoor;
    pid_t pid = StartDoor(options_, tree_, node, sock, door);
    if (pid > 0) {
      calls_[pid] = Call{node, name, peer, address, key, record.day, standing.minutesToday, Clock::now()};
      Print(node, name + " from " + peer + " connected");
      Print(node, "watch or take over with: door-sysop " + std::to_string(node) + " " + SeatDir(tree_));
    } else {
      std::cerr << "door-node: cannot start the door " << door << ": " << std::strerror(errno) << std::endl;
    }
  } catch (const std::exception& e) {
    std::cerr << "door-node: " << e.what() << std::endl;
  }
  ::close(sock);  // the door has the connection now; the node keeps no copy
}

void NodeServer::NoteMinutes(const Call& call) {
  auto record = users_.Find(call.key.tag, call.key.name);
  if (!record) return;
  // What the door wrote back, or the minutes the call lasted when it wrote
  // nothing (another drop file, a door that was killed): the more of the two.
  const auto lasted = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - call.began);
  const int counted = call.minutesBefore + static_cast<int>(lasted / MinuteLength());
  const int used = std::max(counted, WrittenBackMinutes(options_, tree_, call.node));
  EndCallMinutes(*record, call.day, used);
  std::string problem;
  if (!users_.Put(*record, &problem)) std::cerr << "door-node: " << problem << std::endl;
}

void NodeServer::EndCall(pid_t pid, int status) {
  auto it = calls_.find(pid);
  if (it == calls_.end()) return;
  const Call& call = it->second;
  try {
    NoteMinutes(call);
    ClearCaller(tree_, call.node);
  } catch (const std::exception& e) {
    std::cerr << "door-node: " << e.what() << std::endl;
  }
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  Print(call.node, call.name + " from " + call.peer + " ended, exit code " + std::to_string(code));
  calls_.erase(it);
}

void NodeServer::ReapCalls() {
  int status = 0;
  for (pid_t done; (done = ::waitpid(-1, &status, WNOHANG)) > 0;) {
    std::erase(refusals_, done);
    EndCall(done, status);
    reaped_ = true;
  }
}

int NodeServer::PollTimeoutMs() const {
  // Only a login's deadline wakes door-node by the clock; everything else
  // is an event (a caller, a door's end, a line added to the log).
  if (logins_.empty()) return -1;
  Clock::time_point next = Clock::time_point::max();
  for (const Login& l : logins_) {
    next = std::min(next, l.deadline);
    if (l.reader.AwaitingLineFeed()) next = std::min(next, l.lineFeedBy);
  }
  auto ms = std::chrono::ceil<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, 24 * 3600 * 1000));
}

void NodeServer::Reload(const Options& fresh) {
  // What the calls on and the tree are made of stays until a restart.
  std::string kept;
  const auto keep = [&](bool changed, const char* what) {
    if (changed) kept += std::string(kept.empty() ? "" : ", ") + what;
  };
  const auto same = [](const std::function<std::string()>& resolve, const std::string& now) {
    try {
      return resolve() == now;
    } catch (const std::exception&) {
      return false;
    }
  };
  keep(!same([&] { return bbstree::CheckedTreeRoot(fresh.tree); }, options_.tree), "the tree");
  keep(!same([&] { return CheckedDoorProgram(fresh.door); }, options_.door), "the door");
  keep(fresh.nodes != options_.nodes, "the nodes");
  keep(fresh.drop != options_.drop, "the drop files");
  keep(fresh.listenerDoors.size() != options_.listenerDoors.size(), "the listeners' doors");
  keep(fresh.doors.size() != options_.doors.size(), "the doors offered");
  bool listenersSame = fresh.listeners.size() == listeners_.size();
  for (std::size_t i = 0; listenersSame && i < fresh.listeners.size(); ++i)
    listenersSame = fresh.listeners[i].protocol == listeners_[i].endpoint.protocol &&
                    fresh.listeners[i].address == listeners_[i].endpoint.address &&
                    (fresh.listeners[i].port == listeners_[i].endpoint.port || fresh.listeners[i].port == 0);
  keep(!listenersSame, "the listeners");
  Options next = fresh;
  next.tree = options_.tree;
  next.door = options_.door;
  next.listenerDoors = options_.listenerDoors;
  next.doors = options_.doors;
  next.nodes = options_.nodes;
  next.drop = options_.drop;
  next.listeners = options_.listeners;
  next.webFiles = options_.webFiles;
  options_ = next;
  limits_ = CallerLimits(options_.perAddress, options_.connectsPerMinute, options_.logins);
  std::cout << "door-node: settings read again" << (kept.empty() ? "" : "; " + kept + " stay until a restart")
            << std::endl;
}

void NodeServer::Run(const volatile sig_atomic_t& stop, volatile sig_atomic_t& reload,
                     const std::function<Options()>& reread) {
  while (!stop) {
    if (reload) {
      reload = 0;
      try {
        Reload(reread());
      } catch (const std::exception& e) {
        std::cerr << "door-node: the settings are kept: " << e.what() << std::endl;
      }
    }
    std::vector<pollfd> fds;
    for (const Listener& l : listeners_) fds.push_back({l.fd, POLLIN, 0});
    const std::size_t firstLogin = fds.size();
    // A login whose password is being checked waits for the answer, not
    // for the caller.
    for (const Login& l : logins_) fds.push_back({l.work >= 0 ? l.work : l.sock, POLLIN, 0});
    const std::size_t firstHandshake = fds.size();
    for (const Handshake& h : handshakes_) fds.push_back({h.bridge.control, POLLIN, 0});
    const std::size_t logAt = fds.size();
    if (log_.ChangeFd() >= 0) fds.push_back({log_.ChangeFd(), POLLIN, 0});
    // The signals (a door's end, a stop) are let in only while door-node
    // waits here, so none is missed between a look and the wait.
    const int timeoutMs = PollTimeoutMs();
    timespec timeout{timeoutMs / 1000, timeoutMs % 1000 * 1000000L};
    int ready = ::ppoll(fds.data(), fds.size(), timeoutMs < 0 ? nullptr : &timeout, &waitMask_);
    if (ready < 0 && errno != EINTR) break;
    // Logins first (the listener may add more behind them).
    const auto now = Clock::now();
    for (std::size_t i = 0; i < logins_.size(); ++i) {
      Login& l = logins_[i];
      bool on = true;
      if (ready > 0 && fds[firstLogin + i].revents != 0) on = l.work >= 0 ? ReadWork(l) : ReadLogin(l);
      if (on && l.work < 0 && l.reader.AwaitingLineFeed() && now >= l.lineFeedBy) {
        l.reader.EndLine();
        on = FinishLogin(l);
      }
      if (on && now >= l.deadline) {
        if (l.work >= 0) ::close(l.work);
        SendNow(l.sock, "\r\nNo name given, goodbye.\r\n");
        Print(l.node, "a caller from " + l.peer + " gave no name in time, hung up");
        ::close(l.sock);
        on = false;
      }
      l.over = !on;
    }
    std::erase_if(logins_, [](const Login& l) { return l.over; });
    // The bridges' logins: each handshake's caller is logged in or gone.
    for (std::size_t i = 0; i < handshakes_.size(); ++i)
      if (ready > 0 && fds[firstHandshake + i].revents != 0) handshakes_[i].over = !ReadHandshake(handshakes_[i]);
    std::erase_if(handshakes_, [](const Handshake& h) { return h.over; });
    for (std::size_t i = 0; i < listeners_.size(); ++i)
      if (ready > 0 && (fds[i].revents & POLLIN)) AcceptCallers(listeners_[i]);
    ReapCalls();
    // Looked at when it changed, and after a call ended (its last lines).
    const bool logChanged = log_.ChangeFd() < 0 || (ready > 0 && logAt < fds.size() && fds[logAt].revents != 0 &&
                                                    log_.TakeChanges());
    if (logChanged || reaped_) log_.ShowNewLines();
    reaped_ = false;
  }
  for (const Login& l : logins_) {
    ::close(l.sock);
    if (l.work >= 0) ::close(l.work);
  }
  logins_.clear();
  for (const Handshake& h : handshakes_) {
    ::close(h.bridge.control);
    ::close(h.bridge.doorEnd);
    ::kill(h.bridge.pid, SIGTERM);
  }
  handshakes_.clear();
  for (const auto& [pid, call] : calls_) ::kill(pid, SIGTERM);
  while (!calls_.empty()) {
    int status = 0;
    pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) break;
    EndCall(done, status);
  }
  log_.ShowNewLines();
}

}  // namespace doornode
