// door-node: a door server, and the demo's small BBS for the rumour door.
//
// Listens on 127.0.0.1 (telnet port 2323 unless listeners are given; SSH,
// rlogin and the web beside it, on any address named). Each caller who
// connects gets a free node (1 to 4 unless --nodes). A telnet caller is
// offered telnet (WILL ECHO, WILL SUPPRESS-GO-AHEAD, binary both ways) and
// asked for a name (and with --passwords a password); SSH, rlogin and web
// callers log in through a bridge process (bridge.h). Then the caller gets
// that node's drop files (from the caller's record in the tree's users
// file) and USERON.BBS record and the door, started in the node directory
// with the connection as DOOR_COM1=fd:3,telnet,auto (,utf8 or nothing after
// telnet when the code page is forced), headless. A caller beyond the nodes
// or a limit is told so. The terminal shows one line per call (node,
// caller, exit code) and the lines the door adds to the activity log.
// `door-node --help` lists the options.
//
// Order at start: the options, the door program and the tree (a tree
// another user could have made or can change is refused) are checked, the
// ports are bound, and only then is the tree locked and its files written,
// so a second door-node (same port or same tree) leaves a tree in use
// untouched.
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <vector>

#include "cli/manners.h"
#include "cli/number_option.h"
#include "door-node/authorized_keys.h"
#include "door-node/door_program.h"
#include "door-node/listener.h"
#include "door-node/node_files.h"
#include "door-node/node_server.h"
#include "door-node/options.h"
#include "door-node/plan.h"
#include "door-node/passwords.h"
#include "door-node/ssh_host.h"
#include "door-node/user_file.h"
#include "door-node/tree_lock.h"
#include "ra-files/tree_guard.h"

namespace {

volatile sig_atomic_t g_stop = 0;
volatile sig_atomic_t g_reload = 0;
void OnStop(int) { g_stop = 1; }
void OnReload(int) { g_reload = 1; }
void OnChild(int) {}

int Fail(const std::string& problem) {
  std::cerr << "door-node: " << problem << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  doornode::Parsed parsed;
  try {
    parsed = doornode::ParseOptions(argc, argv);
  } catch (const cli::OptionError& e) {
    return cli::UsageError("door-node", e.what());
  }
  if (parsed.action == doornode::Parsed::Action::kHelp) {
    std::cout << doornode::HelpText();
    return 0;
  }
  if (parsed.action == doornode::Parsed::Action::kVersion) {
    std::cout << cli::VersionText("door-node");
    return 0;
  }
  doornode::Options& o = parsed.options;
  // Both paths are made absolute once, here: the doors start in their node
  // directories, where a relative path would name another file.
  try {
    o.door = doornode::CheckedDoorProgram(o.door);
    for (auto& [protocol, door] : o.listenerDoors) door = doornode::CheckedDoorProgram(door);
    for (doornode::NamedDoor& door : o.doors) door.path = doornode::CheckedDoorProgram(door.path);
    o.tree = doornode::CheckNodeTree(o).root;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  if (parsed.action == doornode::Parsed::Action::kCheck) {
    std::cout << doornode::PlanText(o);
    return 0;
  }

  std::string problem;
  std::vector<doornode::Listener> listeners;
  for (doornode::Endpoint e : o.listeners) {
    const int fd = doornode::Listen(e, &problem);
    if (fd < 0) return Fail(problem);
    e.port = doornode::BoundPort(fd);
    listeners.push_back({fd, e});
  }
  if (doornode::LockTree(o.tree, &problem) < 0) return Fail(problem);
  bbstree::Tree tree;
  try {
    tree = doornode::MakeNodeTree(o);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  if (!doornode::MakeSeatDir(tree, &problem)) return Fail(problem);
  if (!doornode::StartPasswords()) return Fail("cannot start libsodium for the passwords");
  if (o.fresh) ::unlink(doornode::UserFile::PathIn(tree.root).c_str());
  const auto listens = [&](doornode::Protocol p) {
    return std::any_of(listeners.begin(), listeners.end(),
                       [p](const doornode::Listener& l) { return l.endpoint.protocol == p; });
  };
  if (listens(doornode::Protocol::kWeb) && ::access((o.webFiles + "/xterm.js").c_str(), R_OK) != 0)
    return Fail("the web page's files are not in " + o.webFiles + " (give --web-files; scripts/deps installs xterm.js)");
  void* sshBind = nullptr;
  if (std::any_of(listeners.begin(), listeners.end(),
                  [](const doornode::Listener& l) { return l.endpoint.protocol == doornode::Protocol::kSsh; })) {
    try {
      bbstree::MakeTreeDir(doornode::AuthorizedKeysDir(tree.root), 0700);
    } catch (const std::exception& e) {
      return Fail(e.what());
    }
    sshBind = doornode::LoadSshHost(tree.root, &problem);
    if (sshBind == nullptr) return Fail(problem);
  }

  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  struct sigaction reload {};
  reload.sa_handler = OnReload;
  ::sigaction(SIGHUP, &reload, nullptr);
  // A door's end only wakes door-node's wait, which then reaps it.
  struct sigaction child {};
  child.sa_handler = OnChild;
  ::sigaction(SIGCHLD, &child, nullptr);
  sigset_t held;
  ::sigemptyset(&held);
  for (int sig : {SIGINT, SIGTERM, SIGCHLD, SIGHUP}) ::sigaddset(&held, sig);
  ::sigprocmask(SIG_BLOCK, &held, nullptr);

  std::cout << "door-node: listening on " << doornode::ListenersText(listeners) << " (" << o.nodes << " nodes, tree "
            << tree.root << ")\n";
  for (const doornode::Listener& l : listeners)
    std::cout << "door-node: connect with: " << doornode::ConnectCommand(l.endpoint) << "\n";
  if (sshBind != nullptr)
    std::cout << "door-node: ssh host key " << doornode::HostKeyFingerprint(tree.root) << "\n";
  std::cout << "door-node: the live nodes: door-sysop --list " << doornode::SeatDir(tree) << std::endl;
  // SIGHUP: the command line (and its config file) read again, for the
  // settings a running door-node can change.
  const auto reread = [argc, argv]() { return doornode::ParseOptions(argc, argv).options; };
  doornode::NodeServer(o, tree, listeners, sshBind).Run(g_stop, g_reload, reread);
  return 0;
}
