// The files object itself: its current directory, its table of handles,
// its stop check.
#include "platform/posix/posix_files.h"

#include <unistd.h>

#include "platform/posix/posix_files_internal.h"

namespace qova::rt {

namespace platform {

// own_cwd_ is declared before cwd_, so it tests ownCwd before the move empties it; keep that
// order. Trailing separators go, but a lone one stays: "/srv/bbs/" becomes "/srv/bbs", "/" is
// kept.
PosixFiles::PosixFiles(EnvLookup env, std::string ownCwd)
    : env_(std::move(env)), own_cwd_(!ownCwd.empty()), cwd_(std::move(ownCwd)) {
  while (cwd_.size() > 1 && IsSep(cwd_.back())) cwd_.pop_back();
}

PosixFiles::~PosixFiles() {
  for (Entry& e : entries_) {
    if (e.fd >= 0) ::close(e.fd);
  }
}

// The pointer is good only until AddEntry next grows the table.
PosixFiles::Entry* PosixFiles::Find(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= entries_.size()) return nullptr;
  Entry& e = entries_[handle];
  return e.fd >= 0 ? &e : nullptr;
}

// A closed handle's number is given out again, lowest first: with 0, 1 and 2 open, closing 1 makes
// the next open 1. The position starts at 0, so fd must be freshly opened and not yet read or
// moved.
int PosixFiles::AddEntry(int fd, Access access, int64_t size, LookWindow::Mark sized) {
  const Entry entry{fd, access, 0, size, sized};
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].fd < 0) {
      entries_[i] = entry;
      return static_cast<int>(i);
    }
  }
  entries_.push_back(entry);
  return static_cast<int>(entries_.size() - 1);
}

void PosixFiles::SetStopCheck(StopCheck stop) { stop_ = std::move(stop); }

std::size_t PosixFiles::OpenCount() const {
  std::size_t n = 0;
  for (const Entry& e : entries_) n += e.fd >= 0;
  return n;
}

}  // namespace platform

}  // namespace qova::rt
