// The host's files on a POSIX file system, for both hosts: the FileSystem
// entries over HostFiles (which keeps the last failure's detail) and the
// PosixFiles below it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "platform/posix/host_files.h"

namespace qova::rt {

namespace platform {

class PosixFileSystem : public FileSystem {
 public:
  // env looks up DOOR_DRIVE_X; ownCwd as PosixFiles has it.
  explicit PosixFileSystem(PosixFiles::EnvLookup env, std::string ownCwd = "")
      : files_(std::move(env), std::move(ownCwd)) {}

  int OpenFile(const std::string& path, Access access, Share share, int* handle) override;
  int CreateFile(const std::string& path, int* handle) override;
  int CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) override;
  int ReadFile(int handle, void* buf, std::size_t n, std::size_t* got) override;
  int WriteFile(int handle, const void* buf, std::size_t n) override;
  int SeekFile(int handle, int64_t pos) override;
  int SeekFileEnd(int handle) override;
  int FileSize(int handle, int64_t* size) override;
  int SyncFile(int handle) override;
  int CloseFile(int handle) override;
  int OpenLockFile(const std::string& path, int* handle) override;
  int TryLockFileExclusive(int handle) override;
  int AppendToFile(const std::string& path, const void* bytes, std::size_t n) override;
  int DeleteFile(const std::string& path) override;
  int RenameFile(const std::string& from, const std::string& to) override;
  int RenameFileUnflushed(const std::string& from, const std::string& to) override;
  int FlushDirectoryOf(const std::string& path) override;
  bool FileExists(const std::string& path) override;
  bool MayWrite(const std::string& path) override;
  std::string HostPath(const std::string& path) override;
  std::string CurrentDir() override;
  int ChangeDir(const std::string& path) override;
  HostError LastFileError() override;

  HostFiles& Detail() { return files_; }
  PosixFiles& Posix() { return files_.Posix(); }
  const PosixFiles& Posix() const { return files_.Posix(); }

 private:
  HostFiles files_;
};

}  // namespace platform

}  // namespace qova::rt
