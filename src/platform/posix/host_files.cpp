/*
 * Wraps each call on the underlying files in the same frame: errno is cleared, the call runs, and
 * its result passes through a note step that returns it unchanged. A failure replaces the one
 * shared error record; a success leaves the earlier record standing. Calls that take a path report
 * that path, while calls that take a handle look up the door path stored when the handle was
 * opened or created.
 */
#include "platform/posix/host_files.h"

#include <cerrno>

namespace qova::rt {

namespace platform {

// Has to run as a statement of its own before the file call: that call is an argument of the note
// step, so clearing errno in there would wipe out the error just reported.
void HostFiles::Begin() { errno = 0; }

int HostFiles::Note(int rc, const char* call, const std::string& doorPath) {
  if (rc == dos_error::kOk) return rc;
  const int err = errno;  // before the path's translation can touch it
  last_ = HostError{rc, err, call, files_.LastHostPath(doorPath)};
  return rc;
}

// A handle that is negative or past the table still gets its failure recorded, with an empty path.
int HostFiles::NoteHandle(int rc, const char* call, int handle) {
  if (rc == dos_error::kOk) return rc;
  const int err = errno;
  const bool known = handle >= 0 && static_cast<std::size_t>(handle) < paths_.size();
  last_ = HostError{rc, err, call, known ? files_.HostPath(paths_[handle]) : std::string()};
  return rc;
}

// The table is indexed by handle and only grows: handle 5 on an empty table makes six slots, 0 to
// 4 blank. Closing leaves the slot filled, and the next open that returns the same number
// overwrites it.
void HostFiles::Remember(int handle, const std::string& doorPath) {
  if (handle < 0) return;
  if (paths_.size() <= static_cast<std::size_t>(handle)) paths_.resize(handle + 1);
  paths_[handle] = doorPath;
}

int HostFiles::Open(const std::string& path, Access access, Share share, int* handle) {
  Begin();
  const int rc = Note(files_.Open(path, access, share, handle), "open", path);
  if (rc == dos_error::kOk) Remember(*handle, path);
  return rc;
}

int HostFiles::Create(const std::string& path, int* handle) {
  Begin();
  const int rc = Note(files_.Create(path, handle), "create", path);
  if (rc == dos_error::kOk) Remember(*handle, path);
  return rc;
}

int HostFiles::CreateTemp(const std::string& beside, int* handle, std::string* tempPath) {
  Begin();
  // On failure there may be no temporary name to report, so the detail shows the pattern beside
  // the target; on success the real name is remembered.
  const int rc = Note(files_.CreateTemp(beside, handle, tempPath), "create", beside + ".*");
  if (rc == dos_error::kOk) Remember(*handle, *tempPath);
  return rc;
}

int HostFiles::Read(int handle, void* buf, std::size_t n, std::size_t* got) {
  Begin();
  return NoteHandle(files_.Read(handle, buf, n, got), "read", handle);
}

int HostFiles::Write(int handle, const void* buf, std::size_t n) {
  Begin();
  return NoteHandle(files_.Write(handle, buf, n), "write", handle);
}

int HostFiles::Seek(int handle, int64_t pos) {
  Begin();
  return NoteHandle(files_.Seek(handle, pos), "seek", handle);
}

int HostFiles::SeekEnd(int handle) {
  Begin();
  return NoteHandle(files_.SeekEnd(handle), "seek", handle);
}

int HostFiles::Size(int handle, int64_t* size) {
  Begin();
  return NoteHandle(files_.Size(handle, size), "stat", handle);
}

int HostFiles::Sync(int handle) {
  Begin();
  return NoteHandle(files_.Sync(handle), "sync", handle);
}

int HostFiles::LockExclusive(int handle) {
  Begin();
  return NoteHandle(files_.LockExclusive(handle), "lock", handle);
}

int HostFiles::Close(int handle) {
  Begin();
  return NoteHandle(files_.Close(handle), "close", handle);
}

int HostFiles::Append(const std::string& path, const void* bytes, std::size_t n) {
  Begin();
  return Note(files_.Append(path, bytes, n), "append", path);
}

int HostFiles::Delete(const std::string& path) {
  Begin();
  return Note(files_.Delete(path), "delete", path);
}

// Saves errno before the two path translations, which could change it.
int HostFiles::NoteRename(int rc, const std::string& from, const std::string& to) {
  if (rc == dos_error::kOk) return rc;
  const int err = errno;
  last_ = HostError{rc, err, "rename", files_.HostPath(from) + " -> " + files_.HostPath(to)};
  return rc;
}

int HostFiles::Rename(const std::string& from, const std::string& to) {
  Begin();
  return NoteRename(files_.Rename(from, to), from, to);
}

int HostFiles::RenameUnflushed(const std::string& from, const std::string& to) {
  Begin();
  return NoteRename(files_.RenameUnflushed(from, to), from, to);
}

int HostFiles::FlushDirectoryOf(const std::string& path) {
  Begin();
  return Note(files_.FlushDirectoryOf(path), "sync directory", path);
}

int HostFiles::ChangeDir(const std::string& path) {
  Begin();
  return Note(files_.ChangeDir(path), "chdir", path);
}

}  // namespace platform

}  // namespace qova::rt
