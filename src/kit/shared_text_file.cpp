// A text file every node shares: read without waiting, changed under the
// lock of its own lock file and replaced in one rename.
#include "qova/shared_text_file.h"

#include <utility>

#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/door_state.h"
#include "platform/host.h"
#include "qova/door.h"
#include "sysop/watchdogs.h"

namespace {

// Opens path in the given mode; a missing file is created empty first, and
// the new file's own handle (read/write, deny-none: the same sharing) is
// the one used. Only a missing file: creating truncates, so a file that is
// there but cannot be opened is a fatal error, never emptied.
void OpenOrCreate(bbsfiles::File& file, const std::string& path, platform::Access access,
                  std::source_location where) {
  const PString name(path);
  const int error = file.Open(name, access, platform::Share::kDenyNone);
  if (error == platform::dos_error::kOk) return;
  if (error != platform::dos_error::kFileNotFound) CheckIo(error, where);
  CheckIo(file.Create(name), where);
}

// The lock every changing door holds from its fresh read of the file to the
// rename. It lives on a file of its own: a lock on the data file would stay
// with the old file when the new one is renamed over it, and a door waiting
// on it would then read the old file. Closing the lock file (also on the way
// out of a failed change) releases the lock.
class ChangeLock {
 public:
  ChangeLock(const std::string& path, std::source_location where) {
    OpenOrCreate(file_, path, platform::Access::kReadWrite, where);
    platform::Host& host = platform::TheHost();
    const int error = host.LockFileExclusive(file_.Handle());
    // Another node's change can hold the lock for a long time (a door
    // stopped in the middle of it): the BBS's stop request ends the wait,
    // and the door then ends as that request asks, the file left as it was.
    if (error != platform::dos_error::kOk && host.StopRequested()) RunWatchdogs();
    CheckIo(error, where);
  }

 private:
  bbsfiles::File file_;
};

// The new file of a change, beside the file it replaces and with a name
// nobody can plant a link under: removed again unless it was renamed into
// place, so a failed change leaves nothing behind.
class NewFile final : public qova::NewLines {
 public:
  NewFile(const std::string& beside, std::source_location where) : where_(where) {
    CheckIo(file_.CreateTemp(PString(beside), &path_), where_);
  }
  ~NewFile() override {
    file_.Abandon();
    if (!renamed_ && !path_.empty()) platform::TheHost().DeleteFile(path_);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(const std::vector<std::string>& lines) override {
    std::string bytes;
    for (const std::string& line : lines) {
      bytes += line;
      bytes += "\r\n";
    }
    if (!bytes.empty()) CheckIo(platform::TheHost().WriteFile(file_.Handle(), bytes.data(), bytes.size()), where_);
  }
  // Flushes, closes and renames the file over target in one step.
  void Commit(const std::string& target) {
    CheckIo(platform::TheHost().SyncFile(file_.Handle()), where_);
    file_.Close();
    CheckIo(platform::TheHost().RenameFile(path_, target), where_);
    renamed_ = true;
  }

 private:
  std::source_location where_;
  std::string path_;
  bbsfiles::File file_;
  bool renamed_ = false;
};

}  // namespace

namespace qova {

SharedTextFile::SharedTextFile(std::string fileName, std::string lockName)
    : fileName_(std::move(fileName)), lockName_(std::move(lockName)) {}

std::string SharedTextFile::Path() const { return DoorDirectory() + fileName_; }

std::vector<std::string> SharedTextFile::ReadLines(std::size_t maxLines, std::source_location where) const {
  bbsfiles::File file;
  OpenOrCreate(file, Path(), platform::Access::kRead, where);
  bbsfiles::LineReader reader(file);
  std::vector<std::string> lines;
  PString line;
  while (lines.size() < maxLines && reader.ReadLine(&line, PString::kCapacity)) lines.push_back(line.str());
  file.Close();
  return lines;
}

void SharedTextFile::Change(
    std::size_t maxLines,
    const std::function<void(const std::vector<std::string>& current, NewLines& out)>& change,
    std::source_location where) const {
  // The new file is made before the lock is taken: making it depends on
  // nothing another node changes, and every node waiting for the lock
  // waits for what the holder does under it. Under the lock only what must
  // be one node after another: the fresh read, the new lines, the flush and
  // the rename. A door that ends while it waits removes its new file
  // again (out is destroyed after lock).
  NewFile out(Path(), where);
  const ChangeLock lock(DoorDirectory() + lockName_, where);
  // Read afresh under the lock: another node may have changed it since.
  const std::vector<std::string> current = ReadLines(maxLines, where);
  change(current, out);
  out.Commit(Path());
}

bool SharedTextFile::Check(std::vector<std::string>* lines) const {
  platform::Host& host = platform::TheHost();
  const std::string path = Path();
  const bool exists = host.FileExists(path);
  const bool dirWritable = host.MayWrite(door.doorDir.str());
  std::string line = fileName_ + ": " + host.HostPath(path);
  if (exists) {
    line += dirWritable && host.MayWrite(path) ? ", writable" : ", NOT writable: nothing can be saved";
  } else {
    line += dirWritable ? ", not there yet (made at the first call)" : ", missing and its directory is not writable";
  }
  lines->push_back(line);
  if (exists || dirWritable) return true;
  lines->push_back(fileName_ + " cannot be created in " + host.HostPath(door.doorDir.str()));
  return false;
}

}  // namespace qova
