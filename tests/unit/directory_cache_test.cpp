// The directories the door's paths lead through are read once for the run,
// and what other processes do to them meanwhile is still seen: a file made
// since is found, one removed is gone, one renamed is found by its new name.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "platform/posix/posix_files.h"

using namespace qova::rt;

namespace fs = std::filesystem;
using platform::Access;
using platform::PosixFiles;
using platform::Share;
namespace dos_error = platform::dos_error;

namespace {

void Touch(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Read(PosixFiles& files, const std::string& path) {
  int h = -1;
  if (files.Open(path, Access::kRead, Share::kDenyNone, &h) != dos_error::kOk) return "(cannot open)";
  char buf[64];
  std::size_t got = 0;
  files.Read(h, buf, sizeof buf, &got);
  files.Close(h);
  return std::string(buf, got);
}

class DirectoryCacheTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("dircache-" + std::to_string(rd()));
    fs::create_directories(root_ / "Ra" / "Node1");
    Touch(root_ / "Ra" / "Config.RA", "cfg");
    // Settled: the tree was made well before the door looks at it, as a
    // BBS's tree is; else it was made that instant.
    if (GetParam()) std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  void TearDown() override { fs::remove_all(root_); }

  PosixFiles Files() {
    return PosixFiles(
        [this](const std::string& n) -> std::optional<std::string> {
          if (n == "DOOR_DRIVE_C") return root_.string();
          return std::nullopt;
        },
        root_.string());
  }

  fs::path root_;
};

TEST_P(DirectoryCacheTest, WhatAnotherProcessDidMeanwhileIsSeen) {
  const fs::path ra = root_ / "Ra";
  struct Case {
    const char* what;
    const char* before;  // a file there before the door looks ("" none)
    std::function<void()> change;
    const char* asked;
    const char* content;  // what the door then reads ("" when missing)
    const char* hostName;
  } cases[] = {
      {"makes the file the door missed", "", [&] { Touch(ra / "NODE2.RA", "msg"); }, "NODE2.RA", "msg", "NODE2.RA"},
      {"makes it in another case", "", [&] { Touch(ra / "node2.ra", "msg"); }, "NODE2.RA", "msg", "node2.ra"},
      {"removes the file the door found", "RUMOUR.DAT", [&] { fs::remove(ra / "RUMOUR.DAT"); }, "RUMOUR.DAT", "",
       "RUMOUR.DAT"},
      {"renames it to another case", "rumour.dat", [&] { fs::rename(ra / "rumour.dat", ra / "RUMOUR.DAT"); },
       "Rumour.Dat", "old", "RUMOUR.DAT"},
      {"replaces it whole (a save on another node)", "RUMOUR.DAT",
       [&] {
         Touch(ra / "RUMOUR.DAT.tmp", "new");
         fs::rename(ra / "RUMOUR.DAT.tmp", ra / "RUMOUR.DAT");
       },
       "rumour.dat", "new", "RUMOUR.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& e : fs::directory_iterator(ra))
      if (e.is_regular_file() && e.path().filename() != "Config.RA") fs::remove(e.path());
    if (*c.before) Touch(ra / c.before, "old");
    PosixFiles files = Files();
    const std::string path = std::string("C:\\RA\\") + c.asked;
    EXPECT_EQ(files.Exists(path), *c.before != '\0');  // the directory read, the answer kept
    EXPECT_TRUE(files.Exists("C:\\RA\\CONFIG.RA"));
    c.change();
    files.EndLookWindow();  // done while the door waited
    EXPECT_EQ(files.Exists(path), *c.content != '\0');
    EXPECT_EQ(*c.content ? Read(files, path) : std::string("(cannot open)"), *c.content ? c.content : "(cannot open)");
    if (*c.content) {
      EXPECT_EQ(files.HostPath(path), (ra / c.hostName).string());
    }
  }
}

TEST_P(DirectoryCacheTest, ADirectoryOnTheWayRenamedIsFoundAgain) {
  PosixFiles files = Files();
  EXPECT_EQ(files.HostPath("C:\\RA\\NODE1\\DORINFO1.DEF"), (root_ / "Ra" / "Node1" / "DORINFO1.DEF").string());
  fs::rename(root_ / "Ra", root_ / "RA");
  files.EndLookWindow();
  std::string host;
  EXPECT_EQ(files.Translate("C:\\RA\\NODE1\\DORINFO1.DEF", &host), dos_error::kOk);
  EXPECT_EQ(host, (root_ / "RA" / "Node1" / "DORINFO1.DEF").string());
  EXPECT_EQ(Read(files, "C:\\ra\\config.ra"), "cfg");
}

TEST_P(DirectoryCacheTest, EachDirectoryIsReadOnceForManyLookups) {
  PosixFiles files = Files();
  for (int round = 0; round < 20; ++round) {
    EXPECT_TRUE(files.Exists("C:\\RA\\CONFIG.RA"));
    EXPECT_TRUE(files.Exists("c:\\ra\\node1"));
    EXPECT_EQ(Read(files, "C:\\RA\\CONFIG.RA"), "cfg");
    EXPECT_FALSE(files.Exists("C:\\RA\\NODE1\\DORINFO1.DEF"));
  }
  // The root (for RA, spelled Ra there), Ra/ and Ra/Node1/; a directory
  // made that instant is read again on a miss, until its times settle.
  if (GetParam()) {
    EXPECT_EQ(files.Directories().Reads(), 3);
  } else {
    EXPECT_LE(files.Directories().Reads(), 3 + 20);
  }
}

// A path spelt in capitals (as a BBS's configuration spells its paths) that
// leads through directories the door knows by their real names, such as
// the one the system named as the door's own, reads none of them again:
// only the last directory is read, for the file's name.
TEST_P(DirectoryCacheTest, ACapitalisedPathThroughKnownDirectoriesReadsOnlyTheLast) {
  PosixFiles files = Files();
  Touch(root_ / "Ra" / "Node1" / "Dorinfo1.def", "drop");
  files.KnowDirectoryOf((root_ / "Ra" / "Node1" / "RUMOUR").string());
  std::string upper = (root_ / "Ra" / "Node1").string() + "/DORINFO1.DEF";
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_EQ(files.HostPath(upper), (root_ / "Ra" / "Node1" / "Dorinfo1.def").string());
  EXPECT_EQ(Read(files, upper), "drop");
  EXPECT_EQ(files.Directories().Reads(), 1);
}

TEST_P(DirectoryCacheTest, TheDoorsOwnChangesAreKnownWithoutReadingAgain) {
  PosixFiles files = Files();
  EXPECT_FALSE(files.Exists("C:\\RA\\USERDOES.1"));
  int h = -1;
  ASSERT_EQ(files.Create("C:\\RA\\USERDOES.1", &h), dos_error::kOk);
  ASSERT_EQ(files.Close(h), dos_error::kOk);
  const int reads = files.Directories().Reads();
  EXPECT_TRUE(files.Exists("c:\\ra\\userdoes.1"));
  EXPECT_EQ(files.HostPath("c:\\ra\\userdoes.1"), (root_ / "Ra" / "USERDOES.1").string());
  EXPECT_EQ(files.Directories().Reads(), reads);  // known without a read
  // The new name is missing until the rename (a miss after the door's own
  // change reads the directory again, for its times moved).
  ASSERT_EQ(files.Rename("C:\\RA\\USERDOES.1", "C:\\RA\\Moved.1"), dos_error::kOk);
  const int afterRename = files.Directories().Reads();
  EXPECT_EQ(files.HostPath("c:\\ra\\moved.1"), (root_ / "Ra" / "Moved.1").string());
  EXPECT_TRUE(files.Exists("C:\\RA\\MOVED.1"));
  EXPECT_EQ(files.Directories().Reads(), afterRename);
  ASSERT_EQ(files.Delete("C:\\RA\\MOVED.1"), dos_error::kOk);
  EXPECT_FALSE(files.Exists("C:\\RA\\USERDOES.1"));
  EXPECT_FALSE(files.Exists("C:\\RA\\MOVED.1"));
  EXPECT_FALSE(fs::exists(root_ / "Ra" / "Moved.1"));
}

// A miss right after the directory was read is answered from that read (a
// lookup then would have missed too); once the door waits, takes the
// exclusive lock or the window's time passes, the next miss looks again and
// finds what another process made meanwhile.
TEST_P(DirectoryCacheTest, AMissWithinTheLookWindowNeedsNoOtherLook) {
  using std::chrono::milliseconds;
  const struct {
    const char* what;
    std::function<void(PosixFiles&)> end;
  } cases[] = {
      {"the door waits", [](PosixFiles& f) { f.EndLookWindow(); }},
      {"the door takes the exclusive lock",
       [](PosixFiles& f) {
         int h = -1;
         ASSERT_EQ(f.Create("C:\\RA\\NODE1\\SAVE.LCK", &h), dos_error::kOk);
         EXPECT_EQ(f.LockExclusive(h), dos_error::kOk);
         f.Close(h);
       }},
      {"the window's time passes",
       [](PosixFiles&) { std::this_thread::sleep_for(milliseconds(platform::LookWindow::kWindowMs + 10)); }},
  };
  int made = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A run slower than half the window (a loaded machine) cannot tell; it
    // is made again with a new name.
    for (int attempt = 0;; ++attempt) {
      ASSERT_LT(attempt, 5) << "no run within the look window";
      PosixFiles files = Files();
      const std::string name = "NEW" + std::to_string(made++) + ".RA", path = "C:\\RA\\" + name;
      const auto start = std::chrono::steady_clock::now();
      EXPECT_FALSE(files.Exists(path));
      const int reads = files.Directories().Reads(), looks = files.Directories().Looks();
      Touch(root_ / "Ra" / name, "x");
      const bool missed = !files.Exists(path);
      const bool looked = files.Directories().Reads() != reads || files.Directories().Looks() != looks;
      if (std::chrono::steady_clock::now() - start >= milliseconds(platform::LookWindow::kWindowMs / 2)) continue;
      EXPECT_TRUE(missed);
      EXPECT_FALSE(looked);
      c.end(files);
      EXPECT_TRUE(files.Exists(path));
      EXPECT_EQ(Read(files, path), "x");
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(FreshOrSettled, DirectoryCacheTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "settled" : "fresh"; });

}  // namespace
