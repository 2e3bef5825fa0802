// The door's files on the host: DOS-style paths found whatever their case,
// sharing modes kept between processes, host errors as DOS error numbers.
#include "platform/posix/posix_files.h"

#include "platform/posix/host_files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <string>

using namespace qova::rt;

namespace fs = std::filesystem;
using platform::Access;
using platform::DosErrorFromErrno;
using platform::FileOp;
using platform::PosixFiles;
using platform::Share;
namespace dos_error = platform::dos_error;

namespace {

// Gives each test a small directory tree of its own, in mixed case, and a map in place of the
// environment. Tests reach the tree in two ways: through the file layer by DOS paths, and directly
// by host paths, so that what the layer reports is checked against what the host really holds.
class HostFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps test processes that run side by side out of each other's trees.
    std::random_device rd;
    root_ = fs::temp_directory_path() / ("hostfiles-" + std::to_string(rd()));
    fs::create_directories(root_ / "Ra" / "Node1");
    fs::create_directories(root_ / "UPPER");
    Touch(root_ / "Ra" / "Config.RA", "cfg");
    Touch(root_ / "UPPER" / "file.dat", "f");
    // C: stands for the root and E: for the directory one level down, so "C:\RA\CONFIG.RA" and
    // "e:\config.ra" both end at Ra/Config.RA. No other letter is mapped, which is what the Q: row
    // of the translation test relies on.
    env_["DOOR_DRIVE_C"] = root_.string();
    env_["DOOR_DRIVE_E"] = (root_ / "Ra").string() + "/";  // a trailing separator is fine
  }
  // Runs after a failed ASSERT too, and takes along what a test leaves behind, such as an
  // unrenamed temporary file.
  void TearDown() override { fs::remove_all(root_); }

  // The stream is a temporary, so it is flushed and closed before the next statement runs. An
  // existing file is cut to the new text; a symbolic link is followed.
  static void Touch(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
  // Reads past the file layer, straight from the host. A file that cannot be opened reads as an
  // empty string, so a comparison with expected text fails instead of stopping the test.
  static std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The lambda holds the fixture's pointer and searches env_ at the time of the lookup, so a file
  // object made from it must not outlive the test. A name that is not in the map gives nullopt,
  // which is different from an empty value.
  PosixFiles::EnvLookup Env() {
    return [this](const std::string& n) -> std::optional<std::string> {
      auto it = env_.find(n);
      if (it == env_.end()) return std::nullopt;
      return it->second;
    };
  }
  // The second argument is the starting current directory; relative paths such as "ra\node1" are
  // resolved from it.
  PosixFiles Files() { return PosixFiles(Env(), root_.string()); }

  fs::path root_;
  std::map<std::string, std::string> env_;
};

// Only the last part of a path may be missing: NEWFILE.DAT translates with kOk so that it can be
// created, while a missing directory in the middle is kPathNotFound. The parts that exist take the
// spelling on disk and the rest keep the caller's.
TEST_F(HostFilesTest, PathsTranslateWhateverTheirCaseAndSeparators) {
  const std::string r = root_.string();
  struct Case {
    std::string path;
    std::string host;
    int err;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", r + "/Ra/Config.RA", dos_error::kOk},
      {"c:/ra/config.ra", r + "/Ra/Config.RA", dos_error::kOk},
      {"C:\\Ra/NODE1\\", r + "/Ra/Node1", dos_error::kOk},
      {"C:RA\\CONFIG.RA", r + "/Ra/Config.RA", dos_error::kOk},  // no separator after the drive
      {"e:\\config.ra", r + "/Ra/Config.RA", dos_error::kOk},
      {"C:\\\\RA\\\\\\CONFIG.RA", r + "/Ra/Config.RA", dos_error::kOk},  // doubled separators
      {"C:\\RA\\NODE1\\..\\.\\CONFIG.RA", r + "/Ra/Config.RA", dos_error::kOk},
      {r + "/Ra/Config.RA", r + "/Ra/Config.RA", dos_error::kOk},  // a host path as it is
      {r + "/ra/CONFIG.ra", r + "/Ra/Config.RA", dos_error::kOk},
      {r + "\\Ra\\Config.RA", r + "/Ra/Config.RA", dos_error::kOk},
      {"ra\\node1", r + "/Ra/Node1", dos_error::kOk},  // relative to the current directory
      {"upper\\FILE.DAT", r + "/UPPER/file.dat", dos_error::kOk},
      {"C:\\RA\\NEWFILE.DAT", r + "/Ra/NEWFILE.DAT", dos_error::kOk},  // new: as spelled
      {"C:\\NOPE\\X.DAT", r + "/NOPE/X.DAT", dos_error::kPathNotFound},
      {"C:\\RA\\CONFIG.RA\\X", r + "/Ra/Config.RA/X", dos_error::kPathNotFound},  // a file is no directory
      {"Q:\\RA\\CONFIG.RA", "/RA/CONFIG.RA", dos_error::kPathNotFound},  // a drive without a mapping
      {"", r, dos_error::kFileNotFound},
  };
  PosixFiles files = Files();
  for (const Case& c : cases) {
    // A fresh string for each row, so a result cannot be left over from the row before. It is
    // compared in the failing rows too: a failed translation still fills in the host path, as in r
    // + "/NOPE/X.DAT".
    std::string host;
    EXPECT_EQ(files.Translate(c.path, &host), c.err) << c.path;
    EXPECT_EQ(host, c.host) << c.path;
  }
}

TEST_F(HostFilesTest, OpenTellsAMissingFileFromAMissingDirectory) {
  PosixFiles files = Files();
  int h = -1;
  struct Case {
    std::string path;
    int err;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", dos_error::kOk},
      {"C:\\RA\\MISSING.RA", dos_error::kFileNotFound},
      {"C:\\MISSING\\CONFIG.RA", dos_error::kPathNotFound},
      {"C:\\RA\\CONFIG.RA\\CONFIG.RA", dos_error::kPathNotFound},
      {"C:\\RA\\NODE1", dos_error::kAccessDenied},  // a directory is not a file
      {"", dos_error::kFileNotFound},
  };
  // The first row succeeds and puts a real handle number in h. The -1 expected after the later
  // rows therefore comes from the failing Open, which must overwrite the number so that no caller
  // goes on with a stale one.
  for (const Case& c : cases) {
    EXPECT_EQ(files.Open(c.path, Access::kRead, Share::kCompat, &h), c.err) << c.path;
    if (c.err == dos_error::kOk) {
      EXPECT_GE(h, 0);
      EXPECT_EQ(files.Close(h), dos_error::kOk);
    } else {
      EXPECT_EQ(h, -1) << c.path;
    }
  }
  // Neither the closed handle nor the refused opens may leave an entry in the table.
  EXPECT_EQ(files.OpenCount(), 0u);
}

TEST_F(HostFilesTest, HandlesReadWriteSeekAndRefuseTheWrongDirection) {
  PosixFiles files = Files();
  int w = -1, r = -1;
  ASSERT_EQ(files.Create("C:\\RA\\OUT.DAT", &w), dos_error::kOk);
  EXPECT_EQ(files.Write(w, "hello world", 11), dos_error::kOk);
  // Seeking to 6 puts the next five bytes over "world". The size stays 11, where a write that
  // ignored the seek and went to the end would make it 16.
  EXPECT_EQ(files.Seek(w, 6), dos_error::kOk);
  EXPECT_EQ(files.Write(w, "WORLD", 5), dos_error::kOk);
  int64_t size = 0;
  EXPECT_EQ(files.Size(w, &size), dos_error::kOk);
  EXPECT_EQ(size, 11);
  EXPECT_EQ(files.Sync(w), dos_error::kOk);
  EXPECT_EQ(files.Close(w), dos_error::kOk);
  EXPECT_EQ(ReadAll(root_ / "Ra" / "OUT.DAT"), "hello WORLD");

  ASSERT_EQ(files.Open("c:\\ra\\out.dat", Access::kRead, Share::kDenyNone, &r), dos_error::kOk);
  char buf[32];
  std::size_t got = 0;
  EXPECT_EQ(files.Write(r, "x", 1), dos_error::kAccessDenied);
  // Reading at the end of the file is a success with a count of 0, not an error, so callers have
  // to look at the count.
  EXPECT_EQ(files.SeekEnd(r), dos_error::kOk);
  EXPECT_EQ(files.Read(r, buf, sizeof buf, &got), dos_error::kOk);
  EXPECT_EQ(got, 0u);  // at the end
  EXPECT_EQ(files.Seek(r, 0), dos_error::kOk);
  EXPECT_EQ(files.Read(r, buf, sizeof buf, &got), dos_error::kOk);
  EXPECT_EQ(std::string(buf, got), "hello WORLD");
  EXPECT_EQ(files.Close(r), dos_error::kOk);

  ASSERT_EQ(files.Open("C:\\RA\\OUT.DAT", Access::kWrite, Share::kDenyNone, &w), dos_error::kOk);
  EXPECT_EQ(files.Read(w, buf, 1, &got), dos_error::kAccessDenied);
  EXPECT_EQ(files.Close(w), dos_error::kOk);

  // Every handle is closed by now, so all three numbers must be refused. 0 matters because a
  // process normally has a descriptor 0 of its own: a number handed straight to the host would
  // reach standard input.
  for (int bad : {-1, 0, 99}) {
    EXPECT_EQ(files.Read(bad, buf, 1, &got), dos_error::kInvalidHandle) << bad;
    EXPECT_EQ(files.Write(bad, buf, 1), dos_error::kInvalidHandle) << bad;
    EXPECT_EQ(files.Close(bad), dos_error::kInvalidHandle) << bad;
  }
}

// The size the open took stands while the door works on (a look then would
// have given it too); after a wait the file is looked at again and what
// another process added since counts.
TEST_F(HostFilesTest, TheSizeTheOpenTookStandsUntilTheDoorWaits) {
  Touch(root_ / "Ra" / "GROW.DAT", "abc");
  // A run slower than half the window (a loaded machine) cannot tell.
  for (int attempt = 0;; ++attempt) {
    // Allows five runs, attempts 0 to 4. ASSERT returns from the test, so a machine that is slow
    // every time ends in a failure and not in an endless loop.
    ASSERT_LT(attempt, 5) << "no run within the look window";
    // A run given up as too slow has already added "de", so the file goes back to three bytes
    // before each attempt.
    Touch(root_ / "Ra" / "GROW.DAT", "abc");
    PosixFiles files = Files();
    // Taken before the Open, so the measured time is never shorter than the age of the size that
    // the Open noted.
    const auto start = std::chrono::steady_clock::now();
    int h = -1;
    ASSERT_EQ(files.Open("C:\\RA\\GROW.DAT", Access::kRead, Share::kDenyNone, &h), dos_error::kOk);
    // Written through a separate stream, so the file object has no way to know from its own calls
    // that the file grew.
    std::ofstream(root_ / "Ra" / "GROW.DAT", std::ios::binary | std::ios::app) << "de";
    int64_t size = 0;
    EXPECT_EQ(files.Size(h, &size), dos_error::kOk);
    // Judged before the size is compared: in a slow run the window may have closed, and 5 would
    // then be as right as 3. Half the window leaves a margin between this clock reading and the
    // layer's own.
    if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(platform::LookWindow::kWindowMs / 2))
      continue;
    EXPECT_EQ(size, 3);
    // Ends the window by hand, as a wait would, so the next Size looks again and finds 3 + 2 = 5
    // bytes.
    files.EndLookWindow();
    EXPECT_EQ(files.Size(h, &size), dos_error::kOk);
    EXPECT_EQ(size, 5);
    EXPECT_EQ(files.Close(h), dos_error::kOk);
    break;
  }
}

TEST_F(HostFilesTest, AppendCreatesAndAddsWholeRecords) {
  PosixFiles files = Files();
  // Append works by path and leaves no handle to close. The first call creates the file as
  // spelled; the second, in lower case, must find that same file and not start another beside it.
  EXPECT_EQ(files.Append("C:\\RA\\NODE1\\ACTIVITY.LOG", "one\r\n", 5), dos_error::kOk);
  EXPECT_EQ(files.Append("c:\\ra\\node1\\activity.log", "two\r\n", 5), dos_error::kOk);
  EXPECT_EQ(ReadAll(root_ / "Ra" / "Node1" / "ACTIVITY.LOG"), "one\r\ntwo\r\n");
  EXPECT_EQ(files.Append("C:\\NONE\\A.LOG", "x", 1), dos_error::kPathNotFound);
}

TEST_F(HostFilesTest, DeleteRenameExistsAndTheCurrentDirectory) {
  // The steps share one tree and one file object, and each builds on the one before: the renames
  // need the entry made here, the delete removes their result, and the last relative paths depend
  // on the directory changed to.
  PosixFiles files = Files();
  EXPECT_TRUE(files.Exists("c:\\ra\\config.ra"));
  EXPECT_TRUE(files.Exists("C:\\RA\\NODE1"));  // any kind of entry
  EXPECT_FALSE(files.Exists("C:\\RA\\NOPE"));
  EXPECT_FALSE(files.Exists("C:\\NOPE\\NOPE"));

  Touch(root_ / "Ra" / "RUMOUR.TMP", "new");
  Touch(root_ / "Ra" / "Rumour.Dat", "old");
  // The Exists calls above have already looked into Ra, and these two files were made behind the
  // layer's back. Without this call the rename could go by what was seen before they existed.
  files.EndLookWindow();  // made while the door waited
  EXPECT_EQ(files.Rename("C:\\RA\\RUMOUR.TMP", "C:\\RA\\RUMOUR.DAT"), dos_error::kOk);
  EXPECT_EQ(ReadAll(root_ / "Ra" / "Rumour.Dat"), "new");  // replaced the entry whatever its case
  int named = 0;
  for (const auto& e : fs::directory_iterator(root_ / "Ra")) {
    std::string n = e.path().filename().string();
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold.
    for (char& ch : n) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    named += n == "rumour.dat";
  }
  EXPECT_EQ(named, 1);  // no second file beside it
  // The same rename with the directory's flush left to a call of its own.
  Touch(root_ / "Ra" / "RUMOUR.NEW", "newer");
  files.EndLookWindow();
  EXPECT_EQ(files.RenameUnflushed("C:\\RA\\RUMOUR.NEW", "C:\\RA\\RUMOUR.DAT"), dos_error::kOk);
  EXPECT_EQ(ReadAll(root_ / "Ra" / "Rumour.Dat"), "newer");
  EXPECT_FALSE(fs::exists(root_ / "Ra" / "RUMOUR.NEW"));
  EXPECT_EQ(files.FlushDirectoryOf("C:\\RA\\RUMOUR.DAT"), dos_error::kOk);
  EXPECT_EQ(files.FlushDirectoryOf("C:\\NOPE\\RUMOUR.DAT"), dos_error::kPathNotFound);
  EXPECT_EQ(files.Rename("C:\\RA\\GONE.TMP", "C:\\RA\\X"), dos_error::kFileNotFound);

  EXPECT_EQ(files.Delete("c:\\ra\\rumour.dat"), dos_error::kOk);
  EXPECT_FALSE(fs::exists(root_ / "Ra" / "Rumour.Dat"));
  EXPECT_EQ(files.Delete("c:\\ra\\rumour.dat"), dos_error::kFileNotFound);
  EXPECT_EQ(files.Delete("C:\\RA\\NODE1"), dos_error::kAccessDenied);

  EXPECT_EQ(files.CurrentDir(), root_.string());
  EXPECT_EQ(files.ChangeDir("C:\\RA\\NODE1"), dos_error::kOk);
  EXPECT_EQ(files.CurrentDir(), (root_ / "Ra" / "Node1").string());
  // Resolved from Node1: ".." leads up to Ra, and the file is then found there whatever its case.
  // The two failed changes that follow must leave the current directory at Node1.
  EXPECT_EQ(files.HostPath("..\\CONFIG.RA"), (root_ / "Ra" / "Config.RA").string());
  EXPECT_EQ(files.ChangeDir("..\\config.ra"), dos_error::kPathNotFound);  // a file
  EXPECT_EQ(files.ChangeDir("C:\\NOPE"), dos_error::kPathNotFound);
  EXPECT_EQ(files.CurrentDir(), (root_ / "Ra" / "Node1").string());
}

// A failed call keeps, beside its DOS error, the system's error number, the
// call and the host path, and says them in one line for a person.
TEST_F(HostFilesTest, FailuresKeepTheSystemErrorTheCallAndThePath) {
  platform::HostFiles files(Env(), root_.string());
  fs::create_directories(root_ / "ADir");
  int handle = -1;
  // Stays open through the whole table: the read-only row needs it for its refused write, and the
  // successful read at the end uses it again.
  ASSERT_EQ(files.Open("C:\\UPPER\\FILE.DAT", Access::kRead, Share::kDenyNone, &handle), dos_error::kOk);
  const std::string upper = (root_ / "UPPER" / "file.dat").string();
  struct Case {
    const char* what;
    // Wrapped as a function so that the call runs inside the loop, directly before LastError is
    // read. Made while the table was being built, the calls would all have run first and only the
    // last failure would be left to look at.
    std::function<int()> call;
    int dos;
    int sys;
    std::string line;
  };
  uint8_t byte = 0;
  std::size_t got = 0;
  // A system error of 0 marks a refusal made without the host reporting one; the line then ends in
  // the DOS error number instead of the system's text. The row with handle 99 has no path either,
  // since no file belongs to that number.
  const Case cases[] = {
      {"missing file", [&] { int h; return files.Open("C:\\UPPER\\NONE.DAT", Access::kRead, Share::kDenyNone, &h); },
       dos_error::kFileNotFound, ENOENT,
       "open " + (root_ / "UPPER" / "NONE.DAT").string() + ": " + std::strerror(ENOENT) + " (errno 2)"},
      {"create over a directory", [&] { int h; return files.Create("C:\\ADIR", &h); }, dos_error::kAccessDenied,
       EISDIR, "create " + (root_ / "ADir").string() + ": " + std::strerror(EISDIR) + " (errno 21)"},
      {"write to a read-only handle", [&] { return files.Write(handle, &byte, 1); }, dos_error::kAccessDenied, 0,
       "write " + upper + ": DOS error 5"},
      {"a handle never opened", [&] { return files.Read(99, &byte, 1, &got); }, dos_error::kInvalidHandle, 0,
       "read: DOS error 6"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.call(), c.dos) << c.what;
    const platform::HostError& e = files.LastError();
    EXPECT_EQ(e.dosError, c.dos) << c.what;
    EXPECT_EQ(e.systemError, c.sys) << c.what;
    EXPECT_EQ(platform::DescribeHostError(e), c.line) << c.what;
  }
  // A success leaves the last failure as it was; forgetting clears it.
  EXPECT_EQ(files.Read(handle, &byte, 1, &got), dos_error::kOk);
  // The failure still held is that of the table's last row, the handle never opened. A new row
  // added after it changes what is expected here.
  EXPECT_EQ(files.LastError().dosError, dos_error::kInvalidHandle);
  files.ForgetLastError();
  EXPECT_EQ(files.LastError().dosError, 0);
  EXPECT_EQ(files.Close(handle), dos_error::kOk);
}

// A link planted where the door writes a file: the write is refused with
// access denied and the file the link points at stays as it was (or is not
// created); reading and appending follow the link.
TEST_F(HostFilesTest, WrittenFilesNeverFollowALinkInTheirPlace) {
  const fs::path victim = root_ / "victim.txt";
  const fs::path link = root_ / "Ra" / "PAGESTAT.RA";
  using Op = int (*)(PosixFiles&, int*);
  // None of the lambdas captures anything, so they convert to the plain function pointer type Op.
  const struct {
    const char* name;
    Op op;
  } writes[] = {
      {"create", [](PosixFiles& f, int* h) { return f.Create("C:\\RA\\PAGESTAT.RA", h); }},
      {"open for writing", [](PosixFiles& f, int* h) { return f.Open("C:\\RA\\PAGESTAT.RA", Access::kWrite, Share::kDenyNone, h); }},
      {"open read/write, deny-all", [](PosixFiles& f, int* h) { return f.Open("C:\\RA\\PAGESTAT.RA", Access::kReadWrite, Share::kDenyAll, h); }},
  };
  PosixFiles files = Files();
  for (const auto& w : writes) {
    // The dangling link is a case of its own: a create that followed it would bring the victim
    // into being, which the check on its existence catches.
    for (bool victimThere : {true, false}) {
      SCOPED_TRACE(std::string(w.name) + (victimThere ? ", the victim there" : ", a dangling link"));
      fs::remove(victim);
      if (victimThere) Touch(victim, "victim");
      // Removes the link itself and not its target; create_symlink fails if the name is still
      // taken.
      fs::remove(link);
      fs::create_symlink(victim, link);
      int h = -1;
      EXPECT_EQ(w.op(files, &h), dos_error::kAccessDenied);
      EXPECT_EQ(h, -1);
      EXPECT_EQ(fs::exists(victim), victimThere);
      if (victimThere) {
        EXPECT_EQ(ReadAll(victim), "victim");
      }
    }
  }
  EXPECT_EQ(files.OpenCount(), 0u);

  // The last round of the loop left the link dangling, so the victim is made again before the link
  // is read through.
  Touch(victim, "victim");
  int h = -1;
  ASSERT_EQ(files.Open("C:\\RA\\PAGESTAT.RA", Access::kRead, Share::kDenyWrite, &h), dos_error::kOk);
  char buf[16];
  std::size_t got = 0;
  EXPECT_EQ(files.Read(h, buf, sizeof buf, &got), dos_error::kOk);
  EXPECT_EQ(std::string(buf, got), "victim");
  files.Close(h);
  EXPECT_EQ(files.Append("C:\\RA\\PAGESTAT.RA", "+log", 4), dos_error::kOk);
  EXPECT_EQ(ReadAll(victim), "victim+log");
}

// A FIFO (or a directory) where a BBS file should be is access denied at
// once, whatever the access: a blocking open would hold the door for good.
TEST_F(HostFilesTest, OnlyRegularFilesOpenAndAFifoNeverBlocks) {
  // Nobody opens the other end of this FIFO, so an ordinary blocking open for reading or for
  // writing would hang the test here instead of failing it.
  ASSERT_EQ(::mkfifo((root_ / "Ra" / "EXITINFO.BBS").c_str(), 0666), 0);
  PosixFiles files = Files();
  for (const char* path : {"C:\\RA\\EXITINFO.BBS", "C:\\RA\\NODE1"}) {
    SCOPED_TRACE(path);
    int h = -1;
    EXPECT_EQ(files.Open(path, Access::kRead, Share::kDenyWrite, &h), dos_error::kAccessDenied);
    EXPECT_EQ(files.Open(path, Access::kRead, Share::kDenyNone, &h), dos_error::kAccessDenied);
    EXPECT_EQ(files.Open(path, Access::kWrite, Share::kDenyNone, &h), dos_error::kAccessDenied);
    EXPECT_EQ(files.Open(path, Access::kReadWrite, Share::kDenyAll, &h), dos_error::kAccessDenied);
    EXPECT_EQ(files.Create(path, &h), dos_error::kAccessDenied);
    EXPECT_EQ(files.Append(path, "x", 1), dos_error::kAccessDenied);
  }
  EXPECT_EQ(files.OpenCount(), 0u);
  // Create has not put a regular file in the FIFO's place.
  EXPECT_TRUE(fs::is_fifo(root_ / "Ra" / "EXITINFO.BBS"));
}

// Temporary files beside their target: a fresh name each time (the target's
// name, a dot, twelve random letters or digits), created empty, never over
// an entry that is there.
TEST_F(HostFilesTest, TemporaryFilesGetFreshNamesBesideTheirTarget) {
  PosixFiles files = Files();
  // The spelling on disk differs from the one asked for, so the prefix check below shows that the
  // temporary name is built from the entry found, "Rumour.Dat", and not from "RUMOUR.DAT".
  Touch(root_ / "Ra" / "Rumour.Dat", "old");
  std::string first, second;
  int h1 = -1, h2 = -1;
  ASSERT_EQ(files.CreateTemp("C:\\RA\\RUMOUR.DAT", &h1, &first), dos_error::kOk);
  ASSERT_EQ(files.CreateTemp("C:\\RA\\RUMOUR.DAT", &h2, &second), dos_error::kOk);
  EXPECT_NE(first, second);
  for (const std::string& made : {first, second}) {
    const std::string prefix = (root_ / "Ra" / "Rumour.Dat").string() + ".";
    // rfind with a start of 0 can match only at the front, so this tests for a prefix. The size
    // check then leaves exactly twelve characters after the dot.
    ASSERT_EQ(made.rfind(prefix, 0), 0u) << made;
    EXPECT_EQ(made.size(), prefix.size() + 12) << made;
    EXPECT_TRUE(fs::is_regular_file(made));
    EXPECT_EQ(fs::file_size(made), 0u);
  }
  EXPECT_EQ(files.Write(h1, "new", 3), dos_error::kOk);
  EXPECT_EQ(files.Close(h1), dos_error::kOk);
  EXPECT_EQ(files.Close(h2), dos_error::kOk);
  // CreateTemp gave a host path, and Rename takes it together with a DOS path for the target.
  EXPECT_EQ(files.Rename(first, "C:\\RA\\RUMOUR.DAT"), dos_error::kOk);
  EXPECT_EQ(ReadAll(root_ / "Ra" / "Rumour.Dat"), "new");
  int h = -1;
  std::string none;
  EXPECT_EQ(files.CreateTemp("C:\\NOPE\\RUMOUR.DAT", &h, &none), dos_error::kPathNotFound);
  EXPECT_EQ(none, "");
}

// The operation decides only where the error number leaves it open: EIO is a read error or a write
// error by direction, and ENOTSUP, which has no number of its own, is access denied for an open.
TEST(HostErrnoMapping, HostErrorsBecomeDosErrorNumbers) {
  struct Case {
    int err;
    FileOp op;
    int dos;
  } cases[] = {
      {0, FileOp::kOther, dos_error::kOk},
      {ENOENT, FileOp::kOpen, dos_error::kFileNotFound},
      {ENOTDIR, FileOp::kOpen, dos_error::kPathNotFound},
      {ENAMETOOLONG, FileOp::kOpen, dos_error::kPathNotFound},
      {EMFILE, FileOp::kOpen, dos_error::kTooManyOpenFiles},
      {ENFILE, FileOp::kOpen, dos_error::kTooManyOpenFiles},
      {EACCES, FileOp::kOpen, dos_error::kAccessDenied},
      {EPERM, FileOp::kOther, dos_error::kAccessDenied},
      {EROFS, FileOp::kWrite, dos_error::kAccessDenied},
      {EISDIR, FileOp::kOpen, dos_error::kAccessDenied},
      {EBADF, FileOp::kRead, dos_error::kInvalidHandle},
      {EAGAIN, FileOp::kOpen, dos_error::kSharingViolation},
      {ENOSPC, FileOp::kWrite, dos_error::kDiskWriteError},
      {EFBIG, FileOp::kWrite, dos_error::kDiskWriteError},
      {EDQUOT, FileOp::kWrite, dos_error::kDiskWriteError},
      {EIO, FileOp::kRead, dos_error::kDiskReadError},
      {EIO, FileOp::kWrite, dos_error::kDiskWriteError},
      {EXDEV, FileOp::kOther, 17},             // not the same device
      {ENOTSUP, FileOp::kRead, dos_error::kDiskReadError},   // anything else: by direction
      {ENOTSUP, FileOp::kWrite, dos_error::kDiskWriteError},
      {ENOTSUP, FileOp::kOpen, dos_error::kAccessDenied},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DosErrorFromErrno(c.err, c.op), c.dos) << "errno " << c.err << " op " << static_cast<int>(c.op);
  }
}

// ---- Sharing between processes ------------------------------------------------

// A second process that opens a file with a sharing mode, says so on a pipe,
// and holds it until the parent closes the other pipe.
class Holder {
 public:
  // holdMs > 0: the holder takes the exclusive lock as well, and after
  // holdMs appends "child-done" to the file and lets go by itself.
  Holder(const std::string& root, const std::string& path, Share share, int holdMs = 0) {
    // Two one-way pipes: ready carries the child's one-byte answer to the parent, and release
    // tells the child to go when it closes. If either cannot be made, holding_ stays false and the
    // test's check on Holding() fails.
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      // The child must give up its copy of the writing end. While it held one, its read below
      // would never reach end of file and the parent's close would not let it go.
      close(release[1]);
      // There is no environment lookup here, so no drive is mapped and the path has to be relative
      // to root, as in "ra\config.ra".
      PosixFiles files(nullptr, root);
      int h = -1;
      char ok = files.Open(path, Access::kReadWrite, share, &h) == dos_error::kOk ? 'y' : 'n';
      // The lock is taken before the answer is sent, so once the parent sees Holding() the lock is
      // already in place.
      if (ok == 'y' && holdMs > 0 && files.LockExclusive(h) != dos_error::kOk) ok = 'n';
      // _exit ends the child without running the exit handlers or flushing the stream buffers it
      // inherited from the test program, which could otherwise print output twice.
      if (write(ready[1], &ok, 1) != 1) _exit(2);
      if (holdMs > 0) {
        usleep(static_cast<useconds_t>(holdMs) * 1000);
        // The line is added while h still holds the lock, which goes only when the process ends.
        // Whoever gets the lock next therefore finds the line in the file.
        files.Append(path, "child-done\n", 11);
        _exit(0);
      }
      char c;
      // The parent never writes to this pipe, so the read blocks until the parent closes its end,
      // and then returns 0.
      while (read(release[0], &c, 1) > 0) {
      }
      _exit(0);
    }
    // With the parent's own copy closed, a child that dies before answering gives end of file on
    // the read below instead of a wait without end.
    close(ready[1]);
    close(release[0]);
    release_ = release[1];
    char ok = 'n';
    // Waits for the child's answer, so the constructor returns only when the file is held or the
    // attempt has failed.
    if (read(ready[0], &ok, 1) == 1) holding_ = ok == 'y';
    close(ready[0]);
  }
  ~Holder() { Release(); }
  bool Holding() const { return holding_; }
  // The pipe has to close before the wait: a child without holdMs leaves only at end of file, and
  // waiting first would block both sides. Setting the members to -1 makes a second call, such as
  // the destructor's after an explicit Release, do nothing.
  void Release() {
    if (release_ >= 0) close(release_);
    release_ = -1;
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  int release_ = -1;
  bool holding_ = false;
};

TEST_F(HostFilesTest, SharingModesHoldAgainstAnotherProcess) {
  // held is the other process's mode; access and asked are ours. The rows behave like shared and
  // exclusive locks: two deny-writes go together, even when one opens for writing, while a
  // deny-all clashes with either kind. Deny-none neither refuses nor is refused, and a file held
  // in kCompat does not stop a deny-all.
  struct Case {
    Share held;
    Access access;
    Share asked;
    int err;
  } cases[] = {
      {Share::kDenyAll, Access::kRead, Share::kDenyWrite, dos_error::kSharingViolation},
      {Share::kDenyAll, Access::kRead, Share::kDenyAll, dos_error::kSharingViolation},
      {Share::kDenyAll, Access::kWrite, Share::kDenyWrite, dos_error::kSharingViolation},
      {Share::kDenyAll, Access::kRead, Share::kDenyNone, dos_error::kOk},  // deny-none takes no lock
      {Share::kDenyWrite, Access::kRead, Share::kDenyWrite, dos_error::kOk},  // two readers
      {Share::kDenyWrite, Access::kWrite, Share::kDenyWrite, dos_error::kOk},
      {Share::kDenyWrite, Access::kReadWrite, Share::kDenyAll, dos_error::kSharingViolation},
      {Share::kDenyNone, Access::kReadWrite, Share::kDenyAll, dos_error::kOk},
      {Share::kCompat, Access::kRead, Share::kDenyAll, dos_error::kOk},
  };
  PosixFiles files = Files();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "held " << static_cast<int>(c.held) << " access "
                                    << static_cast<int>(c.access) << " asked " << static_cast<int>(c.asked));
    Holder other(root_.string(), "ra\\config.ra", c.held);
    ASSERT_TRUE(other.Holding());
    int h = -1;
    EXPECT_EQ(files.Open("C:\\RA\\CONFIG.RA", c.access, c.asked, &h), c.err);
    if (h >= 0) files.Close(h);
    // Returns only after the child has been waited for, so the deny-all open that follows cannot
    // run into a lock that is still on its way out.
    other.Release();
    // Once the other process has gone, its lock has gone with it.
    ASSERT_EQ(files.Open("C:\\RA\\CONFIG.RA", c.access, Share::kDenyAll, &h), dos_error::kOk);
    files.Close(h);
  }
  // Several rows opened the file for writing, and none may have cut it short.
  EXPECT_EQ(ReadAll(root_ / "Ra" / "Config.RA"), "cfg");
}

TEST_F(HostFilesTest, ExclusiveLockWaitsForTheOtherHolder) {
  PosixFiles files = Files();
  const fs::path lockFile = root_ / "Ra" / "RUMOUR.LCK";
  Touch(lockFile, "");
  // Held deny-none, so the Open below succeeds while the child has the file; only LockExclusive
  // has to wait for it.
  Holder other(root_.string(), "RA\\RUMOUR.LCK", Share::kDenyNone, /*holdMs=*/200);
  ASSERT_TRUE(other.Holding());
  int h = -1;
  ASSERT_EQ(files.Open("C:\\RA\\RUMOUR.LCK", Access::kReadWrite, Share::kDenyNone, &h), dos_error::kOk);
  // Blocks until the holder has written its line and gone: ours comes after it.
  EXPECT_EQ(files.LockExclusive(h), dos_error::kOk);
  // The append goes by path, not through h, which is there to keep the lock meanwhile. The order
  // of the lines does not hang on the 200 ms: if this process is slow, the child has simply
  // written and gone before the lock is asked for.
  EXPECT_EQ(files.Append("C:\\RA\\RUMOUR.LCK", "parent\n", 7), dos_error::kOk);
  EXPECT_EQ(files.Close(h), dos_error::kOk);
  EXPECT_EQ(ReadAll(lockFile), "child-done\nparent\n");

  int r = -1;
  ASSERT_EQ(files.Open("C:\\RA\\RUMOUR.LCK", Access::kRead, Share::kDenyNone, &r), dos_error::kOk);
  EXPECT_EQ(files.LockExclusive(r), dos_error::kAccessDenied);  // needs a handle open for writing
  files.Close(r);
}

}  // namespace
