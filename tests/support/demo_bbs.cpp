/*
 * Runs door-node as a child process in a fresh directory and removes the directory at the end. The
 * constructor puts the programs in place, lets the test's hook add to them and then calls Start,
 * which Restart calls again with the same tree and options. The waiting methods reread the output
 * file on every try, so they follow a process that is still writing.
 */
#include "support/demo_bbs.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace e2e {

namespace fs = std::filesystem;

DemoBbs::DemoBbs(std::vector<std::string> options, const std::function<void(DemoBbs&)>& beforeStart,
                 std::vector<std::pair<std::string, std::string>> env)
    : root_(FreshDir("node")), options_(std::move(options)), env_(std::move(env)) {
  fs::create_directories(root_ + "/bin");
  fs::copy_file(BinDir() + "/rumour", Door());
  fs::copy_file(BinDir() + "/door-node", DoorNode());
  if (beforeStart) beforeStart(*this);
  Start();
}

void DemoBbs::Start() {
  Listening node = StartListening([&](int port) {
    DoorOptions d;
    d.program = DoorNode();
    d.args = {"--port", std::to_string(port), "--tree", Tree()};
    // Each option is copied, so options_ keeps its "{root}" for the next Start. Only the first one
    // in an option is replaced.
    for (std::string option : options_) {
      if (const std::size_t at = option.find("{root}"); at != std::string::npos) option.replace(at, 6, root_);
      d.args.push_back(option);
    }
    d.env = env_;
    d.stdoutFile = root_ + "/door-node.out";
    d.stderrFile = root_ + "/door-node.err";
    return d;
  });
  if (!node.process) throw std::runtime_error("door-node did not start listening: " + Errors());
  node_ = std::move(node.process);
  port_ = node.port;
}

DemoBbs::~DemoBbs() {
  node_->Signal(SIGTERM);
  node_->Wait(10000);
  // With an error code the removal does not throw, which a destructor must not do.
  std::error_code ec;
  fs::remove_all(root_, ec);
}

bool DemoBbs::Restart(int signal) {
  node_->Signal(signal);
  // A process still running after ten seconds keeps the tree, so no second one is started on it.
  if (node_->Wait(10000) == -1) return false;
  Start();
  return true;
}

int DemoBbs::Stop(int ms) {
  node_->Signal(SIGTERM);
  return node_->Wait(ms);
}

int DemoBbs::ListenerPort(const std::string& protocol) const {
  const std::string out = Output();
  const std::string key = " " + protocol + " 127.0.0.1:";
  const std::size_t at = out.find(key);
  // Reading starts right after the colon and stops at the first character that is not a digit.
  return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + key.size());
}

bool DemoBbs::WaitOutput(const std::string& text, int ms) const { return WaitOutputCount(text, 1, ms); }

bool DemoBbs::WaitOutputCount(const std::string& text, int count, int ms) const {
  for (int waited = 0;; waited += 50) {
    std::string out = Output();
    int found = 0;
    // Moving on by one character also counts overlapping matches: "aa" is found twice in "aaa".
    for (std::size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + 1)) ++found;
    if (found >= count) return true;
    // Tested after the search, so even a wait of 0 ms looks once.
    if (waited >= ms) return false;
    usleep(50000);
  }
}

bool AnswerNamePrompt(TelnetCaller& caller, const std::string& name, int ms) {
  if (!caller.WaitFor("Your name [", ms) || !caller.WaitFor("]: ", ms)) return false;
  caller.Types(name + "\r");
  return true;
}

ExampleDoorDir::ExampleDoorDir(const std::string& program) : program_(program), dir_(FreshDir(program)) {
  std::filesystem::copy_file(BinDir() + "/" + program, Door());
}

ExampleDoorDir::~ExampleDoorDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace e2e
