/*
 * Answers the FileSystem calls by handing them to one HostFiles object and returning its results
 * as they come. Opening, moving data, locking, deleting, renaming and changing directory go
 * through HostFiles, which keeps the detail LastFileError gives back. Questions about a path or
 * the current directory go past it to the PosixFiles below.
 */
#include "platform/posix/posix_file_system.h"

#include <unistd.h>

namespace qova::rt {

namespace platform {

int PosixFileSystem::OpenFile(const std::string& path, Access access, Share share, int* handle) {
  return files_.Open(path, access, share, handle);
}
int PosixFileSystem::CreateFile(const std::string& path, int* handle) { return files_.Create(path, handle); }
int PosixFileSystem::CreateTempFile(const std::string& beside, int* handle, std::string* tempPath) {
  return files_.CreateTemp(beside, handle, tempPath);
}
int PosixFileSystem::ReadFile(int handle, void* buf, std::size_t n, std::size_t* got) {
  return files_.Read(handle, buf, n, got);
}
int PosixFileSystem::WriteFile(int handle, const void* buf, std::size_t n) { return files_.Write(handle, buf, n); }
int PosixFileSystem::SeekFile(int handle, int64_t pos) { return files_.Seek(handle, pos); }
int PosixFileSystem::SeekFileEnd(int handle) { return files_.SeekEnd(handle); }
int PosixFileSystem::FileSize(int handle, int64_t* size) { return files_.Size(handle, size); }
int PosixFileSystem::SyncFile(int handle) { return files_.Sync(handle); }
int PosixFileSystem::CloseFile(int handle) { return files_.Close(handle); }
int PosixFileSystem::OpenLockFile(const std::string& path, int* handle) { return files_.OpenLock(path, handle); }
int PosixFileSystem::TryLockFileExclusive(int handle) { return files_.TryLockExclusive(handle); }
int PosixFileSystem::AppendToFile(const std::string& path, const void* bytes, std::size_t n) {
  return files_.Append(path, bytes, n);
}
int PosixFileSystem::DeleteFile(const std::string& path) { return files_.Delete(path); }
int PosixFileSystem::RenameFile(const std::string& from, const std::string& to) { return files_.Rename(from, to); }
// Until FlushDirectoryOf is called for the target's path, a power loss may undo the rename.
int PosixFileSystem::RenameFileUnflushed(const std::string& from, const std::string& to) {
  return files_.RenameUnflushed(from, to);
}
int PosixFileSystem::FlushDirectoryOf(const std::string& path) { return files_.FlushDirectoryOf(path); }
// A link counts as itself, so one whose target is gone still exists; any failure on the way reads
// as false.
bool PosixFileSystem::FileExists(const std::string& path) { return files_.Posix().Exists(path); }
// A name that matches nothing still translates to kOk, as spelled, and it is access() that then
// fails: a file not made yet gives false even where the door could create it. access() judges by
// the process's real user, not the effective one.
bool PosixFileSystem::MayWrite(const std::string& path) {
  std::string host;
  return files_.Posix().Translate(path, &host) == dos_error::kOk && ::access(host.c_str(), W_OK) == 0;
}
std::string PosixFileSystem::HostPath(const std::string& path) { return files_.Posix().HostPath(path); }
std::string PosixFileSystem::CurrentDir() { return files_.Posix().CurrentDir(); }
int PosixFileSystem::ChangeDir(const std::string& path) { return files_.ChangeDir(path); }
HostError PosixFileSystem::LastFileError() { return files_.LastError(); }

}  // namespace platform

}  // namespace qova::rt
