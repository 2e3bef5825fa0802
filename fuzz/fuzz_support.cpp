/*
 * Builds the ground a fuzz input runs on: a directory named after the process, a subdirectory
 * emptied for the input, and a fake host confined to its root. A file call on that host first
 * passes Inside, which compares the path's spelling with the root's components and asks the host's
 * translation only when that fails; accepted calls are forwarded to the fake host's own files. A
 * target makes its InputDir, then the host on that path, then resets the door on it, and may
 * schedule a call whose keys and hang-up follow the host's clock.
 */
#include "fuzz_support.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/host.h"

using namespace qova::rt;

namespace fuzzsupport {
namespace {

namespace fs = std::filesystem;

bool IsSep(char c) { return c == '/' || c == '\\'; }

// Runs at exit, so it takes the error_code overload: a tree that cannot be removed is ignored
// instead of throwing out of an exit handler.
void RemoveRoot() {
  std::error_code ec;
  fs::remove_all(ProcessRoot(), ec);
}

}  // namespace

const std::string& ProcessRoot() {
  // Never destroyed: the exit-time removal runs after static destructors.
  static const std::string* root = [] {
    // In memory where the machine has it: every input makes and removes a
    // whole BBS tree.
    std::error_code ec;
    const char* base = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : "/tmp";
    // The process id keeps fuzz workers running side by side out of each other's trees.
    auto* r = new std::string(std::string(base) + "/door-fuzz-" + std::to_string(static_cast<long>(::getpid())));
    fs::create_directories(*r);
    std::atexit(RemoveRoot);
    return r;
  }();
  return *root;
}

InputDir::InputDir(const char* tag) : path_((fs::path(ProcessRoot()) / tag).string()) {
  std::error_code ec;
  fs::remove_all(path_, ec);
  fs::create_directories(path_);
}

InputDir::~InputDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

ConfinedHost::~ConfinedHost() = default;

// False is not a refusal, only "not proven by spelling"; Inside then asks the translation.
bool ConfinedHost::SpelledInside(const std::string& path) {
  std::string full;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    // Clearing bit 0x20 makes the letter upper case ('c' 0x63 becomes 'C' 0x43), so c: and C: read
    // the same DOOR_DRIVE_C.
    const char letter = static_cast<char>(path[0] & ~0x20);
    const std::optional<std::string> base = GetEnv(std::string("DOOR_DRIVE_") + letter);
    if (!base || base->empty()) return false;  // an unmapped drive: the translation decides
    full = *base + "/" + path.substr(2);
  } else if (IsSep(path[0])) {
    full = path;
  } else {
    full = FakeHost::Files().CurrentDir() + "/" + path;
  }
  // The components as the translation takes them: "." skipped, ".." going
  // back one (never above "/"), every other one a step down.
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // Runs one step past the end so that the last component, which no separator follows, is taken
  // too. "/r/a/../b" gives r, a, drops a, then b: the parts are r and b.
  for (std::size_t i = 0; i <= full.size(); ++i) {
    if (i < full.size() && !IsSep(full[i])) continue;
    const std::string_view comp(full.data() + start, i - start);
    start = i + 1;
    if (comp.empty() || comp == ".") continue;
    if (comp == "..") {
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(comp);
  }
  // Also keeps the loop below within parts. Equal counts can pass: the root itself is inside.
  if (parts.size() < rootParts_.size()) return false;
  for (std::size_t i = 0; i < rootParts_.size(); ++i) {
    if (parts[i] != rootParts_[i]) return false;
  }
  return true;
}

bool ConfinedHost::Inside(const std::string& path) {
  if (path.empty()) return true;  // the host's own "file not found"
  if (SpelledInside(path)) return true;
  // A path that leaves the root as spelled may still lead inside (a name in
  // another case, a drive letter): the translation itself decides.
  std::string host = fs::path(FakeHost::Files().HostPath(path)).lexically_normal().string();
  // The prefix ends in '/', so with the root /tmp/r a sibling /tmp/r2 does not match; the second
  // test lets in /tmp/r itself, spelled without the slash.
  return host.compare(0, prefix_.size(), prefix_) == 0 || host + "/" == prefix_;
}

int ConfinedHost::ConfinedFiles::OpenFile(const std::string& path, platform::Access access, platform::Share share,
                                          int* handle) {
  if (!host_.Inside(path)) {
    *handle = -1;
    return platform::dos_error::kPathNotFound;
  }
  return ForwardingFiles::OpenFile(path, access, share, handle);
}

int ConfinedHost::ConfinedFiles::CreateFile(const std::string& path, int* handle) {
  if (!host_.Inside(path)) {
    *handle = -1;
    return platform::dos_error::kPathNotFound;
  }
  return ForwardingFiles::CreateFile(path, handle);
}

int ConfinedHost::ConfinedFiles::CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) {
  if (!host_.Inside(beside)) {
    *handle = -1;
    return platform::dos_error::kPathNotFound;
  }
  return ForwardingFiles::CreateTempFile(beside, handle, tempPath);
}

int ConfinedHost::ConfinedFiles::AppendToFile(const std::string& path, const void* bytes, std::size_t n) {
  if (!host_.Inside(path)) return platform::dos_error::kPathNotFound;
  return ForwardingFiles::AppendToFile(path, bytes, n);
}

int ConfinedHost::ConfinedFiles::DeleteFile(const std::string& path) {
  if (!host_.Inside(path)) return platform::dos_error::kPathNotFound;
  return ForwardingFiles::DeleteFile(path);
}

// Both ends are checked, since either one alone could carry a file across the root's border.
int ConfinedHost::ConfinedFiles::RenameFile(const std::string& from, const std::string& to) {
  if (!host_.Inside(from) || !host_.Inside(to)) return platform::dos_error::kPathNotFound;
  return ForwardingFiles::RenameFile(from, to);
}

bool ConfinedHost::ConfinedFiles::FileExists(const std::string& path) {
  return host_.Inside(path) && ForwardingFiles::FileExists(path);
}

// Refusing here keeps the current directory inside the root, where SpelledInside starts every
// relative path.
int ConfinedHost::ConfinedFiles::ChangeDir(const std::string& path) {
  if (!host_.Inside(path)) return platform::dos_error::kPathNotFound;
  return ForwardingFiles::ChangeDir(path);
}

// The base is built before files_, which wraps the base's own file system. The closing '/' put on
// prefix_ also makes the loop store the last component: "/tmp/r/" gives tmp and r.
ConfinedHost::ConfinedHost(std::string root) : FakeHost(root), files_(*this, FakeHost::Files()) {
  prefix_ = Root();
  if (prefix_.back() != '/') prefix_ += '/';
  std::string comp;
  for (char c : prefix_) {
    if (c != '/') {
      comp += c;
    } else if (!comp.empty()) {
      rootParts_.push_back(comp);
      comp.clear();
    }
  }
  SetTimeLimitMs(2ull * 3600 * 1000);
}

// The host is kept by address, so it must outlive its installation; a target installs nullptr
// before its host goes. The fields are set after the global reset so that it cannot overwrite
// them.
void ResetDoor(ConfinedHost& host) {
  platform::InstallHost(&host);
  ::ResetDoor();
  door.exitInfo.Set(exitinfo::statusLine, 10);
  door.exitInfo.Set(exitinfo::timeLimit, 240);
}

// Times are in milliseconds. The caller's Enter comes on the full second and the local one half a
// second later, from 1000 and 1500 up to 120000 and 120500; the carrier drops at 150000.
void ScheduleCall(platform::FakeHost& host) {
  host.ConnectCaller(0);
  for (uint64_t s = 1; s <= 120; ++s) {
    host.CallerBytesAt(s * 1000, "\r");
    host.LocalKeysAt(s * 1000 + 500, {13});
  }
  host.DropCarrierAt(150 * 1000);
}

// abort runs neither destructors nor exit handlers, so the input's directory stays on disk after a
// finding.
void Fail(const char* what) {
  std::fprintf(stderr, "fuzz finding: %s\n", what);
  std::abort();
}

}  // namespace fuzzsupport

// Every target: the process's directory made first, and (as in the door) a
// caller who hangs up never ends the process through SIGPIPE.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::signal(SIGPIPE, SIG_IGN);
  fuzzsupport::ProcessRoot();
  return 0;
}
