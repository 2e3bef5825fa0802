// door-node: a small BBS for trying the rumour door as a caller would meet it.
//
// Listens on 127.0.0.1 (port 2323 unless given). Each caller who connects
// gets a free node (1 to 4), is offered telnet (WILL ECHO, WILL
// SUPPRESS-GO-AHEAD, binary both ways) and asked for a name, and then gets
// that node's EXITINFO.BBS, DORINFO1.DEF and USERON.BBS record and the door,
// started in the node directory with the connection as
// DOOR_COM1=fd:3,telnet,auto (,utf8 or nothing after telnet when the code
// page is forced), headless. A caller beyond the nodes
// is told that all nodes are busy. The terminal shows one line per call
// (node, caller, exit code) and the lines the door adds to the activity log.
// `door-node --help` lists the options.
//
// Order at start: the options, the door program and the tree (a tree
// another user could have made or can change is refused) are checked, the
// port is bound, and only then is the tree locked and made afresh, so a
// second door-node (same port or same tree) leaves a tree in use untouched.
#include <signal.h>
#include <unistd.h>

#include <iostream>

#include "cli/number_option.h"
#include "door-node/door_program.h"
#include "door-node/listener.h"
#include "door-node/node_files.h"
#include "door-node/node_server.h"
#include "door-node/options.h"
#include "door-node/tree_lock.h"

namespace {

volatile sig_atomic_t g_stop = 0;
void OnStop(int) { g_stop = 1; }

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
    std::cerr << "door-node: " << e.what() << "\n"
              << "Try 'door-node --help'.\n";
    return 2;
  }
  if (parsed.action == doornode::Parsed::Action::kHelp) {
    std::cout << doornode::HelpText();
    return 0;
  }
  doornode::Options& o = parsed.options;
  // Both paths are made absolute once, here: the doors start in their node
  // directories, where a relative path would name another file.
  try {
    o.door = doornode::CheckedDoorProgram(o.door);
    o.tree = doornode::CheckNodeTree(o).root;
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  std::string problem;
  int listener = doornode::Listen(o.port, &problem);
  if (listener < 0) return Fail(problem);
  if (doornode::LockTree(o.tree, &problem) < 0) return Fail(problem);
  bbstree::Tree tree;
  try {
    tree = doornode::MakeNodeTree(o);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }

  if (!doornode::MakeSeatDir(tree, &problem)) return Fail(problem);

  ::signal(SIGPIPE, SIG_IGN);
  struct sigaction sa {};
  sa.sa_handler = OnStop;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);

  std::cout << "door-node: listening on 127.0.0.1:" << o.port << " (" << o.nodes << " nodes, tree " << tree.root
            << ")\n"
            << "door-node: connect with: telnet 127.0.0.1 " << o.port << "\n"
            << "door-node: the live nodes: door-sysop --list " << doornode::SeatDir(tree) << std::endl;
  doornode::NodeServer(o, tree, listener).Run(g_stop);
  return 0;
}
