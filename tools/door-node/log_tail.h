// The lines the doors add to the BBS's activity log, shown as they come.
// Only a regular file is followed: a FIFO, a device or a directory in the
// log's place is never opened for reading (it would stop door-node), and
// door-node says once that it shows nothing from it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <string>

namespace doornode {

class LogTail {
 public:
  // Starts at the log's present end: only what is added later is shown.
  explicit LogTail(std::string path);
  // Prints the lines added since the last look ("  log: ..." each). The
  // log's texts are CP437 and carry callers' words: each line is shown as
  // its glyphs (no byte of it can act on the terminal) and cut after
  // kMaxShown characters.
  void ShowNewLines(std::ostream& out = std::cout);

  static constexpr std::size_t kMaxShown = 300;

  // A descriptor that becomes readable when the log may have grown (an
  // inotify watch on its directory: door-node then sleeps until a door
  // writes, instead of looking every so often); -1 when there is none.
  int ChangeFd() const { return watch_; }
  // Takes what the descriptor said; true when it was about the log.
  bool TakeChanges();
  ~LogTail();
  LogTail(const LogTail&) = delete;
  LogTail& operator=(const LogTail&) = delete;

 private:
  // The log opened for reading without waiting, when it is a regular file;
  // -1 otherwise (said once on standard error).
  int OpenRegular();

  std::string path_;
  int64_t seen_ = 0;
  bool warned_ = false;
  int watch_ = -1;
  std::string name_;  // the log's name in its directory
};

}  // namespace doornode
