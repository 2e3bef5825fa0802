// The node's status files. USERON.BBS is shared by every node: opened
// deny-none, only the caller's own record touched, never held open.
// USERDOES.n says what the caller on node n is doing (multi-node systems
// only). PAGESTAT.RA is the BBS's paging switch.
#include "services/node_files.h"

#include <algorithm>

#include "core/bbs_file_io.h"
#include "core/clock_text.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "services/lock_wait.h"
#include "util/text_utils.h"

namespace qova::rt {

using platform::Access;
using platform::Share;

namespace {

// The node's activity text, and how many times it was written.
struct NodeActivityState {
  PString text;
  uint32_t changes = 0;
};

NodeActivityState& Activity() {
  static NodeActivityState state;
  return state;
}

PString UserOnPath() { return door.raPath + "UserOn.BBS"; }
PString PageStatPath() { return door.raPath + "PageStat.RA"; }

// The node files' directory: CONFIG.RA's node-files path, else the RA directory.
PString NodeFilesDir() {
  const PString dir = door.config.Get(config::nodeFilesPath);
  return dir.empty() ? door.raPath : AddBackslash(dir);
}

PString UserDoesPath(int node = door.nodeNumber) { return NodeFilesDir() + "UserDoes." + IntToStr(node); }

// The first line of a node's activity file, "" when it has none.
PString ReadUserDoes(int node) {
  bbsfiles::File f;
  if (f.Open(UserDoesPath(node), Access::kRead, Share::kDenyNone) != platform::dos_error::kOk) return PString();
  bbsfiles::LineReader lines(f);
  PString line;
  if (!lines.ReadLine(&line, 70)) line = PString();
  f.Abandon();
  return line;
}

}  // namespace

void FindUserOnRecord() {
  bbsfiles::File f;
  if (f.Open(UserOnPath(), Access::kRead, Share::kDenyNone) != platform::dos_error::kOk) return;
  const PString name = door.exitInfo.Get(exitinfo::userName);
  // Every record is looked at: the last one with the caller's exact name wins.
  // A piece of a record at the end of the file is not a record. The
  // records come a block of them at a time.
  constexpr std::size_t kBlockRecords = 16;
  uint8_t block[kBlockRecords * useron::kSize];
  UserOnImage rec;
  uint32_t index = 0;
  for (;;) {
    const std::size_t records = bbsfiles::ReadUpTo(f, block, sizeof block) / useron::kSize;
    for (std::size_t i = 0; i < records; ++i, ++index) {
      std::copy_n(block + i * useron::kSize, useron::kSize, rec.data());
      if (rec.Get(useron::name) == name) {
        door.nodeNumber = rec.Get(useron::line);
        door.userOnIndex = index;
        door.userOnFound = true;
        door.userOnRecord = rec;
      }
    }
    if (records < kBlockRecords) break;  // the end of the file
  }
  f.Close();
}

void WriteUserOnRecord() {
  if (!door.userOnFound) return;
  door.userOnRecord.Set(useron::name, door.exitInfo.Get(exitinfo::userName));
  door.userOnRecord.Set(useron::handle, door.exitInfo.Get(exitinfo::handle));
  door.userOnRecord.Set(useron::location, door.exitInfo.Get(exitinfo::location));
  bbsfiles::File f;
  if (f.Open(UserOnPath(), Access::kReadWrite, Share::kDenyNone) != platform::dos_error::kOk) return;
  CheckIo(platform::TheFiles().SeekFile(f.Handle(), static_cast<int64_t>(door.userOnIndex) * useron::kSize));
  CheckIo(platform::TheFiles().WriteFile(f.Handle(), door.userOnRecord.data(), useron::kSize));
  f.Close();
}

std::vector<NodeEntry> ReadWhoIsOn() {
  std::vector<NodeEntry> on;
  bbsfiles::File f;
  if (f.Open(UserOnPath(), Access::kRead, Share::kDenyNone) != platform::dos_error::kOk) return on;
  UserOnImage record;
  for (std::size_t i = 0; i < kMostUserOnRecords; ++i) {
    std::size_t got = 0;
    if (platform::TheFiles().ReadFile(f.Handle(), record.data(), useron::kSize, &got) != platform::dos_error::kOk ||
        got != useron::kSize)
      break;
    const PString name = record.Get(useron::name);
    if (name.empty()) continue;
    NodeEntry entry;
    entry.node = record.Get(useron::line);
    entry.name = name;
    entry.handle = record.Get(useron::handle);
    entry.location = record.Get(useron::location);
    entry.doing = ReadUserDoes(entry.node);
    if (entry.doing.empty()) entry.doing = record.Get(useron::statusText);
    on.push_back(entry);
  }
  f.Abandon();
  return on;
}

int LeaveNodeMessage(int node, const std::string& message) {
  const PString path = NodeFilesDir() + "NODE" + IntToStr(node) + ".RA";
  // Writers on every node take the message file's lock in turn; the reader
  // takes the file whole (it deletes it as it opens it), and each message
  // goes in one append, so no message is ever seen in part or mixed.
  bbsfiles::File lock;
  int error = lock.OpenLock(NodeFilesDir() + "NODE" + IntToStr(node) + ".LCK");
  if (error != platform::dos_error::kOk) return error;
  error = WaitForExclusiveLock(lock.Handle(), PString("NODE" + IntToStr(node).str() + ".LCK"));
  if (error != platform::dos_error::kOk) return error;
  return platform::TheFiles().AppendToFile(path.str(), message.data(), message.size());
}

const PString& NodeActivity() { return Activity().text; }

uint32_t NodeActivityChanges() { return Activity().changes; }

void ResetNodeFiles() { Activity() = NodeActivityState{}; }

void WriteUserDoes(const PString& text) {
  const PString line = text.substr(0, 70) + "\r\n";
  // The sysop's seat lists it too, single-node or not.
  Activity().text = text.substr(0, 70);
  ++Activity().changes;
  if (!door.config.Get(config::multiNode)) return;
  platform::Host& host = platform::TheHost();
  int h = -1;
  if (host.Files().CreateFile(UserDoesPath().str(), &h) != platform::dos_error::kOk) return;
  host.Files().WriteFile(h, line.data(), line.size());  // nothing here is worth stopping the door for
  host.Files().CloseFile(h);
}

void DeleteUserDoes() { platform::TheFiles().DeleteFile(UserDoesPath().str()); }

namespace {

// A number StrToInt reads as 0 that really is zero: a sign, then "0"s or "$" and "0"s.
bool IsZeroNumber(const PString& s) {
  std::size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
  if (s[i] == '$') ++i;
  if (i >= s.size()) return false;
  for (; i < s.size(); ++i)
    if (s[i] != '0') return false;
  return true;
}

}  // namespace

uint8_t ReadPageStatus() {
  bbsfiles::File f;
  if (f.Open(PageStatPath(), Access::kRead, Share::kDenyNone) != platform::dos_error::kOk) return 1;
  PString line;
  bbsfiles::LineReader(f).ReadLine(&line, 255);
  f.Close();
  // Only leading spaces are skipped: any other blank before or after the
  // number makes the line invalid.
  std::size_t start = 0;
  while (start < line.size() && line[start] == ' ') ++start;
  PString number = line.substr(start);
  if (number.empty() || IsBlank(number.front()) || IsBlank(number.back())) return 1;
  int32_t v = StrToInt(number);
  if (v == 0 && !IsZeroNumber(number)) return 1;
  return static_cast<uint8_t>(v & 0xFF);
}

void WritePageStatus(uint8_t value) {
  platform::Host& host = platform::TheHost();
  int h = -1;
  CheckIo(host.Files().CreateFile(PageStatPath().str(), &h));
  const PString line = IntToStr(value) + "\r\n";
  int err = host.Files().WriteFile(h, line.data(), line.size());
  int closeErr = host.Files().CloseFile(h);
  CheckIo(err);
  CheckIo(closeErr);
}

namespace {

// Texts compared byte by byte; a prefix is smaller than the longer text.
bool Less(const PString& a, const PString& b) { return a.view() < b.view(); }

}  // namespace

bool PagingAllowed() {
  const uint8_t w = platform::TheClock().Date().weekday % 7;
  switch (ReadPageStatus()) {
    case 2: return false;
    case 3: return true;
    default: break;  // 1, and any other value, as 1: the paging hours decide
  }
  const PString start = door.config.Get(config::PagingStart(w));
  const PString end = door.config.Get(config::PagingEnd(w));
  const PString now = TimeString(false, false);
  if (Less(start, end)) return Less(start, now) && Less(now, end);
  return Less(start, now) || Less(now, end);
}

}  // namespace qova::rt
