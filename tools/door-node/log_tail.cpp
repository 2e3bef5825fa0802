#include "door-node/log_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <iostream>
#include <string_view>

#include "platform/cp437.h"

using namespace qova::rt;

namespace doornode {

namespace {

// What is read of the log at one look at the most; the rest at the next.
constexpr int64_t kMostPerLook = 1 << 20;

int64_t SizeOf(int fd) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

LogTail::LogTail(std::string path) : path_(std::move(path)) {
  const int fd = OpenRegular();
  if (fd < 0) return;
  seen_ = SizeOf(fd);
  ::close(fd);
}

int LogTail::OpenRegular() {
  // Looked at first, then opened without blocking and looked at again: a
  // FIFO put in its place meanwhile is opened at once and let go.
  struct stat st {};
  if (::stat(path_.c_str(), &st) != 0) return -1;
  int fd = S_ISREG(st.st_mode) ? ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) : -1;
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    fd = -1;
  }
  if (fd < 0 && !S_ISREG(st.st_mode) && !warned_) {
    std::cerr << "door-node: the activity log " << path_ << " is not a regular file: its lines are not shown"
              << std::endl;
    warned_ = true;
  }
  return fd;
}

void LogTail::ShowNewLines(std::ostream& out) {
  const int fd = OpenRegular();
  if (fd < 0) return;
  const int64_t size = SizeOf(fd);
  if (size < seen_) seen_ = 0;
  std::string added;
  if (size > seen_) {
    added.resize(static_cast<std::size_t>(std::min(size - seen_, kMostPerLook)));
    const ssize_t n = ::pread(fd, added.data(), added.size(), static_cast<off_t>(seen_));
    added.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  seen_ += static_cast<int64_t>(added.size());
  // Each line is shown as its glyphs (no byte of it can act on the
  // terminal) and cut after kMaxShown characters.
  std::string_view lines(added);
  while (!lines.empty()) {
    const std::size_t nl = lines.find('\n');
    std::string_view line = lines.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool cut = line.size() > kMaxShown;
    if (cut) line = line.substr(0, kMaxShown);
    out << "  log: " << platform::Cp437Glyphs(line) << (cut ? " ..." : "") << "\n";
    lines.remove_prefix(nl == std::string_view::npos ? lines.size() : nl + 1);
  }
  out.flush();
}

}  // namespace doornode
