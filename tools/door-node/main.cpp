// door-node: a small BBS for trying the rumour door as a caller would meet it.
//
//   door-node [--port N] [--tree DIR] [--door PATH] [--name TEXT]
//             [--avatar | --plain] [--utf8] [--nodes N] [--minutes N]
//
// Listens on 127.0.0.1 (port 2323 unless given). For each caller that
// connects it takes a free node (1 to 4), writes that node's EXITINFO.BBS,
// DORINFO1.DEF and the caller's USERON.BBS record, offers telnet (WILL ECHO,
// WILL SUPPRESS-GO-AHEAD, binary both ways) and starts the door in the node
// directory with the connection as DOOR_COM1=fd:3,telnet (plus ,utf8),
// headless. Its own terminal shows one line per call (node, caller, exit
// code) and the lines the door adds to the activity log. The connection
// closes when the door ends: the node keeps no copy of it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "ra-files/bbstree.h"

namespace {

struct Options {
  int port = 2323;
  std::string tree;
  std::string door;
  std::string name = "Demo Caller";
  bbstree::Graphics graphics = bbstree::Graphics::kAnsi;
  bool utf8 = false;
  int nodes = 4;
  int minutes = 60;
};

struct Call {
  int node;
  std::string peer;
};

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

int Usage() {
  std::cerr << "usage: door-node [--port N] [--tree DIR] [--door PATH] [--name TEXT]\n"
               "                 [--avatar | --plain] [--utf8] [--nodes N] [--minutes N]\n";
  return 2;
}

std::string SelfDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

bbstree::TreeOptions CallerOptions(const Options& o, int node) {
  bbstree::TreeOptions t;
  t.name = o.name;
  t.handle = o.name.substr(0, o.name.find(' '));
  t.location = "Telnet";
  t.baud = 38400;
  t.graphics = o.graphics;
  t.minutes = static_cast<uint16_t>(o.minutes);
  t.nodes = o.nodes;
  t.multiNode = true;
  t.node = node;
  t.comPort = 1;
  return t;
}

// The node's drop files and the caller's line in USERON.BBS.
void WriteNodeFiles(const Options& o, const bbstree::Tree& tree, int node) {
  bbstree::TreeOptions t = CallerOptions(o, node);
  const std::string& dir = tree.nodeDirs[node - 1];
  bbstree::WriteImage(dir + "EXITINFO.BBS", bbstree::MakeExitInfo(t));
  bbstree::WriteText(dir + "DORINFO1.DEF", bbstree::MakeDorInfo(t));
  UserOnImage record = bbstree::MakeUserOn(t.name, t.handle, t.location, static_cast<uint8_t>(node));
  int fd = ::open(tree.userOnFile.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + tree.userOnFile);
  ssize_t n = ::pwrite(fd, record.data(), useron::kSize, static_cast<off_t>(useron::kSize) * (node - 1));
  ::close(fd);
  if (n != static_cast<ssize_t>(useron::kSize)) throw std::runtime_error("cannot write " + tree.userOnFile);
}

void SendAll(int fd, const unsigned char* bytes, std::size_t n) {
  while (n > 0) {
    ssize_t w = ::send(fd, bytes, n, MSG_NOSIGNAL);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    bytes += w;
    n -= static_cast<std::size_t>(w);
  }
}

// What a BBS offers before it hands the line to a door.
void OfferTelnet(int fd) {
  const unsigned char IAC = 255, WILL = 251, DO = 253, ECHO = 1, SGA = 3, BINARY = 0;
  const unsigned char offer[] = {IAC, WILL, ECHO, IAC, WILL, SGA, IAC, DO, SGA,
                                 IAC, WILL, BINARY, IAC, DO, BINARY};
  SendAll(fd, offer, sizeof offer);
}

pid_t StartDoor(const Options& o, const bbstree::Tree& tree, int node, int sock) {
  pid_t pid = ::fork();
  if (pid != 0) return pid;
  // The child: the connection becomes descriptor 3, everything else closed.
  if (sock != 3) {
    ::dup2(sock, 3);
    ::close(sock);
  } else {
    ::fcntl(3, F_SETFD, 0);
  }
  int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, 0);
  ::dup2(null, 1);
  if (null > 3) ::close(null);
  if (::chdir(tree.nodeDirs[node - 1].c_str()) != 0) _exit(127);
  std::string com = "fd:3,telnet";
  if (o.utf8) com += ",utf8";
  ::setenv("DOOR_COM1", com.c_str(), 1);
  ::setenv("DOOR_LOCAL", "none", 1);
  ::setenv("RA", tree.raDir.c_str(), 1);
  ::signal(SIGPIPE, SIG_DFL);
  ::signal(SIGINT, SIG_DFL);
  ::execl(o.door.c_str(), o.door.c_str(), static_cast<char*>(nullptr));
  std::fprintf(stderr, "door-node: cannot start %s: %s\n", o.door.c_str(), std::strerror(errno));
  _exit(127);
}

// Prints what the activity log gained since the last look.
void ShowNewLogLines(const std::string& path, std::streamoff* seen) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < *seen) *seen = 0;
  if (size == *seen) return;
  in.seekg(*seen);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << "  log: " << line << "\n";
  }
  *seen = size;
  std::cout.flush();
}

bool ParseArgs(int argc, char** argv, Options* o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(a + " needs a value");
      return argv[++i];
    };
    if (a == "--port") o->port = std::stoi(value());
    else if (a == "--tree") o->tree = value();
    else if (a == "--door") o->door = value();
    else if (a == "--name") o->name = value();
    else if (a == "--nodes") o->nodes = std::stoi(value());
    else if (a == "--minutes") o->minutes = std::stoi(value());
    else if (a == "--avatar") o->graphics = bbstree::Graphics::kAvatar;
    else if (a == "--plain") o->graphics = bbstree::Graphics::kPlain;
    else if (a == "--ansi") o->graphics = bbstree::Graphics::kAnsi;
    else if (a == "--utf8") o->utf8 = true;
    else return false;
  }
  return o->port > 0 && o->port < 65536 && o->nodes >= 1 && o->nodes <= 9 && o->minutes >= 1 &&
         o->minutes <= 65535;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    if (!ParseArgs(argc, argv, &o)) return Usage();
  } catch (const std::exception& e) {
    std::cerr << "door-node: " << e.what() << "\n";
    return Usage();
  }
  if (o.door.empty()) o.door = SelfDir() + "/rumour";
  if (o.tree.empty()) o.tree = SelfDir() + "/../demo-telnet";

  bbstree::Tree tree;
  try {
    tree = bbstree::MakeTree(o.tree, CallerOptions(o, 1));
  } catch (const std::exception& e) {
    std::cerr << "door-node: " << e.what() << "\n";
    return 1;
  }

  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(o.port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener, 8) != 0) {
    std::cerr << "door-node: cannot listen on 127.0.0.1:" << o.port << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  std::cout << "door-node: listening on 127.0.0.1:" << o.port << " (" << o.nodes
            << " nodes, tree " << tree.root << ")\n"
            << "door-node: connect with: telnet 127.0.0.1 " << o.port << "\n";
  std::cout.flush();

  std::map<pid_t, Call> calls;
  std::streamoff logSeen = 0;
  {
    std::ifstream in(tree.logFile, std::ios::binary | std::ios::ate);
    if (in) logSeen = in.tellg();
  }
  while (!g_stop) {
    pollfd p{listener, POLLIN, 0};
    int ready = ::poll(&p, 1, 200);
    if (ready > 0 && (p.revents & POLLIN)) {
      sockaddr_in peer{};
      socklen_t len = sizeof peer;
      int sock = ::accept4(listener, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
      if (sock >= 0) {
        char ip[INET_ADDRSTRLEN] = "?";
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        int node = 0;
        for (int n = 1; n <= o.nodes && node == 0; ++n) {
          bool busy = false;
          for (auto& [pid, call] : calls) busy = busy || call.node == n;
          if (!busy) node = n;
        }
        if (node == 0) {
          const char* full = "All nodes are busy, call again later.\r\n";
          SendAll(sock, reinterpret_cast<const unsigned char*>(full), std::strlen(full));
        } else {
          try {
            WriteNodeFiles(o, tree, node);
            OfferTelnet(sock);
            pid_t pid = StartDoor(o, tree, node, sock);
            if (pid > 0) {
              calls[pid] = Call{node, ip};
              std::cout << "node " << node << ": " << o.name << " from " << ip << " connected" << std::endl;
            }
          } catch (const std::exception& e) {
            std::cerr << "door-node: " << e.what() << "\n";
          }
        }
        ::close(sock);
      }
    }
    int status = 0;
    pid_t done;
    while ((done = ::waitpid(-1, &status, WNOHANG)) > 0) {
      auto it = calls.find(done);
      if (it == calls.end()) continue;
      int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::cout << "node " << it->second.node << ": " << o.name << " from " << it->second.peer
                << " ended, exit code " << code << std::endl;
      calls.erase(it);
    }
    ShowNewLogLines(tree.logFile, &logSeen);
  }
  for (auto& [pid, call] : calls) ::kill(pid, SIGTERM);
  while (!calls.empty()) {
    int status = 0;
    pid_t done = ::waitpid(-1, &status, 0);
    if (done < 0) break;
    calls.erase(done);
  }
  ShowNewLogLines(tree.logFile, &logSeen);
  return 0;
}
