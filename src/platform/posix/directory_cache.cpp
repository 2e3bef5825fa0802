#include "platform/posix/directory_cache.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "platform/posix/interrupted_calls.h"

namespace qova::rt {

namespace platform {
namespace {

char Fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Fold(a[i]) != Fold(b[i])) return false;
  }
  return true;
}

std::string Join(const std::string& dir, const std::string& name) {
  return dir == "/" ? "/" + name : dir + "/" + name;
}

// dir and name of a host path ("/" for a name right below the root).
void Split(const std::string& path, std::string* dir, std::string* name) {
  const std::size_t slash = path.rfind('/');
  *dir = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  *name = slash == std::string::npos ? path : path.substr(slash + 1);
}

bool Same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

long long Nanoseconds(const timespec& t) { return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec; }

// How far the clock must have moved past a directory's last change before
// a change made after the read is sure to show in its times: the file
// system's granularity. Its times are whole multiples of it, so it is
// taken as the largest power of ten (up to a second) both times are
// multiples of; times of whole seconds are taken as FAT's two.
long long Granularity(const struct stat& st) {
  const long a = st.st_mtim.tv_nsec, b = st.st_ctim.tv_nsec;
  if (a == 0 && b == 0) return 2000000000LL;
  long long g = 1;
  while (g < 1000000000LL && a % (g * 10) == 0 && b % (g * 10) == 0) g *= 10;
  return g;
}

}  // namespace

DirectoryCache::Listing* DirectoryCache::Read(const std::string& dir) {
  listings_.erase(dir);
  const LookWindow::Mark seen = window_.Now();
  // The clock before the directory is looked at: a change after this
  // instant gets times at or past it.
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  const int fd = RetryInterrupted([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
  if (fd < 0) {
    read_error_ = errno;
    return nullptr;
  }
  ++reads_;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    read_error_ = errno;
    ::close(fd);
    return nullptr;
  }
  Listing listing;
  listing.seen = seen;
  listing.stamp = Stamp{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim};
  const long long changed = std::max(Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim));
  // The clock is the kernel's coarse one, the one file times come from:
  // once it is a granule past the last change, any later change shows.
  listing.trusted = Nanoseconds(now) >= changed + Granularity(st);
  alignas(dirent64) char buf[32768];
  for (;;) {
    const ssize_t n = RetryInterrupted([&] { return ::getdents64(fd, buf, sizeof buf); });
    if (n < 0) {
      read_error_ = errno;
      ::close(fd);
      return nullptr;
    }
    if (n == 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const dirent64*>(buf + at);
      at += e->d_reclen;
      if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
      listing.entries.push_back(Entry{e->d_name, e->d_type});
    }
  }
  ::close(fd);
  return &(listings_[dir] = std::move(listing));
}

bool DirectoryCache::Unchanged(const std::string& dir, Listing& listing) {
  if (!listing.trusted) return false;
  const LookWindow::Mark seen = window_.Now();
  ++looks_;
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return false;
  const Stamp& s = listing.stamp;
  if (st.st_dev != s.dev || st.st_ino != s.ino || !Same(st.st_mtim, s.mtime) || !Same(st.st_ctim, s.ctime))
    return false;
  listing.seen = seen;
  return true;
}

std::optional<std::string> DirectoryCache::Match(const std::string& dir, Listing& listing, std::string_view name,
                                                 bool wantDir) {
  auto leadsToDir = [&](Entry& e) {
    if (e.type == DT_DIR) return true;
    if (e.type != DT_LNK && e.type != DT_UNKNOWN) return false;
    if (e.isDir < 0) {
      struct stat st;
      e.isDir = ::stat(Join(dir, e.name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    return e.isDir == 1;
  };
  // The name as spelled wins; of the others the smallest, so the choice
  // never depends on the order the directory lists them in.
  const Entry* best = nullptr;
  for (Entry& e : listing.entries) {
    if (!SameIgnoringCase(e.name, name)) continue;
    if (wantDir && !leadsToDir(e)) continue;
    if (e.name == name) return e.name;
    if (!best || e.name < best->name) best = &e;
  }
  if (!best) return std::nullopt;
  return best->name;
}

std::optional<std::string> DirectoryCache::Find(const std::string& dir, std::string_view name, bool wantDir,
                                                bool* remembered, bool* unreadable) {
  *remembered = false;
  *unreadable = false;
  miss_seen_ = false;
  auto it = listings_.find(dir);
  Listing* listing = it == listings_.end() ? nullptr : &it->second;
  if (listing && std::exchange(listing->ahead, false)) {
    // Read just now for this lookup: what it holds is as sure as a read here.
    auto m = Match(dir, *listing, name, wantDir);
    miss_seen_ = !m;
    return m;
  }
  if (listing) {
    if (auto m = Match(dir, *listing, name, wantDir)) {
      *remembered = true;
      return m;
    }
    // Read or found unchanged a moment ago (the door has not waited since):
    // as good as a look now.
    if (window_.Holds(listing->seen) || Unchanged(dir, *listing)) {
      miss_seen_ = true;
      return std::nullopt;
    }
  }
  listing = Read(dir);
  if (!listing) {
    *unreadable = true;
    return std::nullopt;
  }
  auto m = Match(dir, *listing, name, wantDir);
  miss_seen_ = !m;
  return m;
}

std::optional<std::string> DirectoryCache::Remembered(const std::string& dir, std::string_view name, bool wantDir) {
  auto it = listings_.find(dir);
  if (it == listings_.end()) return std::nullopt;
  return Match(dir, it->second, name, wantDir);
}

std::optional<std::string> DirectoryCache::KnownChild(const std::string& dir, std::string_view name) const {
  // The set is ordered: dir's children are the paths from dir + "/" up to
  // dir + "0" ('/' + 1), their own children among them.
  const std::string from = dir == "/" ? "/" : dir + "/";
  const std::string to = dir == "/" ? "0" : dir + "0";
  for (auto it = directories_.lower_bound(from); it != directories_.end() && *it < to; ++it) {
    std::string_view child = std::string_view(*it).substr(from.size());
    if (child.find('/') == std::string_view::npos && SameIgnoringCase(child, name)) return std::string(child);
  }
  return std::nullopt;
}

bool DirectoryCache::ReadAhead(const std::string& path) {
  Listing* listing = Read(path);
  if (!listing) return false;
  listing->ahead = true;
  directories_.insert(path);
  return true;
}

bool DirectoryCache::IsDirectory(const std::string& path) {
  if (directories_.count(path)) return true;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  directories_.insert(path);
  return true;
}

void DirectoryCache::NamedBySystem(const std::string& path) {
  for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
    directories_.insert(path.substr(0, end));
    if (end == std::string::npos) break;
  }
}

void DirectoryCache::Added(const std::string& path) {
  std::string dir, name;
  Split(path, &dir, &name);
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& listing = it->second;
  listing.trusted = false;
  for (const Entry& e : listing.entries) {
    if (e.name == name) return;
  }
  listing.entries.push_back(Entry{name, DT_REG});
}

void DirectoryCache::Removed(const std::string& path) {
  std::string dir, name;
  Split(path, &dir, &name);
  directories_.erase(path);
  auto it = listings_.find(dir);
  if (it == listings_.end()) return;
  Listing& listing = it->second;
  listing.trusted = false;
  std::erase_if(listing.entries, [&](const Entry& e) { return e.name == name; });
}

void DirectoryCache::Forget(const std::string& dir) { listings_.erase(dir); }

void DirectoryCache::Clear() {
  listings_.clear();
  directories_.clear();
}

}  // namespace platform

}  // namespace qova::rt
