// Door paths to host paths: drive letters, separators, every component
// found whatever its case; the current directory.
#include "platform/posix/posix_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/posix_files_internal.h"

namespace qova::rt {

namespace platform {

namespace {

// The components of path, as views into it.
std::vector<std::string_view> SplitComponents(const std::string& path) {
  std::vector<std::string_view> out;
  out.reserve(8);
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !IsSep(path[i])) continue;
    if (i > start) out.emplace_back(path.data() + start, i - start);
    start = i + 1;
  }
  return out;
}

std::string Join(const std::string& dir, std::string_view name) {
  std::string out;
  out.reserve(dir.size() + 1 + name.size());
  out += dir;
  if (dir != "/") out += '/';
  out += name;
  return out;
}

}  // namespace

std::string PosixFiles::CurrentDir() const {
  if (own_cwd_) return cwd_;
  // Only ChangeDir moves the process's current directory: what the system
  // said is good until then.
  if (!cwd_cache_.empty()) return cwd_cache_;
  char buf[PATH_MAX];
  if (!::getcwd(buf, sizeof buf)) return "/";
  dirs_.NamedBySystem(buf);
  cwd_cache_ = buf;
  return cwd_cache_;
}

int PosixFiles::Translate(const std::string& path, std::string* host) const {
  if (path.empty()) {
    *host = CurrentDir();
    return dos_error::kFileNotFound;
  }
  int dosError = dos_error::kOk;
  std::string full;
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    char letter = static_cast<char>(path[0] & ~0x20);
    std::optional<std::string> base = env_ ? env_(std::string("DOOR_DRIVE_") + letter) : std::nullopt;
    if (!base || base->empty()) {
      dosError = dos_error::kPathNotFound;
      base = "/";
    }
    full = *base + "/" + path.substr(2);
  } else if (IsSep(path[0])) {
    full = path;
  } else {
    full = CurrentDir() + "/" + path;
  }

  const std::vector<std::string_view> parts = SplitComponents(full);
  int err = TranslateParts(parts, host, dosError);
  if (contradicted_) {
    // Something kept turned out gone (a directory on the way removed or
    // renamed): everything is looked at afresh.
    dirs_.Clear();
    err = TranslateParts(parts, host, dosError);
  }
  last_path_ = path;
  last_host_ = *host;
  return err;
}

// The host path made so far, and where each of its components starts (its
// slash), so that ".." takes one back off.
struct PosixFiles::PathWalk {
  explicit PathWalk(const std::vector<std::string_view>& parts) {
    std::size_t longest = 1;  // the host path is no longer than its components
    for (std::string_view part : parts) longest += part.size() + 1;
    resolved.reserve(longest);
    starts.reserve(parts.size());
  }
  void Push(std::string_view name) {
    starts.push_back(resolved.size() == 1 ? 0 : resolved.size());
    if (resolved.size() > 1) resolved += '/';
    resolved += name;
  }
  void Back() {
    if (starts.empty()) return;
    resolved.resize(starts.back() == 0 ? 1 : starts.back());
    starts.pop_back();
  }

  std::string resolved = "/";
  std::vector<std::size_t> starts;
  bool fromMemory = false;  // a component came from what the cache kept
};

int PosixFiles::TranslateParts(const std::vector<std::string_view>& parts, std::string* host, int err) const {
  contradicted_ = false;
  last_remembered_ = false;
  last_seen_ = LastSeen::kUnsure;
  PathWalk walk(parts);
  for (std::size_t i = 0; i < parts.size() && !contradicted_; ++i) {
    const std::string_view comp = parts[i];
    if (comp == ".") continue;
    if (comp == "..") {
      walk.Back();
      continue;
    }
    if (err != dos_error::kOk)
      walk.Push(comp);  // below a directory that is not there: as spelled
    else if (i + 1 == parts.size())
      PushLast(walk, comp);
    else if (!PushDirectory(walk, parts, i))
      err = dos_error::kPathNotFound;
  }
  *host = walk.resolved;
  return err;
}

void PosixFiles::PushLast(PathWalk& walk, std::string_view comp) const {
  // Any entry counts (a link too); one that matches nothing is a new
  // file, named as the door spells it.
  bool remembered = false, cannotRead = false;
  auto m = dirs_.Find(walk.resolved, comp, false, &remembered, &cannotRead);
  if (cannotRead) NoteUnreadable(walk);
  last_remembered_ = m && remembered;
  if (m && !remembered) last_seen_ = LastSeen::kPresent;
  if (!m && dirs_.MissSeen()) last_seen_ = LastSeen::kAbsent;
  walk.Push(m ? std::string_view(*m) : comp);
}

bool PosixFiles::PushDirectory(PathWalk& walk, const std::vector<std::string_view>& parts, std::size_t i) const {
  const std::string_view comp = parts[i];
  // The directory looked in: the walk's path itself, which changes only at
  // the push that ends this component.
  const std::string& dir = walk.resolved;
  const std::string exact = Join(dir, comp);
  if (dirs_.KnownDirectory(exact)) {
    walk.fromMemory = true;
    walk.Push(comp);
    return true;
  }
  if (auto m = dirs_.Remembered(dir, comp, true)) {
    walk.fromMemory = true;
    walk.Push(*m);
    return true;
  }
  if (auto m = dirs_.KnownChild(dir, comp)) {
    walk.fromMemory = true;
    walk.Push(*m);
    return true;
  }
  // The directory the last component is looked up in: reading it, which
  // that lookup needs, shows it is one without a look of its own first.
  const bool beforeLast = i + 2 == parts.size() && parts[i + 1] != "." && parts[i + 1] != "..";
  if (beforeLast && !dirs_.Listed(exact) && dirs_.ReadAhead(exact)) {
    walk.Push(comp);
    return true;
  }
  const bool notThere = beforeLast && !dirs_.Listed(exact) &&
                        (dirs_.ReadError() == ENOENT || dirs_.ReadError() == ENOTDIR);
  if (!notThere && dirs_.IsDirectory(exact)) {
    walk.Push(comp);
    return true;
  }
  bool remembered = false, cannotRead = false;
  if (auto m = dirs_.Find(dir, comp, true, &remembered, &cannotRead)) {
    walk.fromMemory = walk.fromMemory || remembered;
    walk.Push(*m);
    return true;
  }
  if (cannotRead) NoteUnreadable(walk);
  if (auto m = dirs_.Remembered(dir, comp, false))  // a file where a directory should be
    walk.Push(*m);
  else
    walk.Push(comp);
  return false;
}

// The directory could not be read: when it was known to be there, what
// was known is wrong.
void PosixFiles::NoteUnreadable(const PathWalk& walk) const {
  const int e = dirs_.ReadError();
  if (walk.fromMemory && (e == ENOENT || e == ENOTDIR)) contradicted_ = true;
}

std::string PosixFiles::LastHostPath(const std::string& path) const {
  return path == last_path_ ? last_host_ : HostPath(path);
}

std::string PosixFiles::HostPath(const std::string& path) const {
  std::string host;
  Translate(path, &host);
  return host;
}

void PosixFiles::KnowDirectoryOf(const std::string& path) const {
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos && slash > 0 && path[0] == '/') dirs_.NamedBySystem(path.substr(0, slash));
}

int PosixFiles::ChangeDir(const std::string& path) {
  cwd_cache_.clear();
  std::string host;
  if (Translate(path, &host) != dos_error::kOk) return dos_error::kPathNotFound;
  struct stat st;
  if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dos_error::kPathNotFound;
  if (own_cwd_) {
    cwd_ = host;
    return dos_error::kOk;
  }
  if (::chdir(host.c_str()) != 0) {
    int err = DosErrorFromErrno(errno, FileOp::kOther);
    return err == dos_error::kFileNotFound ? dos_error::kPathNotFound : err;
  }
  return dos_error::kOk;
}

}  // namespace platform

}  // namespace qova::rt
