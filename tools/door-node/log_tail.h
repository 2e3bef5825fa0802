// The lines the doors add to the BBS's activity log, shown as they come.
// Only a regular file is followed: a FIFO, a device or a directory in the
// log's place is never opened for reading (it would stop door-node), and
// door-node says once that it shows nothing from it.
#pragma once

#include <cstdint>
#include <string>

namespace doornode {

class LogTail {
 public:
  // Starts at the log's present end: only what is added later is shown.
  explicit LogTail(std::string path);
  // Prints the lines added since the last look ("  log: ..." each).
  void ShowNewLines();

 private:
  // The log opened for reading without waiting, when it is a regular file;
  // -1 otherwise (said once on standard error).
  int OpenRegular();

  std::string path_;
  int64_t seen_ = 0;
  bool warned_ = false;
};

}  // namespace doornode
