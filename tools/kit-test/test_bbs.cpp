// The kit's test host for door authors: a BBS tree made by the tools' own
// tree maker, the fake host with its virtual clock, and the door run as the
// real host would run it (on a thread of its own, which stands for the
// door's process).
#include "qova/test.h"

#include <condition_variable>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <thread>

#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "kit/door_end.h"
#include "kit/door_hooks_record.h"
#include "platform/fake/fake_host.h"
#include "ra-files/bbstree.h"
#include "test_bbs_parts.h"

using namespace qova::rt;

namespace qova::test {

namespace {

// Two random numbers in the name keep tests that run side by side out of each other's files. The
// destructor of TestBbs removes the directory again.
std::filesystem::path FreshDir() {
  std::random_device random;
  const auto dir = std::filesystem::temp_directory_path() /
                   ("qova-test-" + std::to_string(random()) + std::to_string(random()));
  std::filesystem::create_directories(dir);
  return dir;
}

bbstree::Graphics GraphicsOf(Emulation emulation) {
  switch (emulation) {
    case Emulation::Avatar: return bbstree::Graphics::kAvatar;
    case Emulation::Ansi: return bbstree::Graphics::kAnsi;
    case Emulation::Plain: break;
  }
  return bbstree::Graphics::kPlain;
}

}  // namespace

// The host lives inside parts_ and is installed by address, so parts_ has to exist first and stay
// in place as long as the host is installed. The tree comes next, because the steps after it use
// its paths.
TestBbs::TestBbs(const CallSetup& call) : parts_(std::make_unique<Parts>(FreshDir(), call)) {
  platform::InstallHost(&parts_->host);
  ResetDoor();
  kit::ForgetDoorHooks();
  bbstree::TreeOptions options;
  options.name = call.callerName;
  options.minutes = static_cast<uint16_t>(call.minutes);
  options.security = static_cast<uint16_t>(call.security);
  options.graphics = GraphicsOf(call.emulation);
  // Baud 0 is how the tree maker marks a local call; its DORINFO1.DEF then names COM0.
  options.baud = call.local ? 0 : 38400;
  options.nodes = call.nodes;
  options.node = call.node;
  parts_->tree = bbstree::MakeTree((parts_->root / "bbs").string(), options);
  const auto doorDir = parts_->root / "doors" / "door";
  std::filesystem::create_directories(doorDir);
  parts_->host.SetProgramPath((doorDir / "door").string());
  parts_->host.SetEnv("RA", parts_->tree.raDir);
  // The door starts in the caller's node directory, and the relative paths that CONFIG.RA may hold
  // count from there. Nodes are numbered from 1 and the vector from 0; at() throws for a node that
  // has no directory.
  if (parts_->host.Files().ChangeDir(parts_->tree.nodeDirs.at(call.node - 1)) != 0) {
    throw std::runtime_error("qova::test: the caller's node directory is missing");
  }
  if (!call.local) parts_->host.ConnectCaller(0);  // COM1, as DORINFO1.DEF names it
  // When the call sets none of these, the fake host keeps its own idea of the caller's terminal.
  if (!call.terminalType.empty() || call.columns != 0 || call.rows != 0 || call.utf8) {
    platform::CallerTerminal found;
    found.found = platform::CallerTerminal::Found::kTerminalType;
    found.type = call.terminalType;
    found.columns = static_cast<uint16_t>(call.columns);
    found.rows = static_cast<uint16_t>(call.rows);
    found.utf8 = call.utf8;
    parts_->host.SetCallerTerminal(found);
  }
}

// The host is uninstalled before parts_ is destroyed, so no pointer to a dead host is left
// installed. The error code overload keeps a failed removal from throwing out of the destructor.
TestBbs::~TestBbs() {
  platform::InstallHost(nullptr);
  std::error_code ignored;
  std::filesystem::remove_all(parts_->root, ignored);
}

void TestBbs::CallerTypesAt(std::uint64_t ms, std::string_view bytes) {
  parts_->host.CallerBytesAt(ms, std::string(bytes));
}

void TestBbs::SysopTypesAt(std::uint64_t ms, std::string_view text) {
  parts_->host.LocalKeysAt(ms, std::vector<uint8_t>(text.begin(), text.end()));
}

void TestBbs::SysopPressesAt(std::uint64_t ms, ExtendedKey key) {
  // An extended key arrives as two bytes, a zero and then the key's code.
  parts_->host.LocalKeysAt(ms, {0, static_cast<uint8_t>(key)});
}

void TestBbs::HangUpAt(std::uint64_t ms) { parts_->host.DropCarrierAt(ms); }

void TestBbs::SetTimeLimitMs(std::uint64_t ms) { parts_->host.SetTimeLimitMs(ms); }

// Runs the door to its end and returns its exit code. Two ways lead out of the wait: the door's
// function returns or throws, or the host's EndProgram is called. Both report through tell, which
// fills the shared outcome and wakes this thread.
int TestBbs::Run(const std::function<void()>& door) {
  // The door runs on a thread of its own, as in a process of its own: a
  // door that goes on after its call ended ends its "program" (the host's
  // EndProgram), and that thread never runs again while this one returns
  // the exit code. Shared, since a thread that sleeps for good keeps it.
  struct Outcome {
    std::mutex mutex;
    std::condition_variable told;
    bool ended = false;
    bool programEnded = false;  // by EndProgram: the thread sleeps for good
    int code = 0;
    std::exception_ptr error;
  };
  const auto outcome = std::make_shared<Outcome>();
  // Captures the shared pointer by value, so every copy of tell keeps the outcome alive, also one
  // held by a detached thread.
  const auto tell = [outcome](int code, bool programEnded, std::exception_ptr error) {
    const std::lock_guard<std::mutex> lock(outcome->mutex);
    outcome->ended = true;
    outcome->programEnded = programEnded;
    outcome->code = code;
    outcome->error = std::move(error);
    outcome->told.notify_all();
  };
  parts_->host.onEndProgram = [tell](int code) { tell(code, true, nullptr); };
  std::thread thread([&door, tell] {
    int code = 0;
    std::exception_ptr error;
    try {
      code = RunDoorProgram([&] { kit::RunDoorFunction(door); });
    } catch (const platform::FakeHostTimeout&) {
      // The host says so (TimedOut).
    } catch (...) {
      // An exception cannot leave its thread without ending the whole process, so it is carried
      // over and thrown again on the test's thread.
      error = std::current_exception();
    }
    tell(code, false, error);
  });
  std::unique_lock<std::mutex> lock(outcome->mutex);
  // The condition covers a door that ended before the wait began as well as a wakeup without
  // cause.
  outcome->told.wait(lock, [&] { return outcome->ended; });
  const bool programEnded = outcome->programEnded;
  lock.unlock();
  // A thread that sleeps for good can't be joined, as the join would never return. One that
  // reported from its own last line is joined, so it is gone before Run returns.
  if (programEnded) {
    thread.detach();
  } else {
    thread.join();
  }
  parts_->host.onEndProgram = nullptr;
  // Looked at before the result: a timeout leaves code 0 and no stored error, and would otherwise
  // pass for a normal end.
  if (parts_->host.TimedOut()) {
    throw std::runtime_error("qova::test: the door was still running at the time limit of the virtual clock");
  }
  if (outcome->error) std::rethrow_exception(outcome->error);
  return outcome->code;
}

const std::string& TestBbs::CallerReceived() const { return parts_->host.Sent(); }

std::string TestBbs::ScreenRow(int row) const { return parts_->host.RowText(row); }

std::uint64_t TestBbs::ElapsedMs() const { return parts_->host.ElapsedMs(); }

std::string TestBbs::DoorDirectory() const { return (parts_->root / "doors" / "door").string() + "/"; }

// Reads the file anew at each call. A log that does not exist gives an empty string, not an error.
std::string TestBbs::ActivityLog() const {
  std::ifstream in(parts_->tree.logFile, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string TestBbs::BbsDirectory() const {
  std::string dir = parts_->tree.raDir;
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

int TestBbs::LocalBeeps() const { return parts_->host.Beeps(); }

// Puts another caller on a node by overwriting that node's USERON.BBS record. The caller's own
// node is refused, since its record belongs to the call under test.
void TestBbs::OtherCallerOn(int node, std::string_view name, std::string_view doing) {
  if (node < 1 || node > parts_->call.nodes || node == parts_->call.node) {
    throw std::invalid_argument("qova::test: OtherCallerOn needs another node of the BBS");
  }
  bbstree::WriteUserOnRecord(parts_->tree.userOnFile, node,
                             bbstree::MakeUserOn(std::string(name), "", "Elsewhere", static_cast<uint8_t>(node)));
  // For node 3 the text goes to USERDOES.3. With an empty text nothing is written, and a file from
  // an earlier call stays as it was.
  if (!doing.empty()) {
    std::ofstream(BbsDirectory() + "USERDOES." + std::to_string(node), std::ios::binary) << doing << "\r\n";
  }
}

std::string TestBbs::NodeMessageFile(int node) const {
  std::ifstream in(BbsDirectory() + "NODE" + std::to_string(node) + ".RA", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::vector<std::string>> TestBbs::ProgramsRun() const {
  // Each entry is the program first, then its arguments in order.
  std::vector<std::vector<std::string>> run;
  for (const platform::ChildCommand& child : parts_->host.Children()) {
    run.push_back({child.program});
    run.back().insert(run.back().end(), child.args.begin(), child.args.end());
  }
  return run;
}

}  // namespace qova::test
