/*
 * Keeps the callers' records in a map keyed by tag and name, and mirrors it in a file with seven
 * tab-separated fields a line. Load replaces the map with what the file holds, Find looks only at
 * the map, and Put changes the map and then writes the whole file from it. Load therefore has to
 * come before the first Put, or the records already in the file are lost.
 */
#include "door-node/user_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include "door-node/caller_name.h"
#include "door-node/options.h"

namespace doornode {

namespace {

// The fields are views into line and last only as long as its bytes do. Two tabs in a row give an
// empty field, which counts.
std::vector<std::string_view> Split(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    // Nine fields are enough to show that a line does not have seven, so a line full of tabs is
    // not split to its end.
    if (tab == std::string_view::npos || fields.size() > 8) return fields;
    line.remove_prefix(tab + 1);
  }
}

bool Count(std::string_view text, int* value) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  // The whole text must be one number: "12x" ends early, "" and a value too large for int give an
  // error, and "-1" fails the last test.
  return ec == std::errc() && end == text.data() + text.size() && *value >= 0;
}

// Printable ASCII without tabs, at most max characters.
bool Plain(std::string_view text, std::size_t max) {
  if (text.size() > max) return false;
  for (unsigned char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string RecordLine(const UserRecord& r) {
  return r.tag + "\t" + r.name + "\t" + r.hash + "\t" + std::to_string(r.timesOn) + "\t" +
         std::to_string(r.minutesToday) + "\t" + r.day + "\t" + r.lastCall + "\n";
}

// A line with a bad count fails after the text fields are already set, so r is to be used only
// when this returns true.
bool ParseRecordLine(std::string_view line, UserRecord* r) {
  const auto f = Split(line);
  if (f.size() != 7) return false;
  std::string problem;
  // A name that cleaning would change is refused, not corrected.
  if (CleanCallerName(f[1], &problem) != f[1] || !problem.empty()) return false;
  if (!Plain(f[0], kMaxBoardTag) || !Plain(f[2], 256) || !Plain(f[5], 10) || !Plain(f[6], 16)) return false;
  r->tag = std::string(f[0]);
  r->name = std::string(f[1]);
  r->hash = std::string(f[2]);
  r->day = std::string(f[5]);
  r->lastCall = std::string(f[6]);
  return Count(f[3], &r->timesOn) && Count(f[4], &r->minutesToday);
}

std::string UserFile::PathIn(const std::string& treeRoot) { return treeRoot + "/users.tsv"; }

UserFile::UserFile(std::string path) : path_(std::move(path)) {}

void UserFile::Load(std::string* problem) {
  problem->clear();
  records_.clear();
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO in the file's place from
  // holding up the open until fstat can reject it.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    if (errno != ENOENT) *problem = "cannot read " + path_ + ": " + std::strerror(errno);
    return;
  }
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *problem = path_ + " is not a regular file";
  } else {
    // The one byte more tells a file of exactly kMaxFile bytes from a longer one. A line cut in
    // two at the limit has no newline left and is dropped below.
    text.resize(kMaxFile + 1);
    std::size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) > 0;)
      got += static_cast<std::size_t>(n);
    text.resize(got);
    if (got > kMaxFile) *problem = path_ + " is longer than " + std::to_string(kMaxFile) + " bytes: the rest is not read";
    text.resize(std::min(got, kMaxFile));
  }
  ::close(fd);
  std::string_view rest(text);
  int skipped = 0;
  while (!rest.empty()) {
    const std::size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) break;  // a line never ended is no record
    UserRecord r;
    // When two lines have the same tag and name, the later one wins.
    if (ParseRecordLine(rest.substr(0, nl), &r)) records_[{r.tag, r.name}] = r;
    else ++skipped;
    rest.remove_prefix(nl + 1);
  }
  if (skipped > 0 && problem->empty())
    *problem = path_ + ": " + std::to_string(skipped) + " line(s) that are no caller's record skipped";
}

std::optional<UserRecord> UserFile::Find(const std::string& tag, const std::string& name) const {
  const auto it = records_.find({tag, name});
  if (it == records_.end()) return std::nullopt;
  return it->second;
}

bool UserFile::Put(const UserRecord& r, std::string* problem) {
  records_[{r.tag, r.name}] = r;
  std::string text;
  for (const auto& [key, record] : records_) text += RecordLine(record);
  // Written whole beside the file, then renamed over it: the file is the
  // old one or the new one at every moment, whenever door-node is stopped.
  // It is not flushed to the disk first, which would hold up every call's
  // start behind the disk (ext4 writes out a file renamed over another
  // before the rename itself reaches the disk).
  const std::string fresh = path_ + ".new";
  ::unlink(fresh.c_str());
  // With O_EXCL the file must be newly created here, so mode 0600 applies to it.
  const int fd = ::open(fresh.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  bool ok = fd >= 0 && WriteAll(fd, text);
  // close can still report a failed write, so it is checked before the rename replaces the old
  // records.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  ok = ok && ::rename(fresh.c_str(), path_.c_str()) == 0;
  if (!ok) {
    *problem = "cannot write " + path_ + ": " + std::strerror(errno);
    ::unlink(fresh.c_str());
  }
  return ok;
}

}  // namespace doornode
