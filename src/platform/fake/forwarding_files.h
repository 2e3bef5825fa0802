// A file system that hands every call on to another one: the base of a
// test's own files that watch or refuse a few calls and leave the rest to
// the fake host's (a FakeHost subclass returns it from Files()).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"

namespace qova::rt {

namespace platform {

// Passes each file call straight to another file system and returns that one's result unchanged,
// so a subclass overrides just the calls it wants to watch or refuse. It keeps no state beyond the
// reference to the wrapped object: handles, positions and the last error all live there. Calls go
// one way, so work the wrapped object does inside itself never comes back through a subclass's
// overrides.
class ForwardingFiles : public FileSystem {
 public:
  // inner must outlive this object.
  explicit ForwardingFiles(FileSystem& inner) : inner_(inner) {}

  // The handle written here is the inner one's own; an override that hands out its own numbers
  // must also take over the calls that use them.
  int OpenFile(const std::string& path, Access access, Share share, int* handle) override {
    return inner_.OpenFile(path, access, share, handle);
  }
  int CreateFile(const std::string& path, int* handle) override { return inner_.CreateFile(path, handle); }
  int CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) override {
    return inner_.CreateTempFile(beside, handle, tempPath);
  }
  int ReadFile(int handle, void* buf, std::size_t n, std::size_t* got) override {
    return inner_.ReadFile(handle, buf, n, got);
  }
  // Over the fake host's files, only writes that get this far count for FailWritesAfter: with n =
  // 2, a write refused by an override leaves the count at 2, the next one passes and the one after
  // fails.
  int WriteFile(int handle, const void* buf, std::size_t n) override { return inner_.WriteFile(handle, buf, n); }
  int SeekFile(int handle, int64_t pos) override { return inner_.SeekFile(handle, pos); }
  int SeekFileEnd(int handle) override { return inner_.SeekFileEnd(handle); }
  int FileSize(int handle, int64_t* size) override { return inner_.FileSize(handle, size); }
  int SyncFile(int handle) override { return inner_.SyncFile(handle); }
  int CloseFile(int handle) override { return inner_.CloseFile(handle); }
  int OpenLockFile(const std::string& path, int* handle) override { return inner_.OpenLockFile(path, handle); }
  int TryLockFileExclusive(int handle) override { return inner_.TryLockFileExclusive(handle); }
  // Goes to inner as one call, so overriding OpenFile or WriteFile does not catch an append.
  int AppendToFile(const std::string& path, const void* bytes, std::size_t n) override {
    return inner_.AppendToFile(path, bytes, n);
  }
  int DeleteFile(const std::string& path) override { return inner_.DeleteFile(path); }
  int RenameFile(const std::string& from, const std::string& to) override { return inner_.RenameFile(from, to); }
  // Separate from RenameFile: a test that watches renames has to override both.
  int RenameFileUnflushed(const std::string& from, const std::string& to) override {
    return inner_.RenameFileUnflushed(from, to);
  }
  int FlushDirectoryOf(const std::string& path) override { return inner_.FlushDirectoryOf(path); }
  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool MayWrite(const std::string& path) override { return inner_.MayWrite(path); }
  std::string HostPath(const std::string& path) override { return inner_.HostPath(path); }
  std::string CurrentDir() override { return inner_.CurrentDir(); }
  int ChangeDir(const std::string& path) override { return inner_.ChangeDir(path); }
  // A call an override refuses without forwarding leaves this answer as it was.
  HostError LastFileError() override { return inner_.LastFileError(); }

 private:
  FileSystem& inner_;
};

}  // namespace platform

}  // namespace qova::rt
