// door-node as the tests meet it: a demo BBS of its own (door-node and the
// door copied into <root>/bin, so the door's RUMOUR.DAT lands beside it; the
// tree in <root>/bbs), and the caller's side of door-node's name prompt.
#pragma once

#include <signal.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/e2e_door.h"

namespace e2e {

class DemoBbs {
 public:
  // options: door-node's own, after --port and --tree ("{root}" in one
  // stands for Root()); beforeStart runs
  // once door-node and the door are in place, before door-node starts; env:
  // set in door-node's environment (and so in the doors it starts).
  explicit DemoBbs(std::vector<std::string> options = {}, const std::function<void(DemoBbs&)>& beforeStart = {},
                   std::vector<std::pair<std::string, std::string>> env = {});
  ~DemoBbs();
  DemoBbs(const DemoBbs&) = delete;
  DemoBbs& operator=(const DemoBbs&) = delete;
  int Port() const { return port_; }
  const std::string& Root() const { return root_; }
  std::string Tree() const { return root_ + "/bbs"; }
  std::string DoorNode() const { return root_ + "/bin/door-node"; }
  std::string Door() const { return root_ + "/bin/rumour"; }
  std::string Rumours() const { return ReadFile(root_ + "/bin/RUMOUR.DAT"); }
  // What door-node printed on standard output and standard error.
  std::string Output() const { return ReadFile(root_ + "/door-node.out"); }
  std::string Errors() const { return ReadFile(root_ + "/door-node.err"); }
  // The port door-node listens on for protocol ("ssh", "rlogin": given as
  // port 0 in the options, the system's pick), or -1.
  int ListenerPort(const std::string& protocol) const;
  // Waits until door-node has printed text.
  bool WaitOutput(const std::string& text, int ms = 15000) const;
  // Waits until door-node has printed text `count` times.
  bool WaitOutputCount(const std::string& text, int count, int ms = 15000) const;
  // Asks door-node to stop (SIGTERM) and waits: its exit code, or -1 when it
  // has not ended within ms.
  int Stop(int ms = 10000);
  // Stops door-node with signal (SIGKILL: as a crash would) and starts it
  // again on the same tree and options (its output afresh); false when it
  // did not stop.
  bool Restart(int signal = SIGTERM);
  // The tree's activity log.
  std::string Log() const { return ReadFile(Tree() + "/ra/RA.LOG"); }

 private:
  void Start();

  std::string root_;
  std::vector<std::string> options_;
  std::vector<std::pair<std::string, std::string>> env_;
  int port_;
  std::unique_ptr<DoorProcess> node_;
};

// An example door copied into a fresh directory of its own, where the data
// files it keeps beside itself go; removed again on destruction.
class ExampleDoorDir {
 public:
  explicit ExampleDoorDir(const std::string& program);
  ~ExampleDoorDir();
  ExampleDoorDir(const ExampleDoorDir&) = delete;
  ExampleDoorDir& operator=(const ExampleDoorDir&) = delete;
  std::string Door() const { return dir_ + "/" + program_; }
  // A file beside the door, "" when there is none.
  std::string File(const std::string& name) const { return ReadFile(dir_ + "/" + name); }

 private:
  std::string program_, dir_;
};

// Waits for door-node's name prompt and answers it with name and CR (an
// empty name takes the default the prompt offers); false without a prompt.
bool AnswerNamePrompt(TelnetCaller& caller, const std::string& name = "", int ms = 15000);

}  // namespace e2e
