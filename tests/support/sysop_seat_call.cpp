/*
 * Runs the door between two simulated seats and lets a test wait on either. The constructor lays
 * out the tree, the caller's record and a copy of the program; ChangeExitInfo and ChangeConfig
 * edit those files before Start launches the door and creates door_ and caller_, which the waits
 * need. The waits go through Until or WaitExit, whose Pump reads both seats and feeds the caller's
 * new bytes to caller_screen_. exit_info_before_ stays as the baseline for judging what the door
 * wrote back.
 */
#include "support/sysop_seat_call.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>

namespace e2e {
namespace {

namespace fs = std::filesystem;

std::string Lower(std::string s) {
  // The unsigned char parameter matters: tolower is undefined for a negative char other than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

}  // namespace

bbstree::TreeOptions SysopSeatCall::RemoteCaller() {
  bbstree::TreeOptions o;
  o.baud = 38400;
  o.multiNode = true;
  return o;
}

SysopSeatCall::SysopSeatCall(const bbstree::TreeOptions& options) : root_(FreshDir("sysop-seat")) {
  tree_ = bbstree::MakeTree(root_ + "/bbs", options);
  // Paging switched on: by the tree's paging hours (08:00 to 22:00) the
  // status line's [PAGE ON] would change with the time of day.
  bbstree::WriteText(tree_.pageStatFile, "3\r\n");
  exit_info_before_ = bbstree::MakeExitInfo(options);
  exit_info_before_.Set(exitinfo::timeOfCreation, PString("--:--"));
  bbstree::WriteImage(tree_.exitInfoFile, exit_info_before_);
  fs::create_directories(DoorDir());
  fs::copy_file(BinDir() + "/rumour", DoorDir() + "rumour");
}

SysopSeatCall::~SysopSeatCall() {
  // The door goes before its directory, so it cannot write into a tree that is being removed.
  door_.reset();
  caller_.reset();
  fs::remove_all(root_);
}

void SysopSeatCall::ChangeExitInfo(const std::function<void(ExitInfoImage&)>& change) {
  // The baseline itself is edited, so ExitInfoWrittenBack does not count the change as the door's,
  // and a second call builds on the first.
  change(exit_info_before_);
  bbstree::WriteImage(tree_.exitInfoFile, exit_info_before_);
}

void SysopSeatCall::ChangeConfig(const std::function<void(ConfigImage&)>& change) {
  std::vector<uint8_t> bytes = bbstree::ReadBytes(tree_.configFile);
  ConfigImage config;
  // On a size mismatch ASSERT_EQ returns from this function before change runs, and the file stays
  // as it was; the calling test itself goes on.
  ASSERT_EQ(bytes.size(), config.Raw().size());
  std::copy(bytes.begin(), bytes.end(), config.Raw().begin());
  change(config);
  bbstree::WriteImage(tree_.configFile, config);
}

void SysopSeatCall::Start(const std::vector<std::pair<std::string, std::string>>& env) {
  SocketLine line = MakeSocketPair();
  DoorOptions o;
  o.program = DoorDir() + "rumour";
  o.cwd = NodeDir();
  o.env = {{"RA", tree_.raDir}, {"DOOR_COM1", "fd:3"}};
  o.env.insert(o.env.end(), env.begin(), env.end());
  o.callerFd = line.door;
  o.sysopTerminal = true;
  // The size is read here, so SysopTerminalSize has to be called before Start.
  o.sysopRows = sysop_rows_;
  o.sysopCols = sysop_cols_;
  door_ = std::make_unique<DoorProcess>(o);
  ::close(line.door);
  caller_ = std::make_unique<ByteReader>(line.caller);
}

void SysopSeatCall::FeedCaller() {
  const std::string& got = caller_->Received();
  // Feeding a byte twice would repeat its cursor moves and scrolling, so just the new tail goes
  // in: with 120 bytes received and 100 fed, the last 20.
  if (got.size() > caller_fed_) {
    caller_screen_.Feed(std::string_view(got).substr(caller_fed_));
    caller_fed_ = got.size();
  }
}

void SysopSeatCall::Pump(int ms) {
  caller_->Pump(ms);
  FeedCaller();
  door_->PumpSysop(ms);
}

bool SysopSeatCall::Until(const std::function<bool()>& done, int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  // The condition is tested before the deadline, so one that already holds succeeds even with ms
  // 0, and the last pump's bytes are still judged. Short slices keep one quiet seat from holding
  // up the other: with 4 ms left, the pump gets 4 rather than 10.
  for (;;) {
    if (done()) return true;
    if (MsLeft(deadline) == 0) return false;
    Pump(std::min(10, MsLeft(deadline)));
  }
}

bool SysopSeatCall::WaitCaller(const std::string& text, int ms, std::size_t from) {
  return Until([&] { return caller_->Received().find(text, from) != std::string::npos; }, ms);
}

bool SysopSeatCall::WaitSysopRow(int row, const std::string& text, int ms) {
  return Until([&] { return SysopRow(row).find(text) != std::string::npos; }, ms);
}

// A row not drawn yet lacks the text too, so wait for the text to appear before waiting for it to
// go.
bool SysopSeatCall::WaitSysopRowLacks(int row, const std::string& text, int ms) {
  return Until([&] { return SysopRow(row).find(text) == std::string::npos; }, ms);
}

// Two blank screens agree as well; wait for some of the picture first if that matters.
bool SysopSeatCall::SeatsAgree(int ms) {
  return Until(
      [&] {
        const vtjudge::TerminalScreen& sysop = door_->SysopScreen();
        for (int row = 1; row <= 23; ++row)
          for (int col = 1; col <= 80; ++col)
            if (caller_screen_.Char(col, row) != sysop.Char(col, row) ||
                caller_screen_.Attr(col, row) != sysop.Attr(col, row))
              return false;
        return true;
      },
      ms);
}

bool SysopSeatCall::CallerGotNothingSince(std::size_t from, int ms) {
  const std::string echo = "x\b \b";
  caller_->Send("x\b");
  WaitCaller(echo, ms, from);
  // Anything sent earlier would stand ahead of the echo and make the tail longer than these 4
  // bytes; a missing echo leaves it different too, so WaitCaller's result needs no check of its
  // own.
  return caller_->Received().substr(from) == echo;
}

int SysopSeatCall::WaitExit(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    int code = door_->Wait(0);
    if (code >= 0) {
      // Bytes the door sent just before ending may still be on the line; this read takes them in
      // so that the caller's screen includes them.
      caller_->Pump(0);
      FeedCaller();
      return code;
    }
    if (MsLeft(deadline) == 0) return -1;
    Pump(10);
  }
}

ExitInfoImage SysopSeatCall::ExitInfoNow() const {
  ExitInfoImage image;
  std::string bytes = ReadFile(tree_.exitInfoFile);
  // A short file leaves the rest of the image as constructed and a long one is cut off, so
  // ExitInfoWrittenBack checks the size itself first.
  std::copy_n(bytes.begin(), std::min(bytes.size(), image.Raw().size()), image.Raw().begin());
  return image;
}

::testing::AssertionResult SysopSeatCall::ExitInfoWrittenBack(const std::vector<std::string_view>& changed) const {
  std::string bytes = ReadFile(tree_.exitInfoFile);
  if (bytes.size() != exitinfo::kSize)
    return ::testing::AssertionFailure() << "EXITINFO.BBS has " << bytes.size() << " bytes";
  ExitInfoImage after = ExitInfoNow();
  std::string time = after.Get(exitinfo::timeOfCreation).str();
  if (!IsClockTime(time))
    return ::testing::AssertionFailure() << "not written back: time of creation \"" << time << "\"";
  // One flag per byte of the record: a field at offset 10 with width 3 frees bytes 10, 11 and 12.
  std::vector<bool> mayChange(exitinfo::kSize, false);
  auto allow = [&](std::string_view name) {
    for (const records::FieldInfo& f : exitinfo::kFields)
      if (f.name == name) {
        for (std::size_t i = f.offset; i < f.offset + f.Width(); ++i) mayChange[i] = true;
        return true;
      }
    return false;
  };
  allow("timeOfCreation");
  // An unknown name fails the check, so a misspelt field is reported as such and not as an
  // unexpected change.
  for (std::string_view name : changed)
    if (!allow(name)) return ::testing::AssertionFailure() << "no field " << name;
  for (std::size_t i = 0; i < exitinfo::kSize; ++i) {
    if (mayChange[i] || after.Raw()[i] == exit_info_before_.Raw()[i]) continue;
    std::string field = "a byte of no field";
    // The field is looked up just to name the byte in the message; the first differing byte ends
    // the check.
    for (const records::FieldInfo& f : exitinfo::kFields)
      if (i >= f.offset && i < f.offset + f.Width()) field = std::string(f.name);
    return ::testing::AssertionFailure() << "byte " << i << " (" << field << ") changed from "
                                         << int(exit_info_before_.Raw()[i]) << " to " << int(after.Raw()[i]);
  }
  return ::testing::AssertionSuccess();
}

std::string SysopSeatCall::Log() const { return ReadFile(tree_.logFile); }

bool SysopSeatCall::UserDoesExists() const {
  // The directory is scanned because opening a fixed name would find one spelling where file names
  // are case-sensitive.
  for (const auto& entry : fs::directory_iterator(tree_.raDir))
    if (Lower(entry.path().filename().string()) == "userdoes.1") return true;
  return false;
}

std::string SysopSeatCall::CallerTail() const {
  // Before Start there is no reader, and the tail is empty.
  const std::string& got = caller_ ? caller_->Received() : std::string();
  return got.size() > 300 ? got.substr(got.size() - 300) : got;
}

}  // namespace e2e
