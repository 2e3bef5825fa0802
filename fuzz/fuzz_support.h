// What every fuzz program shares: one working directory per process, a fake
// host that keeps the door's files inside it, and the door reset per input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fake/fake_host.h"
#include "platform/fake/forwarding_files.h"

using namespace qova::rt;

namespace fuzzsupport {

// /dev/shm/door-fuzz-<pid> (/tmp/door-fuzz-<pid> without /dev/shm), made
// on first use and removed when the process exits normally.
const std::string& ProcessRoot();

// A fresh, empty directory below the process root for one input (whatever
// a previous input left there is gone), removed again when the input ends:
// a fork-mode worker that stops without running the exit-time removal
// leaves no BBS tree behind.
class InputDir {
 public:
  explicit InputDir(const char* tag);
  ~InputDir();
  InputDir(const InputDir&) = delete;
  InputDir& operator=(const InputDir&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The fake host with every file operation kept below its root. The BBS's
// files an input supplies can name any path (a log file, a node file
// directory, a display file), and a fuzz run must never read a device or
// write outside its own directory: such a path behaves as a missing
// directory. Its virtual clock ends an input (FakeHostTimeout) after two
// hours.
class ConfinedHost : public platform::FakeHost {
 public:
  explicit ConfinedHost(std::string root);
  ~ConfinedHost() override;

  platform::FileSystem& Files() override { return files_; }

  // True when path (a door path) lands inside the root.
  bool Inside(const std::string& path);

 private:
  // The fake host's files, refusing a path outside the root as a missing
  // directory.
  class ConfinedFiles : public platform::ForwardingFiles {
   public:
    ConfinedFiles(ConfinedHost& host, platform::FileSystem& inner) : ForwardingFiles(inner), host_(host) {}
    int OpenFile(const std::string& path, platform::Access access, platform::Share share,
                 int* handle) override;
    int CreateFile(const std::string& path, int* handle) override;
    int CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) override;
    int AppendToFile(const std::string& path, const void* bytes, std::size_t n) override;
    int DeleteFile(const std::string& path) override;
    int RenameFile(const std::string& from, const std::string& to) override;
    bool FileExists(const std::string& path) override;
    int ChangeDir(const std::string& path) override;

   private:
    ConfinedHost& host_;
  };

  // True when path, taken component by component as the host's translation
  // takes it, starts with the root's own components. The translation never
  // leaves such a path: each of those components exists as spelled, so it
  // keeps them, and a later ".." only undoes a later step. Checking this
  // costs no directory lookups, so an operation inside the root (all of the
  // tree's own files) is translated once, by the host, not twice.
  bool SpelledInside(const std::string& path);

  ConfinedFiles files_;
  std::string prefix_;                  // root + "/"
  std::vector<std::string> rootParts_;  // the root's components
};

// Installs host, resets the door, and gives the caller plenty of time: no
// status line, 240 minutes left. The door's hooks stay empty (nothing warns
// or hangs up on its own).
void ResetDoor(ConfinedHost& host);

// A call on COM1: the caller connected, Enter pressed on both sides every
// second for two minutes (so that a text waiting for Enter, ^A or a "more"
// prompt, goes on), and the line dropped half a minute later, so that only
// a wait that does not end on its own reaches the drop (the fake host's
// time limit, two hours, is far past it).
void ScheduleCall(platform::FakeHost& host);

// Aborts the fuzz run with a message (a finding that is no sanitizer report).
[[noreturn]] void Fail(const char* what);

}  // namespace fuzzsupport
