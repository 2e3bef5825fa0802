#include "ra-files/tree_guard.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <iterator>
#include <vector>

namespace qova::rt {

namespace bbstree {

namespace fs = std::filesystem;

namespace {

// Symbolic links followed in one path at the most, as the system's own limit.
constexpr int kMaxLinks = 40;
// Entries below a tree's root looked at the most: a tree is a few
// directories of BBS files, not a home directory or a whole disk.
constexpr int kMostEntries = 100000;

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

std::string Owner(uid_t uid) {
  const passwd* pw = ::getpwuid(uid);
  return "uid " + std::to_string(uid) + (pw != nullptr ? std::string(" (") + pw->pw_name + ")" : "");
}

// Where a directory stands: in the tree (the root or below), or above it.
enum class Place { kTree, kAncestor };

// "" when st is a directory the tree may stand in (kAncestor) or consist of
// (kTree), else why not.
std::string DirectoryProblem(const struct stat& st, Place place) {
  if (S_ISLNK(st.st_mode)) return "is a symbolic link, not a directory";
  if (!S_ISDIR(st.st_mode)) return "is not a directory";
  const uid_t me = ::geteuid();
  const bool ownerOk = st.st_uid == me || (place == Place::kAncestor && st.st_uid == 0);
  if (!ownerOk)
    return "is owned by " + Owner(st.st_uid) + ", not by " +
           (me == 0 ? "root" : Owner(me) + (place == Place::kAncestor ? " or root" : ""));
  const bool sticky = (st.st_mode & S_ISVTX) != 0;
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(place == Place::kAncestor && sticky))
    return "is writable by group or others (mode " + Octal(st.st_mode) + ")";
  return "";
}

[[noreturn]] void Refuse(const std::string& root, const std::string& path, const std::string& why) {
  throw UnsafeTree("unsafe tree " + root + ": " + path + " " + why);
}

std::deque<std::string> Components(const std::string& path) {
  std::deque<std::string> parts;
  for (const fs::path& p : fs::path(path).relative_path()) {
    const std::string s = p.string();
    if (!s.empty() && s != ".") parts.push_back(s);
  }
  return parts;
}

bool OnlyDots(const std::deque<std::string>& rest) {
  for (const std::string& s : rest)
    if (s != "." && !s.empty()) return false;
  return true;
}

std::string Parent(const std::string& real) {
  const std::size_t slash = real.rfind('/');
  return slash == std::string::npos || slash == 0 ? "/" : real.substr(0, slash);
}

std::string Join(const std::string& real, const std::string& name) { return real == "/" ? "/" + name : real + "/" + name; }

// Every directory below root (links not followed) as a tree's own.
void CheckBelow(const std::string& root) {
  std::error_code ec;
  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec) Refuse(root, root, "cannot be read: " + ec.message());
  int entries = 0;
  for (const fs::recursive_directory_iterator end; it != end;) {
    if (++entries > kMostEntries)
      Refuse(root, root, "holds more than " + std::to_string(kMostEntries) + " entries: not a BBS tree");
    struct stat st {};
    const std::string path = it->path().string();
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      if (std::string why = DirectoryProblem(st, Place::kTree); !why.empty()) Refuse(root, path, why);
    it.increment(ec);
    if (ec) Refuse(root, root, "has a directory below it that cannot be read: " + ec.message());
  }
}

}  // namespace

std::string CheckedTreeRoot(const std::string& dir) {
  const std::string named = fs::absolute(dir).lexically_normal().string();
  std::deque<std::string> todo = Components(named);
  std::string real = "/";
  struct stat st {};
  if (::lstat("/", &st) != 0) Refuse(named, "/", std::string("cannot be looked at: ") + std::strerror(errno));
  if (std::string why = DirectoryProblem(st, todo.empty() ? Place::kTree : Place::kAncestor); !why.empty())
    Refuse(named, "/", why);
  bool missing = false;  // from here on nothing exists yet: it will be made
  int links = 0;
  while (!todo.empty()) {
    const std::string part = todo.front();
    todo.pop_front();
    if (part == "." || part.empty()) continue;
    if (part == "..") {
      real = Parent(real);
      continue;
    }
    const std::string next = Join(real, part);
    if (missing || ::lstat(next.c_str(), &st) != 0) {
      if (!missing && errno != ENOENT) Refuse(named, next, std::string("cannot be looked at: ") + std::strerror(errno));
      missing = true;
      real = next;
      continue;
    }
    const bool isRoot = OnlyDots(todo);
    if (S_ISLNK(st.st_mode)) {
      if (isRoot) Refuse(named, next, "is a symbolic link: name the tree's directory itself");
      if (st.st_uid != ::geteuid() && st.st_uid != 0)
        Refuse(named, next, "is a symbolic link made by " + Owner(st.st_uid) + ", not by " +
                                 (::geteuid() == 0 ? "root" : Owner(::geteuid()) + " or root"));
      if (++links > kMaxLinks) Refuse(named, next, "leads through too many symbolic links");
      std::vector<char> target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1);
      const ssize_t n = ::readlink(next.c_str(), target.data(), target.size() - 1);
      if (n < 0) Refuse(named, next, std::string("cannot be read: ") + std::strerror(errno));
      const std::string to(target.data(), static_cast<std::size_t>(n));
      std::deque<std::string> spliced = Components(to);
      todo.insert(todo.begin(), spliced.begin(), spliced.end());
      if (!to.empty() && to[0] == '/') real = "/";
      continue;
    }
    if (std::string why = DirectoryProblem(st, isRoot ? Place::kTree : Place::kAncestor); !why.empty())
      Refuse(named, next, why);
    real = next;
  }
  // The directory the walk ended on is the root, also where a link's ".."
  // led back to one checked only as an ancestor; it and all below it must be
  // the user's own.
  if (!missing) {
    if (::lstat(real.c_str(), &st) != 0) Refuse(named, real, std::string("cannot be looked at: ") + std::strerror(errno));
    if (std::string why = DirectoryProblem(st, Place::kTree); !why.empty()) Refuse(named, real, why);
    CheckBelow(real);
  }
  return real;
}

void MakeTreeDir(const std::string& named, unsigned mode) {
  std::string path = named;
  // With its trailing "/" lstat would look at what a link points to.
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return;
  const int error = errno;
  struct stat st {};
  if (error != EEXIST || ::lstat(path.c_str(), &st) != 0)
    throw std::runtime_error("cannot make the directory " + path + ": " + std::strerror(error));
  if (std::string why = DirectoryProblem(st, Place::kTree); !why.empty()) throw UnsafeTree(path + " " + why);
}

void MakeTreeRoot(const std::string& root) {
  std::string made;
  const fs::path path(root);
  for (auto it = path.begin(); it != path.end(); ++it) {
    const std::string part = it->string();
    made = made.empty() ? part : Join(made, part);
    if (part == "/" || part.empty() || std::next(it) == path.end()) continue;
    // A missing parent is made; one there (also one another user made in a
    // sticky directory since the tree was checked) must pass as an ancestor.
    if (::mkdir(made.c_str(), 0755) == 0) continue;
    const int error = errno;
    struct stat st {};
    if (error != EEXIST || ::lstat(made.c_str(), &st) != 0)
      throw std::runtime_error("cannot make the directory " + made + ": " + std::strerror(error));
    if (std::string why = DirectoryProblem(st, Place::kAncestor); !why.empty()) Refuse(root, made, why);
  }
  MakeTreeDir(root);
}

void CheckTreePaths(const std::string& root, const std::vector<std::string>& dirs,
                    const std::vector<std::string>& files) {
  struct stat st {};
  for (std::string dir : dirs) {
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();  // as in MakeTreeDir
    if (::lstat(dir.c_str(), &st) != 0) continue;
    if (std::string why = DirectoryProblem(st, Place::kTree); !why.empty()) Refuse(root, dir, why);
  }
  for (const std::string& file : files) {
    if (::lstat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) continue;
    Refuse(root, file, S_ISLNK(st.st_mode) ? "is a symbolic link, not a file" : "is not a regular file");
  }
}

int OpenForWriting(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd >= 0) return fd;
  const int error = errno;
  struct stat st {};
  if (error == ELOOP && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
    throw UnsafeTree("refusing to write " + path + ": it is a symbolic link");
  throw std::runtime_error("cannot open " + path + " for writing: " + std::strerror(error));
}

}  // namespace bbstree

}  // namespace qova::rt
