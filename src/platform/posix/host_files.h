// The host's file entries over PosixFiles, keeping the detail of the last
// one that failed (the system's error number, the call and the host path)
// for FileSystem::LastFileError. PosixFileSystem, the files of both hosts,
// hands its calls to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/posix/posix_files.h"

namespace qova::rt {

namespace platform {

class HostFiles {
 public:
  HostFiles(PosixFiles::EnvLookup env, std::string ownCwd = "") : files_(std::move(env), std::move(ownCwd)) {}

  int Open(const std::string& path, Access access, Share share, int* handle);
  int Create(const std::string& path, int* handle);
  int CreateTemp(const std::string& beside, int* handle, std::string* tempPath);
  int Read(int handle, void* buf, std::size_t n, std::size_t* got);
  int Write(int handle, const void* buf, std::size_t n);
  int Seek(int handle, int64_t pos);
  int SeekEnd(int handle);
  int Size(int handle, int64_t* size);
  int Sync(int handle);
  int OpenLock(const std::string& path, int* handle);
  int TryLockExclusive(int handle);
  int Close(int handle);
  int Append(const std::string& path, const void* bytes, std::size_t n);
  int Delete(const std::string& path);
  int Rename(const std::string& from, const std::string& to);
  int RenameUnflushed(const std::string& from, const std::string& to);
  int FlushDirectoryOf(const std::string& path);
  int ChangeDir(const std::string& path);

  // The last failure's detail (dosError 0 when none is known).
  const HostError& LastError() const { return last_; }
  // Forgets it: a failure that did not come from the files (a test's
  // injected fault) has no detail of its own.
  void ForgetLastError() { last_ = HostError{}; }

  PosixFiles& Posix() { return files_; }
  const PosixFiles& Posix() const { return files_; }

 private:
  // Starts a call: errno cleared, so a failure by the door's own rule (a
  // handle that is not open) is told from one the system reported.
  void Begin();
  // Ends a call on path with result rc; returns rc.
  int Note(int rc, const char* call, const std::string& doorPath);
  int NoteHandle(int rc, const char* call, int handle);
  void Remember(int handle, const std::string& doorPath);
  // Ends a rename with result rc, its detail naming both paths; returns rc.
  int NoteRename(int rc, const std::string& from, const std::string& to);

  PosixFiles files_;
  std::vector<std::string> paths_;  // the door path of each handle, for the detail
  HostError last_;
};

}  // namespace platform

}  // namespace qova::rt
