// RUMOUR.DAT: reading it, the 100-line rule, centring, and a save that never
// loses another node's rumour nor leaves a broken file.
#include "app/rumour_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/door_exit.h"
#include "door/door_hooks.h"
#include "platform/fake/forwarding_files.h"
#include "support/door_screen_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

class RumourStore : public screentest::DoorScreenTest {
 protected:
  RumourStore() { door.doorDir = PString(root_.string() + "/"); }

  std::string DatPath() const { return (root_ / "RUMOUR.DAT").string(); }
  void WriteDat(const std::string& bytes) {
    std::ofstream(DatPath(), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string ReadDat() const {
    std::ifstream in(DatPath(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string Lines(int from, int to) {  // "line<from>\r\n" .. "line<to>\r\n"
    std::string s;
    for (int i = from; i <= to; ++i) s += "line" + std::to_string(i) + "\r\n";
    return s;
  }
  // The names left in the door's directory.
  std::vector<std::string> DirNames() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  RumourTable table_;
};

TEST_F(RumourStore, LoadReadsUpTo100LinesCutTo255) {
  const struct { std::string file; int count; std::string first, last; } cases[] = {
      {"", 1, "", ""},
      {"\r\n", 1, "", ""},
      {"one", 1, "one", "one"},
      {"one\r\ntwo\r\n", 2, "one", "two"},
      {"one\r\n\r\n", 2, "one", ""},
      {"a\nb\rc\r\n", 3, "a", "c"},
      {Lines(1, 100), 100, "line1", "line100"},
      {Lines(1, 150), 100, "line1", "line100"},
      {std::string(300, 'x') + "\r\nnext\r\n", 2, std::string(255, 'x'), "next"},
      // Larger than one read: a CR ends the first 64 KB and its LF begins
      // the next; a ^Z ends the text.
      {std::string(65535, 'x') + "\r\nnext", 2, std::string(255, 'x'), "next"},
      {Lines(1, 3) + "\x1astray\r\n", 3, "line1", "line3"},
      {std::string(70000, 'z') + "\n" + Lines(1, 150), 100, std::string(255, 'z'), "line99"},
  };
  for (const auto& c : cases) {
    WriteDat(c.file);
    LoadRumours(table_);
    EXPECT_EQ(table_.lineCount, c.count) << c.file.substr(0, 20);
    EXPECT_EQ(table_.lines[0], c.first);
    EXPECT_EQ(table_.lines[table_.lineCount - 1], c.last);
  }
}

// A full store of 60-character rumours is some 6 KB; loading it, and the
// save's fresh read under the lock, each read it in one read.
TEST_F(RumourStore, TheStoreIsReadInOneRead) {
  std::string full;
  for (int i = 0; i < kMaxRumourLines; ++i) full += std::string(60, 'a' + i % 26) + "\r\n";
  WriteDat(full);
  int before = host_.FileReadCalls();
  LoadRumours(table_);
  EXPECT_EQ(host_.FileReadCalls() - before, 1);
  EXPECT_EQ(table_.lineCount, kMaxRumourLines);
  before = host_.FileReadCalls();
  SaveRumours(table_, "new");
  EXPECT_EQ(host_.FileReadCalls() - before, 1);
  EXPECT_EQ(ReadDat(), full.substr(62) + CentredRumour("new") + "\r\n");
}

// A file without line ends is read no further than its first 1 MB (a huge
// sparse one would otherwise be read whole, under the lock), and the
// activity log says so; a file that gives its lines before then, or ends
// there, says nothing.
TEST_F(RumourStore, AtMostTheFirstMegabyteIsRead) {
  const std::string log = (root_ / "QOVA.LOG").string();
  door.config.Set(config::logFileName, PString(log));
  const struct {
    const char* what;
    uint64_t size;       // a sparse file of NULs, no line end
    std::string first;   // its first bytes
    bool told;
  } cases[] = {
      {"a sparse 256 MB without a line end", 256u << 20, "start", true},
      {"exactly 1 MB", 1u << 20, "start", false},
      {"100 lines first", 256u << 20, Lines(1, 100), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log);
    WriteDat(c.first);
    std::filesystem::resize_file(DatPath(), c.size);
    const int before = host_.FileReadCalls();
    LoadRumours(table_);
    EXPECT_LE(host_.FileReadCalls() - before, 16);  // 1 MB in pieces of 64 KB
    EXPECT_EQ(table_.lines[0].substr(0, 5), c.first.substr(0, 5));
    std::ifstream in(log, std::ios::binary);
    const std::string logged(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(logged.find("RUMOUR.DAT is longer than 1 MB: only its first 1 MB was read") != std::string::npos,
              c.told)
        << logged;
  }
  std::filesystem::remove(DatPath());
}

TEST_F(RumourStore, LoadCreatesAMissingFileEmpty) {
  ASSERT_FALSE(std::filesystem::exists(DatPath()));
  LoadRumours(table_);
  EXPECT_EQ(table_.lineCount, 1);
  EXPECT_TRUE(table_.lines[0].empty());
  EXPECT_TRUE(std::filesystem::exists(DatPath()));
  EXPECT_EQ(ReadDat(), "");
}

TEST_F(RumourStore, LoadInAnUnusableDirectoryIsFatal) {
  door.doorDir = PString(root_.string() + "/missing/");
  try {
    LoadRumours(table_);
    FAIL() << "no run-time error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, platform::dos_error::kPathNotFound);
  }
}

TEST_F(RumourStore, DropOldestMovesTheLinesUp) {
  for (int i = 0; i < kMaxRumourLines; ++i) table_.lines[i] = "r" + std::to_string(i + 1);
  table_.lineCount = 100;
  DropOldestRumour(table_);
  EXPECT_EQ(table_.lineCount, 99);
  EXPECT_EQ(table_.lines[0], "r2");
  EXPECT_EQ(table_.lines[98], "r100");
}

TEST_F(RumourStore, CentringPadsToA60ColumnField) {
  const struct { int length; std::size_t pad; } cases[] = {{60, 0}, {59, 0}, {58, 1}, {3, 28}, {1, 29}};
  for (const auto& c : cases) {
    const std::string rumour(c.length, 'r');
    EXPECT_EQ(CentredRumour(rumour), std::string(c.pad, ' ') + rumour) << c.length;
  }
}

TEST_F(RumourStore, SaveAppendsTheCentredRumourAndKeeps100Lines) {
  const std::string abc = std::string(28, ' ') + "abc\r\n";
  const struct { const char* name; std::string before, after; } cases[] = {
      {"first save", "", abc},
      {"three lines", Lines(1, 3), Lines(1, 3) + abc},
      {"no final line end", "only", "only\r\n" + abc},
      {"full file", Lines(1, 100), Lines(2, 100) + abc},
      {"150 lines", Lines(1, 150), Lines(2, 100) + abc},
      {"300-character line", std::string(300, 'y') + "\r\n", std::string(255, 'y') + "\r\n" + abc},
      // An empty first line marks an empty file: what follows is not kept.
      {"blank first line", "\r\nlater\r\n", abc},
  };
  for (const auto& c : cases) {
    WriteDat(c.before);
    SaveRumours(table_, "abc");
    EXPECT_EQ(ReadDat(), c.after) << c.name;
    EXPECT_EQ(DirNames(), (std::vector<std::string>{"RUMOUR.DAT", "RUMOUR.LCK"})) << c.name;
  }
}

TEST_F(RumourStore, SaveReadsTheFileAfreshNotTheStartUpCopy) {
  WriteDat(Lines(1, 2));
  LoadRumours(table_);
  WriteDat(Lines(1, 5));  // another node saved meanwhile
  SaveRumours(table_, std::string(60, 'n'));
  EXPECT_EQ(ReadDat(), Lines(1, 5) + std::string(60, 'n') + "\r\n");
}

TEST_F(RumourStore, AFailedSaveLeavesTheFileAsItWas) {
  const std::string before = Lines(1, 100);
  // The first write fails (the kept lines), then the second (the new rumour).
  for (int failAt : {1, 2}) {
    WriteDat(before);
    host_.FailWritesAfter(failAt);
    try {
      SaveRumours(table_, "lost");
      ADD_FAILURE() << "no run-time error at write " << failAt;
    } catch (const RuntimeError& e) {
      EXPECT_EQ(e.number, platform::dos_error::kDiskWriteError);
    }
    host_.FailWritesAfter(0);
    EXPECT_EQ(ReadDat(), before) << failAt;
    EXPECT_EQ(DirNames(), (std::vector<std::string>{"RUMOUR.DAT", "RUMOUR.LCK"})) << failAt;
  }
  // The lock was given back: the next save goes through.
  SaveRumours(table_, "kept");
  EXPECT_EQ(ReadDat(), Lines(2, 100) + std::string(28, ' ') + "kept\r\n");
}

// A host that notes the door directory's names when the save asks for the
// lock, and can refuse the lock.
class LockWatchingHost : public platform::FakeHost {
 public:
  LockWatchingHost(const std::filesystem::path& root, bool refuse)
      : FakeHost(root.string()), files_(*this, FakeHost::Files()), root_(root), refuse_(refuse) {}
  platform::FileSystem& Files() override { return files_; }
  std::vector<std::string> namesAtLock;

 private:
  struct WatchingFiles : platform::ForwardingFiles {
    WatchingFiles(LockWatchingHost& host, platform::FileSystem& inner) : ForwardingFiles(inner), host(host) {}
    int TryLockFileExclusive(int handle) override {
      for (const auto& e : std::filesystem::directory_iterator(host.root_))
        host.namesAtLock.push_back(e.path().filename());
      return host.refuse_ ? platform::dos_error::kAccessDenied : ForwardingFiles::TryLockFileExclusive(handle);
    }
    LockWatchingHost& host;
  };
  WatchingFiles files_;
  std::filesystem::path root_;
  bool refuse_;
};

bool HasNewFile(const std::vector<std::string>& names) {
  return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("RUMOUR.DAT.", 0) == 0; });
}

// Every node waiting for the lock waits for what the holder does under it,
// so the new file is made before the lock is asked for.
TEST_F(RumourStore, SaveMakesItsNewFileBeforeAskingForTheLock) {
  WriteDat(Lines(1, 3));
  LockWatchingHost host(root_, false);
  platform::InstallHost(&host);
  SaveRumours(table_, "new");
  platform::InstallHost(&host_);
  EXPECT_TRUE(HasNewFile(host.namesAtLock)) << ::testing::PrintToString(host.namesAtLock);
  EXPECT_EQ(ReadDat(), Lines(1, 3) + CentredRumour("new") + "\r\n");
  EXPECT_EQ(DirNames(), (std::vector<std::string>{"RUMOUR.DAT", "RUMOUR.LCK"}));
}

// A lock that cannot be had is a fatal error that leaves the file as it was
// and takes the new file made for the save away again.
TEST_F(RumourStore, ALockRefusedLeavesTheFileAndNoNewFile) {
  WriteDat(Lines(1, 3));
  LockWatchingHost host(root_, true);
  platform::InstallHost(&host);
  EXPECT_THROW(SaveRumours(table_, "lost"), RuntimeError);
  platform::InstallHost(&host_);
  EXPECT_EQ(ReadDat(), Lines(1, 3));
  EXPECT_EQ(DirNames(), (std::vector<std::string>{"RUMOUR.DAT", "RUMOUR.LCK"}));
}

// A host that looks, when the save flushes the door directory, whether the
// lock is free again (another node could take it) and what RUMOUR.DAT holds.
class FlushWatchingHost : public platform::FakeHost {
 public:
  explicit FlushWatchingHost(const std::filesystem::path& root)
      : FakeHost(root.string()), files_(*this, FakeHost::Files()), root_(root) {}
  platform::FileSystem& Files() override { return files_; }
  int flushes = 0, flushingRenames = 0;
  bool lockFreeAtFlush = false;
  std::string datAtFlush;

 private:
  struct WatchingFiles : platform::ForwardingFiles {
    WatchingFiles(FlushWatchingHost& host, platform::FileSystem& inner) : ForwardingFiles(inner), host(host) {}
    int RenameFile(const std::string& from, const std::string& to) override {
      ++host.flushingRenames;
      return ForwardingFiles::RenameFile(from, to);
    }
    int FlushDirectoryOf(const std::string& path) override {
      ++host.flushes;
      host.lockFreeAtFlush = host.LockIsFree();
      std::ifstream in(host.root_ / "RUMOUR.DAT", std::ios::binary);
      host.datAtFlush.assign(std::istreambuf_iterator<char>(in), {});
      return ForwardingFiles::FlushDirectoryOf(path);
    }
    FlushWatchingHost& host;
  };
  WatchingFiles files_;

  // The door's lock is an open-file-description lock, so one taken here on
  // a description of our own waits for it like another node's would.
  bool LockIsFree() const {
    const int fd = ::open((root_ / "RUMOUR.LCK").c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool free = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
    ::close(fd);
    return free;
  }
  std::filesystem::path root_;
};

// The directory's flush waits on the disk, so the save gives the lock back
// before it: the renamed file is in place by then, and the flush still
// comes before the save is done.
TEST_F(RumourStore, SaveFlushesTheDirectoryAfterGivingBackTheLock) {
  WriteDat(Lines(1, 3));
  FlushWatchingHost host(root_);
  platform::InstallHost(&host);
  SaveRumours(table_, "new");
  platform::InstallHost(&host_);
  EXPECT_EQ(host.flushes, 1);
  EXPECT_EQ(host.flushingRenames, 0);
  EXPECT_TRUE(host.lockFreeAtFlush);
  EXPECT_EQ(host.datAtFlush, Lines(1, 3) + CentredRumour("new") + "\r\n");
}

// A test host whose tries for the lock wait in real time while another
// process holds it: the other doors are real processes, whose saves take
// real time, which the virtual clock of the door's own wait does not.
class RealTimeLockHost : public platform::FakeHost {
 public:
  explicit RealTimeLockHost(std::string root) : FakeHost(std::move(root)), files_(FakeHost::Files()) {}
  platform::FileSystem& Files() override { return files_; }

 private:
  struct WatchingFiles : platform::ForwardingFiles {
    using ForwardingFiles::ForwardingFiles;
    int TryLockFileExclusive(int handle) override {
      for (int tries = 0;; ++tries) {
        const int error = ForwardingFiles::TryLockFileExclusive(handle);
        if (error != platform::dos_error::kLockViolation || tries == 20000) return error;
        usleep(1000);
      }
    }
  };
  WatchingFiles files_;
};

// Several doors saving at once, each a process of its own with its own host
// on the same directory: no rumour is lost, each door's rumours stay in the
// order it saved them, and the file never passes 100 lines.
class ConcurrentSave : public RumourStore {
 protected:
  static constexpr int kDoors = 4;
  static constexpr int kSavesEach = 20;

  static std::string RumourOf(int doorNo, int k) {
    return "door" + std::to_string(doorNo) + " rumour" + std::to_string(k);
  }

  void RunDoors() {
    std::vector<pid_t> children;
    for (int d = 0; d < kDoors; ++d) {
      const pid_t pid = fork();
      ASSERT_GE(pid, 0);
      if (pid == 0) {
        int status = 0;
        {
          RealTimeLockHost host(root_.string());
          platform::InstallHost(&host);
          ResetDoor();
          door.doorDir = PString(root_.string() + "/");
          RumourTable table;
          try {
            for (int k = 0; k < kSavesEach; ++k) {
              SaveRumours(table, RumourOf(d, k));
              if (table.lineCount > 99) status = 3;  // more than 100 with the new one
            }
          } catch (const RuntimeError&) {
            status = 2;
          }
        }
        _exit(status);
      }
      children.push_back(pid);
    }
    for (pid_t pid : children) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }

  // The file's lines, leading spaces removed.
  std::vector<std::string> DatLines() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadDat());
    for (std::string line; std::getline(in, line);) {
      EXPECT_FALSE(line.empty());
      EXPECT_EQ(line.back(), '\r');
      line.pop_back();
      line.erase(0, line.find_first_not_of(' '));
      lines.push_back(line);
    }
    return lines;
  }

  // Each door's rumours appear once each, in the order saved.
  void ExpectEveryRumourInOrder(const std::vector<std::string>& saved) {
    ASSERT_EQ(saved.size(), static_cast<std::size_t>(kDoors * kSavesEach));
    std::vector<int> next(kDoors, 0);
    for (const std::string& line : saved) {
      bool matched = false;
      for (int d = 0; d < kDoors && !matched; ++d) {
        if (next[d] < kSavesEach && line == RumourOf(d, next[d])) {
          ++next[d];
          matched = true;
        }
      }
      EXPECT_TRUE(matched) << "unexpected or out of order: " << line;
    }
  }
};

TEST_F(ConcurrentSave, EveryRumourKeptInOrder) {
  RunDoors();
  ExpectEveryRumourInOrder(DatLines());
}

TEST_F(ConcurrentSave, AFullFileDropsOnlyTheOldest) {
  WriteDat(Lines(1, 60));
  RunDoors();
  const std::vector<std::string> lines = DatLines();
  ASSERT_EQ(lines.size(), 100u);
  // 60 + 80 saves: the 40 oldest went, the other 20 lead, in order.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(lines[i], "line" + std::to_string(41 + i));
  ExpectEveryRumourInOrder(std::vector<std::string>(lines.begin() + 20, lines.end()));
}

}  // namespace
