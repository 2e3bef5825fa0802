#include "door-node/log_tail.h"

#include "platform/cp437.h"

using namespace qova::rt;

namespace doornode {

LogTail::LogTail(std::string path) : path_(std::move(path)) {
  std::ifstream in(path_, std::ios::binary | std::ios::ate);
  if (in) seen_ = in.tellg();
}

void LogTail::ShowNewLines(std::ostream& out) {
  std::ifstream in(path_, std::ios::binary);
  if (!in) return;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < seen_) seen_ = 0;
  if (size == seen_) return;
  in.seekg(seen_);
  std::string line;
  bool cut = false;
  auto show = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxShown) {
      line.resize(kMaxShown);
      cut = true;
    }
    out << "  log: " << platform::Cp437Glyphs(line) << (cut ? " ..." : "") << "\n";
    line.clear();
    cut = false;
  };
  // Up to the size seen now: a line being written meanwhile waits for the next look.
  std::streamoff left = size - seen_;
  char c;
  while (left > 0 && in.get(c)) {
    --left;
    if (c == '\n') {
      show();
    } else if (line.size() <= kMaxShown) {
      line += c;  // one more than shown, for a CR that ends the line
    } else {
      cut = true;
    }
  }
  if (!line.empty() || cut) show();
  seen_ = size;
  out.flush();
}

}  // namespace doornode
