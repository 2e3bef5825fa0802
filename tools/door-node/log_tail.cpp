#include "door-node/log_tail.h"

#include <fcntl.h>
#include <sys/inotify.h>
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
  const std::size_t slash = path_.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path_.substr(0, slash == 0 ? 1 : slash);
  name_ = slash == std::string::npos ? path_ : path_.substr(slash + 1);
  watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch_ >= 0 &&
      ::inotify_add_watch(watch_, dir.c_str(), IN_MODIFY | IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
    ::close(watch_);
    watch_ = -1;
  }
  const int fd = OpenRegular();
  if (fd < 0) return;
  seen_ = SizeOf(fd);
  ::close(fd);
}

LogTail::~LogTail() {
  if (watch_ >= 0) ::close(watch_);
}

bool LogTail::TakeChanges() {
  alignas(inotify_event) char buf[4096];
  bool ours = false;
  for (;;) {
    const ssize_t n = ::read(watch_, buf, sizeof buf);
    if (n <= 0) return ours;
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      if (e->len > 0 && name_ == e->name) ours = true;
      if ((e->mask & IN_Q_OVERFLOW) != 0) ours = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
    }
  }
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
