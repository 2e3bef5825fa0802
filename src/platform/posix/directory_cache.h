// What the door has learnt of the host's directories in this run, so that a
// name found whatever its case costs one directory read per directory, not
// a scan per lookup, and a directory on the way is looked at once.
//
// A directory's listing is read once and kept. A name it holds is used as
// it stands (a name another process removed since fails when it is used,
// and the caller asks again with Forget). A name it lacks is a miss only
// while the directory is unchanged: within the look window of its last
// read or look (LookWindow) it is taken as it was; after that it is looked
// at again (one stat) and read again when its times moved, so a file
// another node made since (a rumour file saved, a node message, a lock
// file) is found. A
// listing read while the directory's times were still within the file
// system's timestamp granularity of the clock (a change in that instant
// could leave the times as they were) is not trusted for a miss.
//
// The door's own creations, renames and deletions update the listing they
// touch (and make its next miss read the directory again, for the door's
// own change moved the directory's times).
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/look_window.h"

namespace qova::rt {

namespace platform {

class DirectoryCache {
 public:
  // window: the door's look window, ended by its owner when the door waits.
  explicit DirectoryCache(const LookWindow& window) : window_(window) {}

  // The entry of dir (a host directory) that name stands for: name itself
  // when dir holds it, else the smallest name equal to it ignoring case;
  // wantDir: only directories (links to them too) count. Empty when there
  // is none, or when dir cannot be read (*unreadable is then set).
  // *remembered tells whether the answer is a name from a listing read
  // before this call (which may have gone since).
  std::optional<std::string> Find(const std::string& dir, std::string_view name, bool wantDir,
                                  bool* remembered, bool* unreadable);
  // Whether the last Find that found nothing saw the directory itself
  // without the name: it read the directory just then, or saw it unchanged
  // since a read, or did either within the look window. The name was not
  // there at that moment, so a call on it would fail as a missing file.
  bool MissSeen() const { return miss_seen_; }

  // The same from what is kept alone, without looking at the host: empty
  // when dir's listing is not kept or holds no such name.
  std::optional<std::string> Remembered(const std::string& dir, std::string_view name, bool wantDir);

  // Whether path (a host path) is a directory, following links; a
  // directory seen once stays one for the run.
  bool IsDirectory(const std::string& path);
  bool KnownDirectory(const std::string& path) const { return directories_.count(path) != 0; }
  // The name in dir of a directory known to be one (named by the system,
  // or seen as one in this run) equal to name ignoring case, the smallest
  // when several are; empty when none is known. Looks at nothing on the
  // host: a path spelt in capitals to a directory the door already uses
  // needs no read of the directories above it.
  std::optional<std::string> KnownChild(const std::string& dir, std::string_view name) const;
  // Reads path's listing ahead of a Find in it, when none is kept: a read
  // that succeeds shows path is a directory (kept as one, as IsDirectory
  // does), and the next Find in it answers from this read as from one of
  // its own. False when path cannot be read (ReadError says why).
  bool ReadAhead(const std::string& path);
  bool Listed(const std::string& path) const { return listings_.count(path) != 0; }
  // path (an absolute host path without links, as getcwd gives one) is a
  // directory the system just named, and so is each directory above it.
  void NamedBySystem(const std::string& path);

  // How many times a directory was read (for tests); a directory that is
  // not there to open is not read.
  int Reads() const { return reads_; }
  // How many times a kept listing's directory was looked at to see whether
  // it changed (for tests).
  int Looks() const { return looks_; }

  // Why the last directory that could not be read could not be (an errno).
  int ReadError() const { return read_error_; }

  // The door made path (a host path), or removed it.
  void Added(const std::string& path);
  void Removed(const std::string& path);
  // What is kept of dir is forgotten: it is read again when next needed.
  void Forget(const std::string& dir);
  // Everything is forgotten.
  void Clear();

 private:
  struct Entry {
    std::string name;
    unsigned char type;  // DT_DIR, DT_REG, DT_LNK, DT_UNKNOWN ...
    int isDir = -1;      // -1 not asked yet, else whether it leads to a directory
  };
  struct Stamp {
    dev_t dev = 0;
    ino_t ino = 0;
    timespec mtime{};
    timespec ctime{};
  };
  struct Listing {
    std::vector<Entry> entries;
    Stamp stamp;
    bool trusted = false;  // a miss needs no new read while the stamp holds
    bool ahead = false;    // read by ReadAhead, not yet looked in
    LookWindow::Mark seen;  // when it was last read or found unchanged
  };

  // Reads dir into listings_ (replacing what was kept); null when it
  // cannot be read.
  Listing* Read(const std::string& dir);
  // Whether the directory is as it was when the listing was read (a look:
  // the listing is then as good as one read now).
  bool Unchanged(const std::string& dir, Listing& listing);
  std::optional<std::string> Match(const std::string& dir, Listing& listing, std::string_view name, bool wantDir);

  const LookWindow& window_;
  std::map<std::string, Listing> listings_;
  std::set<std::string> directories_;
  int read_error_ = 0;
  bool miss_seen_ = false;
  int reads_ = 0;
  int looks_ = 0;
};

}  // namespace platform

}  // namespace qova::rt
