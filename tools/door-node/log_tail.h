// The lines the doors add to the BBS's activity log, shown as they come.
#pragma once

#include <fstream>
#include <string>

namespace doornode {

class LogTail {
 public:
  // Starts at the log's present end: only what is added later is shown.
  explicit LogTail(std::string path);
  // Prints the lines added since the last look ("  log: ..." each).
  void ShowNewLines();

 private:
  std::string path_;
  std::streamoff seen_ = 0;
};

}  // namespace doornode
