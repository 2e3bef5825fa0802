/*
 * Prints whatever was appended to a file since the previous look, by remembering the byte offset
 * reached.
 */
#include "door-node/log_tail.h"

#include <iostream>

namespace doornode {

LogTail::LogTail(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary | std::ios::ate);
  if (in) seen_ = in.tellg();
}

void LogTail::ShowNewLines() {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // The file is shorter than what was already seen, so it is read again from its start.
  if (size < seen_) seen_ = 0;
  if (size == seen_) return;
  in.seekg(seen_);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::cout << "  log: " << line << "\n";
  }
  seen_ = size;
  std::cout.flush();
}

}  // namespace doornode
