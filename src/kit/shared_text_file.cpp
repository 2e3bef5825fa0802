// A text file every node shares: read without waiting, changed under the
// lock of its own lock file and replaced in one rename.
#include "qova/shared_text_file.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "kit/door_end.h"
#include "platform/host.h"
#include "qova/door.h"
#include "services/activity_log.h"
#include "services/lock_wait.h"
#include "sysop/watchdogs.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

namespace {

// The most of a shared file that is read.
constexpr int64_t kMostRead = 1024 * 1024;

// Opens path in the given mode; a missing file is created empty first, and
// the new file's own handle (read/write, deny-none: the same sharing) is
// the one used. Only a missing file: creating truncates, so a file that is
// there but cannot be opened is a fatal error, never emptied.
void OpenOrCreate(bbsfiles::File& file, const std::string& path, platform::Access access,
                  ErrorPlace where) {
  const PString name(path);
  const int error = file.Open(name, access, platform::Share::kDenyNone);
  if (error == platform::dos_error::kOk) return;
  if (error != platform::dos_error::kFileNotFound) CheckIo(error, where);
  CheckIo(file.Create(name), where);
}

// Cuts a text into its first lines as it is read, piece by piece: a line
// ends at CR, LF or CR LF (also when the CR ends one piece and the LF
// begins the next), ^Z ends the text, and a line keeps its first 255
// characters.
class LineCutter {
 public:
  explicit LineCutter(std::size_t maxLines) : maxLines_(maxLines) {}

  // Takes the next bytes of the text; false once it needs no more of it.
  bool Take(const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (ended_ || lines_.size() >= maxLines_) return false;
      const char c = bytes[i];
      if (std::exchange(afterCr_, false) && c == '\n') continue;
      if (c == '\x1a') {
        ended_ = true;
      } else if (c == '\r' || c == '\n') {
        lines_.push_back(std::move(line_));
        line_.clear();
        open_ = false;
        afterCr_ = c == '\r';
      } else {
        open_ = true;
        if (line_.size() < PString::kCapacity) line_ += c;
      }
    }
    return !ended_ && lines_.size() < maxLines_;
  }
  // The lines, a last one without its line end included.
  std::vector<std::string> Finish() {
    if (open_ && lines_.size() < maxLines_) lines_.push_back(std::move(line_));
    return std::move(lines_);
  }

 private:
  std::size_t maxLines_;
  std::vector<std::string> lines_;
  std::string line_;
  bool open_ = false;     // line_ has begun
  bool afterCr_ = false;  // the last byte ended a line with CR
  bool ended_ = false;    // ^Z came
};

// The lock every changing door holds from its fresh read of the file to the
// rename. It lives on a file of its own: a lock on the data file would stay
// with the old file when the new one is renamed over it, and a door waiting
// on it would then read the old file. Closing the lock file (also on the way
// out of a failed change) releases the lock.
class ChangeLock {
 public:
  ChangeLock(const std::string& directory, const std::string& name, ErrorPlace where) {
    CheckIo(file_.OpenLock(PString(directory + name)), where);
    const int error = WaitForExclusiveLock(file_.Handle(), PString(name));
    // Another node's change can hold the lock for a long time (a door
    // stopped in the middle of it): the wait gives way to the BBS's stop
    // request, a lost carrier and the time running out, and gives up after
    // its bound; the door then ends, the file left as it was.
    if (error != platform::dos_error::kOk && platform::TheClock().StopRequested()) RunWatchdogs();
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
  NewFile(const std::string& beside, ErrorPlace where) : where_(where) {
    CheckIo(file_.CreateTemp(PString(beside), &path_), where_);
  }
  ~NewFile() override {
    file_.Abandon();
    if (!renamed_ && !path_.empty()) platform::TheFiles().DeleteFile(path_);
  }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  void Write(const std::vector<std::string>& lines) override {
    std::string bytes;
    for (const std::string& line : lines) {
      bytes += line;
      bytes += "\r\n";
    }
    if (!bytes.empty()) CheckIo(platform::TheFiles().WriteFile(file_.Handle(), bytes.data(), bytes.size()), where_);
  }
  // Flushes and closes the file and renames it over target in one step;
  // the directory's flush is the caller's (FlushDirectoryOf).
  void Commit(const std::string& target) {
    CheckIo(platform::TheFiles().SyncFile(file_.Handle()), where_);
    file_.Close();
    CheckIo(platform::TheFiles().RenameFileUnflushed(path_, target), where_);
    renamed_ = true;
  }

 private:
  ErrorPlace where_;
  std::string path_;
  bbsfiles::File file_;
  bool renamed_ = false;
};

}  // namespace


SharedTextFile::SharedTextFile(std::string fileName, std::string lockName)
    : fileName_(std::move(fileName)), lockName_(std::move(lockName)) {}

std::string SharedTextFile::Path() const { return DoorDirectory() + fileName_; }

std::vector<std::string> SharedTextFile::ReadLines(std::size_t maxLines, CallSite site) const {
  const ErrorPlace where(site.file, site.line);
  kit::CallGoesOn();
  bbsfiles::File file;
  OpenOrCreate(file, Path(), platform::Access::kRead, where);
  platform::Host& host = platform::TheHost();
  // A change reads the file under its lock, so it is read as it is now in
  // one read of its size (the file is only ever replaced by a rename, never
  // written in place). A file larger than a piece is read on only until its
  // first maxLines lines are there, and never past kMostRead: a file without
  // line ends (a huge sparse one, say) would otherwise be read whole, under
  // the lock that every node's change waits for.
  int64_t size = 0;
  CheckIo(host.Files().FileSize(file.Handle(), &size), where);
  constexpr int64_t kLargestPiece = 64 * 1024;
  std::string piece(static_cast<std::size_t>(std::min(size, kLargestPiece)), '\0');
  LineCutter lines(maxLines);
  int64_t left = std::min(size, kMostRead);
  bool wantsMore = true;
  while (left > 0 && wantsMore) {
    const std::size_t want = static_cast<std::size_t>(std::min<int64_t>(left, kLargestPiece));
    std::size_t got = 0;
    CheckIo(host.Files().ReadFile(file.Handle(), piece.data(), want, &got), where);
    wantsMore = lines.Take(piece.data(), got) && got == want;
    left -= static_cast<int64_t>(got);
  }
  // Cut at the bound while it still wanted lines: the sysop hears of it.
  if (wantsMore && size > kMostRead) {
    WriteLogLine(PString(fileName_) + " is longer than 1 MB: only its first 1 MB was read");
  }
  file.Close();
  return lines.Finish();
}

void SharedTextFile::Change(
    std::size_t maxLines,
    const std::function<void(const std::vector<std::string>& current, NewLines& out)>& change,
    CallSite site) const {
  const ErrorPlace where(site.file, site.line);
  kit::CallGoesOn();
  // The new file is made before the lock is taken: making it depends on
  // nothing another node changes, and every node waiting for the lock
  // waits for what the holder does under it. Under the lock only what must
  // be one node after another: the fresh read, the new lines, the file's
  // flush and the rename. A door that ends while it waits removes its new
  // file again (out is destroyed after lock).
  NewFile out(Path(), where);
  {
    const ChangeLock lock(DoorDirectory(), lockName_, where);
    // Read afresh under the lock: another node may have changed it since.
    const std::vector<std::string> current = ReadLines(maxLines, site);
    change(current, out);
    out.Commit(Path());
  }
  // The directory's flush comes after the lock is given back: the next
  // node reads the renamed file at once and need not wait for this disk
  // write too. A crash before it leaves the old file or the new one, each
  // whole, and the change is done only once it is on the disk.
  CheckIo(platform::TheFiles().FlushDirectoryOf(Path()), where);
}

bool SharedTextFile::Check(std::vector<std::string>* lines) const {
  platform::Host& host = platform::TheHost();
  const std::string path = Path();
  const bool exists = host.Files().FileExists(path);
  const bool dirWritable = host.Files().MayWrite(door.doorDir.str());
  std::string line = fileName_ + ": " + host.Files().HostPath(path);
  if (exists) {
    line += dirWritable && host.Files().MayWrite(path) ? ", writable" : ", NOT writable: nothing can be saved";
  } else {
    line += dirWritable ? ", not there yet (made at the first call)" : ", missing and its directory is not writable";
  }
  lines->push_back(line);
  if (exists || dirWritable) return true;
  lines->push_back(fileName_ + " cannot be created in " + host.Files().HostPath(door.doorDir.str()));
  return false;
}

}  // namespace qova
