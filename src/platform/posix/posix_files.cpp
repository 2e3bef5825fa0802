#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "platform/posix/interrupted_calls.h"

namespace qova::rt {

namespace platform {
namespace {

constexpr int kNotSameDevice = 17;  // DOS: rename across drives

bool IsSep(char c) { return c == '/' || c == '\\'; }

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

int SetLock(int fd, short type, bool wait, const PosixFiles::StopCheck& stop) {
  struct flock fl;
  std::memset(&fl, 0, sizeof fl);
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // the whole file, however long it grows
  int r = RetryInterrupted([&] { return ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl); }, stop);
  return r;
}

// A name no other process can guess: letters and digits from the system's
// random source.
std::string RandomSuffix() {
  static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::string out;
  for (int i = 0; i < 12; ++i) out += kChars[source() % (sizeof kChars - 1)];
  return out;
}

// Flushes the directory that holds path, so an entry a rename just changed
// survives a power loss. A file system that cannot flush a directory
// (EINVAL) has nothing to flush; a directory the door may not open for
// reading is left as it is.
int SyncDirectoryOf(const std::string& path, const PosixFiles::StopCheck& stop) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return dos_error::kOk;
  int r = RetryInterrupted([&] { return ::fsync(fd); }, stop);
  const int err = r == 0 || errno == EINVAL ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kWrite);
  ::close(fd);
  return err;
}

}  // namespace

int DosErrorFromErrno(int err, FileOp op) {
  switch (err) {
    case 0:
      return dos_error::kOk;
    case ENOENT:
      return dos_error::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return dos_error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return dos_error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EEXIST:
    case ENOTEMPTY:
    case EBUSY:
      return dos_error::kAccessDenied;
    case EBADF:
      return dos_error::kInvalidHandle;
    case EAGAIN:
      return dos_error::kSharingViolation;
    case EDEADLK:
    case ENOLCK:
      return dos_error::kLockViolation;
    case EXDEV:
      return kNotSameDevice;
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
      return dos_error::kDiskWriteError;
    case EIO:
      return op == FileOp::kWrite ? dos_error::kDiskWriteError : dos_error::kDiskReadError;
    default:
      break;
  }
  switch (op) {
    case FileOp::kRead:
      return dos_error::kDiskReadError;
    case FileOp::kWrite:
      return dos_error::kDiskWriteError;
    default:
      return dos_error::kAccessDenied;
  }
}

PosixFiles::PosixFiles(EnvLookup env, std::string ownCwd)
    : env_(std::move(env)), own_cwd_(!ownCwd.empty()), cwd_(std::move(ownCwd)) {
  while (cwd_.size() > 1 && IsSep(cwd_.back())) cwd_.pop_back();
}

PosixFiles::~PosixFiles() {
  for (Entry& e : entries_) {
    if (e.fd >= 0) ::close(e.fd);
  }
}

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

int PosixFiles::TranslateParts(const std::vector<std::string_view>& parts, std::string* host, int err) const {
  contradicted_ = false;
  last_remembered_ = false;
  last_seen_ = LastSeen::kUnsure;
  bool fromMemory = false;  // a component came from what the cache kept
  // The host path so far, and where each of its components starts (its
  // slash), so that ".." takes one back off.
  std::string resolved = "/";
  std::size_t longest = 1;  // the host path is no longer than its components
  for (std::string_view part : parts) longest += part.size() + 1;
  resolved.reserve(longest);
  std::vector<std::size_t> starts;
  starts.reserve(parts.size());
  auto push = [&](std::string_view name) {
    starts.push_back(resolved.size() == 1 ? 0 : resolved.size());
    if (resolved.size() > 1) resolved += '/';
    resolved += name;
  };
  // The directory could not be read: when it was known to be there, what
  // was known is wrong.
  auto unreadable = [&] {
    const int e = dirs_.ReadError();
    if (fromMemory && (e == ENOENT || e == ENOTDIR)) contradicted_ = true;
  };
  for (std::size_t i = 0; i < parts.size() && !contradicted_; ++i) {
    const std::string_view comp = parts[i];
    if (comp == ".") continue;
    if (comp == "..") {
      if (!starts.empty()) {
        resolved.resize(starts.back() == 0 ? 1 : starts.back());
        starts.pop_back();
      }
      continue;
    }
    const bool last = i + 1 == parts.size();
    // The directory looked in: resolved itself, which changes only at the
    // push that ends this component.
    const std::string& dir = resolved;
    bool remembered = false, cannotRead = false;
    if (err == dos_error::kOk) {
      if (last) {
        // Any entry counts (a link too); one that matches nothing is a new
        // file, named as the door spells it.
        auto m = dirs_.Find(dir, comp, false, &remembered, &cannotRead);
        if (cannotRead) unreadable();
        last_remembered_ = m && remembered;
        if (m && !remembered) last_seen_ = LastSeen::kPresent;
        if (!m && dirs_.MissSeen()) last_seen_ = LastSeen::kAbsent;
        push(m ? std::string_view(*m) : comp);
        continue;
      }
      const std::string exact = Join(dir, comp);
      if (dirs_.KnownDirectory(exact)) {
        fromMemory = true;
        push(comp);
        continue;
      }
      if (auto m = dirs_.Remembered(dir, comp, true)) {
        fromMemory = true;
        push(*m);
        continue;
      }
      if (auto m = dirs_.KnownChild(dir, comp)) {
        fromMemory = true;
        push(*m);
        continue;
      }
      // The directory the last component is looked up in: reading it, which
      // that lookup needs, shows it is one without a look of its own first.
      const bool beforeLast = i + 2 == parts.size() && parts[i + 1] != "." && parts[i + 1] != "..";
      if (beforeLast && !dirs_.Listed(exact) && dirs_.ReadAhead(exact)) {
        push(comp);
        continue;
      }
      const bool notThere = beforeLast && !dirs_.Listed(exact) &&
                            (dirs_.ReadError() == ENOENT || dirs_.ReadError() == ENOTDIR);
      if (!notThere && dirs_.IsDirectory(exact)) {
        push(comp);
        continue;
      }
      if (auto m = dirs_.Find(dir, comp, true, &remembered, &cannotRead)) {
        fromMemory = fromMemory || remembered;
        push(*m);
        continue;
      }
      if (cannotRead) unreadable();
      err = dos_error::kPathNotFound;
      if (auto m = dirs_.Remembered(dir, comp, false)) {  // a file where a directory should be
        push(*m);
        continue;
      }
    }
    push(comp);
  }
  *host = resolved;
  return err;
}

std::string PosixFiles::LastHostPath(const std::string& path) const {
  return path == last_path_ ? last_host_ : HostPath(path);
}

std::string PosixFiles::HostPath(const std::string& path) const {
  std::string host;
  Translate(path, &host);
  return host;
}

template <class Op>
int PosixFiles::OnHostPath(const std::string& path, Op op) const {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  if (last_seen_ == LastSeen::kAbsent) {
    // Its directory was just seen without it: the call would find nothing.
    errno = ENOENT;
    return dos_error::kFileNotFound;
  }
  const int err = op(host);
  if (err != dos_error::kFileNotFound || !last_remembered_) return err;
  // The name came from a listing read earlier, and it is gone: another
  // process removed or renamed it. Its directory is read again.
  const std::size_t slash = host.rfind('/');
  dirs_.Forget(slash == 0 ? "/" : host.substr(0, slash));
  std::string again;
  if (int e = Translate(path, &again)) return e;
  return again == host ? err : op(again);
}

bool PosixFiles::Exists(const std::string& path) const {
  return OnHostPath(path, [this](const std::string& host) {
           // Its directory was read just now and holds it.
           if (last_seen_ == LastSeen::kPresent) return dos_error::kOk;
           struct stat st;
           return ::lstat(host.c_str(), &st) == 0 ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kOther);
         }) == dos_error::kOk;
}

PosixFiles::Entry* PosixFiles::Find(int handle) {
  if (handle < 0 || static_cast<std::size_t>(handle) >= entries_.size()) return nullptr;
  Entry& e = entries_[handle];
  return e.fd >= 0 ? &e : nullptr;
}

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

int PosixFiles::OpenRegular(const std::string& host, int flags, bool noFollow, int* fd, int64_t* size,
                            LookWindow::Mark* sized) const {
  flags |= O_NONBLOCK | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0);
  *fd = RetryInterrupted([&] { return ::open(host.c_str(), flags, 0666); }, stop_);
  if (*fd < 0) {
    // Under O_NOFOLLOW a link in the file's place gives ELOOP: the file is
    // there but the door may not use it.
    if (noFollow && errno == ELOOP) return dos_error::kAccessDenied;
    return DosErrorFromErrno(errno, FileOp::kOpen);
  }
  *sized = window_.Now();
  struct stat st;
  if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(*fd);
    *fd = -1;
    return dos_error::kAccessDenied;
  }
  *size = st.st_size;
  return dos_error::kOk;
}

namespace {

// The descriptor in blocking mode (F_SETFL takes the status flags; the
// access mode and the flags that act only at the open are left).
bool ClearNonBlocking(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// The rules of a transfer on a regular file the door opened, stopping once
// enough bytes moved. The descriptor keeps the non-blocking mode it was
// opened in (the open must not wait on a FIFO in the file's place), which a
// regular file's reads and writes do not heed; should the system answer
// EAGAIN all the same, the descriptor is put in blocking mode and the call
// made again.
TransferRules RegularFile(int fd, std::size_t enough = TransferRules::kAll) {
  return TransferRules{enough, [fd] { return ClearNonBlocking(fd); }};
}

}  // namespace

int PosixFiles::Open(const std::string& path, Access access, Share share, int* handle) {
  *handle = -1;
  return OnHostPath(path, [&](const std::string& host) { return OpenHost(host, access, share, handle); });
}

int PosixFiles::OpenHost(const std::string& host, Access access, Share share, int* handle) {
  int mode = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  // A file the door writes is never reached through a link in its place;
  // files it only reads may be links (a sysop's shared CONFIG.RA).
  const bool noFollow = access != Access::kRead;
  short lock = share == Share::kDenyWrite ? F_RDLCK : share == Share::kDenyAll ? F_WRLCK : F_UNLCK;
  // A shared lock needs a descriptor open for reading, an exclusive one a
  // descriptor open for writing: open read/write when the asked-for access
  // lacks it. Where that is refused (a read-only file), lock with what the
  // descriptor allows.
  bool widen = (lock == F_RDLCK && mode == O_WRONLY) || (lock == F_WRLCK && mode == O_RDONLY);
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  if (widen) {
    const int err = OpenRegular(host, O_RDWR, noFollow, &fd, &size, &sized);
    if (err != dos_error::kOk && err != dos_error::kAccessDenied) return err;
  }
  if (fd < 0) {
    if (int err = OpenRegular(host, mode, noFollow, &fd, &size, &sized)) return err;
    if (widen) lock = mode == O_RDONLY ? F_RDLCK : F_WRLCK;
  }
  if (lock != F_UNLCK && SetLock(fd, lock, false, stop_) != 0) {
    int e = errno;
    ::close(fd);
    if (e == EAGAIN || e == EACCES) return dos_error::kSharingViolation;
    return DosErrorFromErrno(e, FileOp::kOpen);
  }
  *handle = AddEntry(fd, access, size, sized);
  return dos_error::kOk;
}

int PosixFiles::Create(const std::string& path, int* handle) {
  *handle = -1;
  std::string host;
  if (int err = Translate(path, &host)) return err;
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  // Truncated only once it is known to be the door's own regular file (and
  // only when it holds something: a file just made is empty already).
  if (int err = OpenRegular(host, O_RDWR | O_CREAT, true, &fd, &size, &sized)) return err;
  dirs_.Added(host);
  if (size != 0 && ::ftruncate(fd, 0) != 0) {
    const int err = DosErrorFromErrno(errno, FileOp::kWrite);
    ::close(fd);
    return err;
  }
  *handle = AddEntry(fd, Access::kReadWrite, 0, sized);
  return dos_error::kOk;
}

int PosixFiles::CreateTemp(const std::string& beside, int* handle, std::string* tempPath) {
  *handle = -1;
  tempPath->clear();
  std::string host;
  if (int err = Translate(beside, &host)) return err;
  // O_EXCL: never an entry that is there already, a planted link included.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string name = host + "." + RandomSuffix();
    const LookWindow::Mark made = window_.Now();
    int fd = RetryInterrupted([&] { return ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666); }, stop_);
    if (fd >= 0) {
      dirs_.Added(name);
      *tempPath = name;
      *handle = AddEntry(fd, Access::kReadWrite, 0, made);
      return dos_error::kOk;
    }
    if (errno != EEXIST) return DosErrorFromErrno(errno, FileOp::kOpen);
  }
  return dos_error::kAccessDenied;
}

int PosixFiles::Read(int handle, void* buf, std::size_t n, std::size_t* got) {
  *got = 0;
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (e->access == Access::kWrite) return dos_error::kAccessDenied;
  // A regular file's read stops short only at its end: once it reached
  // the size the file last had, another read would find nothing more.
  std::size_t enough = TransferRules::kAll;
  if (e->pos >= 0 && e->size >= 0) enough = e->size > e->pos ? static_cast<std::size_t>(e->size - e->pos) : 0;
  const Transfer t = ReadFully(e->fd, buf, n, stop_, RegularFile(e->fd, enough));
  *got = t.done;
  if (t.error != 0) {
    e->pos = -1;
    return DosErrorFromErrno(t.error, FileOp::kRead);
  }
  if (e->pos >= 0) e->pos += static_cast<int64_t>(t.done);
  return dos_error::kOk;
}

int PosixFiles::Write(int handle, const void* buf, std::size_t n) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (e->access == Access::kRead) return dos_error::kAccessDenied;
  const Transfer t = WriteFully(e->fd, buf, n, stop_, RegularFile(e->fd));
  if (t.error != 0) {
    e->pos = -1;
    e->sized = {};  // where the write went, and so the size, is not known
    // No progress counts as a full disk (WriteFully's ENOSPC).
    return DosErrorFromErrno(t.error, FileOp::kWrite);
  }
  if (e->pos >= 0) {
    e->pos += static_cast<int64_t>(n);
    if (e->size >= 0 && e->pos > e->size) e->size = e->pos;
  } else {
    e->sized = {};
  }
  return dos_error::kOk;
}

int PosixFiles::Seek(int handle, int64_t pos) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  if (pos >= 0 && pos == e->pos) return dos_error::kOk;  // there already
  const off_t at = ::lseek(e->fd, static_cast<off_t>(pos), SEEK_SET);
  e->pos = at;
  if (at < 0) return DosErrorFromErrno(errno, FileOp::kOther);
  return dos_error::kOk;
}

int PosixFiles::SeekEnd(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  const LookWindow::Mark sized = window_.Now();
  const off_t at = ::lseek(e->fd, 0, SEEK_END);
  e->pos = at;
  if (at < 0) return DosErrorFromErrno(errno, FileOp::kOther);
  e->size = at;
  e->sized = sized;
  return dos_error::kOk;
}

int PosixFiles::Size(int handle, int64_t* size) {
  *size = 0;
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  // Taken a moment ago (at the open, say) and kept by the door's own
  // writes since: as good as a look now.
  if (e->size >= 0 && window_.Holds(e->sized)) {
    *size = e->size;
    return dos_error::kOk;
  }
  const LookWindow::Mark sized = window_.Now();
  struct stat st;
  if (::fstat(e->fd, &st) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
  *size = st.st_size;
  e->size = st.st_size;
  e->sized = sized;
  return dos_error::kOk;
}

int PosixFiles::Sync(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  int r = RetryInterrupted([&] { return ::fsync(e->fd); }, stop_);
  return r == 0 ? dos_error::kOk : DosErrorFromErrno(errno, FileOp::kWrite);
}

int PosixFiles::LockExclusive(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  const int r = SetLock(e->fd, F_WRLCK, true, stop_);
  // Held now: what another process changed before giving it up is looked
  // at afresh.
  window_.End();
  if (r != 0) {
    // A valid handle refused: it was opened for reading only.
    if (errno == EBADF) return dos_error::kAccessDenied;
    return DosErrorFromErrno(errno, FileOp::kOther);
  }
  return dos_error::kOk;
}

int PosixFiles::Close(int handle) {
  Entry* e = Find(handle);
  if (!e) return dos_error::kInvalidHandle;
  int fd = e->fd;
  e->fd = -1;
  if (const int error = CloseOnce(fd)) return DosErrorFromErrno(error, FileOp::kWrite);
  return dos_error::kOk;
}

int PosixFiles::Append(const std::string& path, const void* bytes, std::size_t n) {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  // A link in the log's place is followed: a sysop may keep the log
  // elsewhere, and a line added to the end is all the door ever writes.
  int fd = -1;
  int64_t size = -1;
  LookWindow::Mark sized;
  if (int err = OpenRegular(host, O_WRONLY | O_APPEND | O_CREAT, false, &fd, &size, &sized)) return err;
  dirs_.Added(host);
  // One write: in append mode the kernel places it at the end as a whole,
  // so lines from several nodes never interleave.
  // (enough: one byte, so the transfer ends after its first write).
  const Transfer t = WriteFully(fd, bytes, n, stop_, RegularFile(fd, 1));
  int err = dos_error::kOk;
  if (t.error != 0) {
    err = DosErrorFromErrno(t.error, FileOp::kWrite);
  } else if (t.done != n) {
    err = dos_error::kDiskWriteError;
  }
  const int closeError = CloseOnce(fd);
  if (closeError != 0 && err == dos_error::kOk) err = DosErrorFromErrno(closeError, FileOp::kWrite);
  return err;
}

int PosixFiles::Delete(const std::string& path) {
  return OnHostPath(path, [&](const std::string& host) {
    if (::unlink(host.c_str()) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
    dirs_.Removed(host);
    return dos_error::kOk;
  });
}

int PosixFiles::Rename(const std::string& from, const std::string& to) {
  std::string hostTo;
  const int err = RenameTo(from, to, &hostTo);
  return err == dos_error::kOk ? SyncDirectoryOf(hostTo, stop_) : err;
}

int PosixFiles::RenameUnflushed(const std::string& from, const std::string& to) {
  std::string hostTo;
  return RenameTo(from, to, &hostTo);
}

int PosixFiles::RenameTo(const std::string& from, const std::string& to, std::string* hostTo) {
  return OnHostPath(from, [&](const std::string& hostFrom) {
    if (int err = Translate(to, hostTo)) return err;
    if (::rename(hostFrom.c_str(), hostTo->c_str()) != 0) return DosErrorFromErrno(errno, FileOp::kOther);
    dirs_.Removed(hostFrom);
    dirs_.Added(*hostTo);
    return dos_error::kOk;
  });
}

int PosixFiles::FlushDirectoryOf(const std::string& path) {
  std::string host;
  if (int err = Translate(path, &host)) return err;
  return SyncDirectoryOf(host, stop_);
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
