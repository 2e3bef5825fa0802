// A text file in the door's directory that the door's callers on every node
// share (a wall, a list of callers, scores). Reading it never waits; a
// change holds the file's lock from reading it afresh to putting the new
// file in place, so doors on several nodes change it one after another and
// no node's change is lost. The new contents go to a new file beside it
// under a fresh random name, flushed to disk and renamed over the old one:
// a door that dies in the middle leaves the old file whole.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qova {

// Where in the door's source a call was made, for the sysop's report of a
// fatal I/O failure. The default argument fills it in with the door's own
// file and line (the compiler's builtins, which g++ and clang both have).
struct CallSite {
  const char* file = "";
  unsigned line = 0;
  static constexpr CallSite Here(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE()) {
    return CallSite{file, line};
  }
};

// Where a change writes the file's new contents.
class NewLines {
 public:
  virtual ~NewLines() = default;
  // Writes the lines, each followed by CR LF, in one write to the new file.
  virtual void Write(const std::vector<std::string>& lines) = 0;
};

// One shared text file of the door's directory and its lock file.
class SharedTextFile {
 public:
  // fileName and lockName are names in the door's directory (DoorDirectory);
  // the lock file is created when missing and stays there (empty): leave it.
  // Example: qova::SharedTextFile wall("WALL.DAT", "WALL.LCK");
  SharedTextFile(std::string fileName, std::string lockName);

  // The file's first maxLines lines, each cut to 255 characters: a line
  // ends at CR, LF or CR LF, ^Z ends the text. A missing file is created
  // empty first. An empty file reads as no lines. An I/O failure is fatal,
  // and the sysop's report of it names the door's own call (where).
  std::vector<std::string> ReadLines(std::size_t maxLines,
                                     CallSite where = CallSite::Here()) const;

  // Changes the file: under the lock, reads its first maxLines lines afresh,
  // calls change with them and the new file, and puts the new file in place
  // of the old one. A failure (of change too) leaves the old file as it was;
  // an I/O failure is fatal, reported at the door's call (where). Waiting
  // for another node's lock gives way when the BBS asks the door to stop.
  // Example, a wall of the last 20 lines:
  //   wall.Change(20, [&](const std::vector<std::string>& lines, qova::NewLines& out) {
  //     std::vector<std::string> kept(lines.end() - std::min<std::size_t>(lines.size(), 19), lines.end());
  //     kept.push_back(line);
  //     out.Write(kept);
  //   });
  void Change(std::size_t maxLines,
              const std::function<void(const std::vector<std::string>& current, NewLines& out)>& change,
              CallSite where = CallSite::Here()) const;

  // The file's full path.
  std::string Path() const;

  // For --check: one line with the file's path and whether the door can
  // change it (a change writes a new file and the lock file beside it, so
  // the directory must be writable). False, with the reason as a second
  // line, when the file is missing and cannot be created.
  bool Check(std::vector<std::string>* lines) const;

 private:
  std::string fileName_;
  std::string lockName_;
};

}  // namespace qova
