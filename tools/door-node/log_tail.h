// The lines the doors add to the BBS's activity log, shown as they come.
#pragma once

#include <fstream>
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

 private:
  std::string path_;
  std::streamoff seen_ = 0;
};

}  // namespace doornode
