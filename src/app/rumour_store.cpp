// The rumour store: reading RUMOUR.DAT and adding one rumour to it without
// ever losing another node's rumour or leaving a half-written file.
#include "app/rumour_store.h"

#include <string>
#include <vector>

#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/door_state.h"
#include "platform/host.h"
#include "sysop/watchdogs.h"

namespace {

std::string InDoorDir(const char* name) { return (door.doorDir + name).str(); }

// Creates path as an empty file; a failure is fatal.
void CreateEmpty(const std::string& path) {
  bbsfiles::File file;
  CheckIo(file.Create(PString(path)));
  file.Close();
}

// Opens path in the given mode; a missing file is created empty first. Only
// a missing file: creating truncates, so a file that is there but cannot be
// opened is a fatal error, never emptied.
void OpenOrCreate(bbsfiles::File& file, const std::string& path, platform::Access access) {
  const PString name(path);
  const int error = file.Open(name, access, platform::Share::kDenyNone);
  if (error == platform::dos_error::kOk) return;
  if (error != platform::dos_error::kFileNotFound) CheckIo(error);
  CreateEmpty(path);
  CheckIo(file.Open(name, access, platform::Share::kDenyNone));
}

// The lock every saving door holds from its fresh read of the file to the
// rename. It lives on a file of its own: a lock on RUMOUR.DAT would stay with
// the old file when the new one is renamed over it, and a door waiting on it
// would then read the old file. Closing the lock file (also on the way out
// of a failed save) releases the lock.
class SaveLock {
 public:
  SaveLock() {
    OpenOrCreate(file_, InDoorDir("RUMOUR.LCK"), platform::Access::kReadWrite);
    platform::Host& host = platform::TheHost();
    const int error = host.LockFileExclusive(file_.Handle());
    // Another node's save can hold the lock for a long time (a door stopped
    // in the middle of it): the BBS's stop request ends the wait, and the
    // door then ends as that request asks, RUMOUR.DAT left as it was.
    if (error != platform::dos_error::kOk && host.StopRequested()) RunWatchdogs();
    CheckIo(error);
  }

 private:
  bbsfiles::File file_;
};

// The temporary file of a save, beside the file it replaces and with a name
// nobody can plant a link under: removed again unless it was renamed into
// place, so a failed save leaves nothing behind.
class TempFile {
 public:
  explicit TempFile(const std::string& beside) { CheckIo(file_.CreateTemp(PString(beside), &path_)); }
  ~TempFile() {
    file_.Abandon();
    if (!renamed_ && !path_.empty()) platform::TheHost().DeleteFile(path_);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void Write(const std::vector<uint8_t>& bytes) {
    if (!bytes.empty()) CheckIo(platform::TheHost().WriteFile(file_.Handle(), bytes.data(), bytes.size()));
  }
  // Flushes, closes and renames the file over target in one step.
  void Commit(const std::string& target) {
    CheckIo(platform::TheHost().SyncFile(file_.Handle()));
    file_.Close();
    CheckIo(platform::TheHost().RenameFile(path_, target));
    renamed_ = true;
  }

 private:
  std::string path_;
  bbsfiles::File file_;
  bool renamed_ = false;
};

void AppendLine(std::vector<uint8_t>& out, const PString& line) {
  out.insert(out.end(), line.data(), line.data() + line.size());
  out.push_back('\r');
  out.push_back('\n');
}

}  // namespace

PString RumourFilePath() { return door.doorDir + "RUMOUR.DAT"; }

void LoadRumours(RumourTable& table) {
  bbsfiles::File file;
  OpenOrCreate(file, RumourFilePath().str(), platform::Access::kRead);
  bbsfiles::LineReader reader(file);
  // Line 1 is always there: an empty file reads as one empty line.
  if (!reader.ReadLine(&table.lines[0], PString::kCapacity)) table.lines[0].clear();
  table.lineCount = 1;
  // Lines after the 100th are not read.
  while (table.lineCount < kMaxRumourLines &&
         reader.ReadLine(&table.lines[table.lineCount], PString::kCapacity)) {
    ++table.lineCount;
  }
  file.Close();
}

void DropOldestRumour(RumourTable& table) {
  for (int i = 0; i + 1 < kMaxRumourLines; ++i) table.lines[i] = table.lines[i + 1];
  table.lineCount = kMaxRumourLines - 1;
}

PString CentredRumour(const PString& rumour) {
  const int pad = (kMaxRumourLength - static_cast<int>(rumour.size())) / 2;
  return PString(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + rumour;
}

void SaveRumours(RumourTable& table, const PString& newRumour) {
  const SaveLock lock;
  // Read afresh under the lock: another node may have saved since start-up.
  LoadRumours(table);
  if (table.lineCount == kMaxRumourLines) DropOldestRumour(table);

  TempFile temp(RumourFilePath().str());
  // An empty line 1 marks an empty file: nothing of it is written back.
  std::vector<uint8_t> kept;
  if (!table.lines[0].empty()) {
    for (int i = 0; i < table.lineCount; ++i) AppendLine(kept, table.lines[i]);
  }
  temp.Write(kept);
  std::vector<uint8_t> added;
  AppendLine(added, CentredRumour(newRumour));
  temp.Write(added);
  temp.Commit(RumourFilePath().str());
}
