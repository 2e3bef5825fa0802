// A remote call watched from the sysop's seat, on the built door: a BBS tree
// made by bbstree (multi-node, so the node's activity file exists during the
// call), the door's own copy in its own directory (its RUMOUR.DAT is the
// test's), the caller on a socket pair as COM1 (fd 3), and the sysop's
// terminal a pseudo-terminal judged by libvterm. The caller's bytes are fed
// to a second libvterm screen, so both seats can be compared cell by cell.
//
// Every wait pumps both sides: a door drawing the sysop's screen would block
// on a full pseudo-terminal while the test waits on the caller, and the
// other way round.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string_view>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ra-files/bbstree.h"
#include "support/e2e_door.h"
#include "support/vterm_screen.h"

using namespace qova::rt;

namespace e2e {

class SysopSeatCall {
 public:
  // A caller at 38400 bps with ANSI on node 1 of a multi-node tree.
  static bbstree::TreeOptions RemoteCaller();

  explicit SysopSeatCall(const bbstree::TreeOptions& options = RemoteCaller());
  ~SysopSeatCall();  // a door still running is killed, the directory removed
  SysopSeatCall(const SysopSeatCall&) = delete;
  SysopSeatCall& operator=(const SysopSeatCall&) = delete;

  // Changes the caller's record before the door starts (as the BBS wrote it).
  void ChangeExitInfo(const std::function<void(ExitInfoImage&)>& change);
  // Changes the tree's CONFIG.RA before the door starts.
  void ChangeConfig(const std::function<void(ConfigImage&)>& change);
  // The sysop's terminal size at the start (80 x 25 unless set).
  void SysopTerminalSize(int rows, int cols) {
    sysop_rows_ = rows;
    sysop_cols_ = cols;
  }
  // Starts the door; extra environment on top of RA and DOOR_COM1=fd:3.
  void Start(const std::vector<std::pair<std::string, std::string>>& env = {});

  DoorProcess& Door() { return *door_; }
  ByteReader& Caller() { return *caller_; }
  // What the caller's terminal shows of the bytes received so far.
  vtjudge::TerminalScreen& CallerScreen() { return caller_screen_; }
  std::string CallerRow(int row) const { return caller_screen_.RowText(row); }
  std::string SysopRow(int row) const { return door_->SysopRow(row); }

  // Reads both sides once, waiting up to ms on each.
  void Pump(int ms = 5);
  // Pumps both sides until done() holds; false at the deadline.
  bool Until(const std::function<bool()>& done, int ms = 15000);
  // The caller has received text (anywhere since the call began, or after
  // the offset `from` into Caller().Received()).
  bool WaitCaller(const std::string& text, int ms = 15000, std::size_t from = 0);
  bool WaitSysopRow(int row, const std::string& text, int ms = 15000);
  bool WaitSysopRowLacks(int row, const std::string& text, int ms = 15000);
  // Pumps both sides until rows 1-23 of the two seats show the same
  // characters in the same colours (the sysop's copy of the caller's
  // picture is whole); false at the deadline.
  bool SeatsAgree(int ms = 15000);
  // The caller types a key and rubs it out again; true when all the caller
  // received since `from` is that key's echo and its rubbing out: a check
  // that a sysop's key before it sent the caller nothing, which does not
  // wait for the line to go quiet.
  bool CallerGotNothingSince(std::size_t from, int ms = 15000);
  // The door's exit code once it has ended (pumping both sides), -1 at the deadline.
  int WaitExit(int ms = 30000);

  const bbstree::Tree& Tree() const { return tree_; }
  std::string NodeDir() const { return tree_.nodeDirs.at(0); }
  std::string DoorDir() const { return root_ + "/doors/rumour/"; }
  std::string RumourFile() const { return DoorDir() + "RUMOUR.DAT"; }
  // The caller's EXITINFO.BBS as it is on disk now, and as the BBS wrote it
  // (with "--:--" as its time of creation, so a write-back always shows).
  ExitInfoImage ExitInfoNow() const;
  // The door wrote the record back: its time of creation is a time HH:MM,
  // and every byte outside the fields named (by their layout names) is as
  // the BBS wrote it.
  ::testing::AssertionResult ExitInfoWrittenBack(const std::vector<std::string_view>& changed = {}) const;
  std::string Log() const;
  // The node's activity file (USERDOES.1, whatever its case) exists.
  bool UserDoesExists() const;
  // The last of what the caller received, for failure messages (the door's
  // standard error is the sysop's terminal, not a file).
  std::string CallerTail() const;

 private:
  void FeedCaller();

  std::string root_;
  bbstree::Tree tree_;
  ExitInfoImage exit_info_before_;
  std::unique_ptr<DoorProcess> door_;
  std::unique_ptr<ByteReader> caller_;
  vtjudge::TerminalScreen caller_screen_{25, 80};
  std::size_t caller_fed_ = 0;
  int sysop_rows_ = 25, sysop_cols_ = 80;
};

}  // namespace e2e
