// Trees the sysop tools must not write into, on real files and users:
// directories another user made (or may write), a directory of the tree
// others may write, links planted where the tools write CONFIG.RA and
// EXITINFO.BBS. ra-files make and door-node refuse them, name the path and
// why, and the files the links point at stay as they were. And the modes
// of what the tools make.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ra-files/bbstree.h"
#include "support/demo_bbs.h"
#include "support/throwaway_user.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

// One directory for a case: "shared" in it is sticky and open to all, as
// /tmp is, so the other user can plant there; "secret" is a file of the
// test's own user that a planted link points at.
struct Place {
  std::string dir, shared, secret;
  explicit Place(const std::string& tag) : dir(e2e::FreshDir(tag)), shared(dir + "/shared"), secret(dir + "/secret") {
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    bbstree::WriteText(secret, "the sysop's own file\n");
  }
  ~Place() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

bool MakeDir(const std::string& path, mode_t mode) { return ::mkdir(path.c_str(), mode) == 0 && ::chmod(path.c_str(), mode) == 0; }
bool Link(const std::string& to, const std::string& at) { return ::symlink(to.c_str(), at.c_str()) == 0; }

// What a case plants and which tree the tools are then given.
struct Planted {
  std::string tree;
  std::string says;  // in the refusal
};

struct TreeCase {
  const char* label;
  bool needsOtherUser;
  std::function<bool(const Place&, const e2e::ThrowawayUser&, Planted*)> plant;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.label; }

const TreeCase kCases[] = {
    // The other user made the tree's directories first, open to all, with
    // links where the tools write CONFIG.RA and the caller's EXITINFO.BBS.
    {"another_users_open_tree", true,
     [](const Place& p, const e2e::ThrowawayUser& u, Planted* out) {
       const std::string t = p.shared + "/bbs";
       out->tree = t;
       out->says = t + " is owned by uid " + std::to_string(u.Uid()) + " (" + u.Name() + ")";
       return u.Does([&] {
         return MakeDir(t, 0777) && MakeDir(t + "/ra", 0777) && MakeDir(t + "/node1", 0777) &&
                Link(p.secret, t + "/ra/CONFIG.RA") && Link(p.secret, t + "/node1/EXITINFO.BBS");
       });
     }},
    // The other user's directory, closed to others: the tree below it is
    // still at the other user's mercy (renamed away and back at will).
    {"tree_under_another_users_directory", true,
     [](const Place& p, const e2e::ThrowawayUser& u, Planted* out) {
       const std::string theirs = p.shared + "/theirs";
       out->tree = theirs + "/bbs";
       out->says = theirs + " is owned by uid " + std::to_string(u.Uid()) + " (" + u.Name() + "), not by";
       return u.Does([&] { return MakeDir(theirs, 0755); });
     }},
    // The other user's link in the shared directory, named as the tree.
    {"tree_named_by_another_users_link", true,
     [](const Place& p, const e2e::ThrowawayUser& u, Planted* out) {
       const std::string mine = p.dir + "/mine";
       out->tree = p.shared + "/bbs/sub";
       out->says = p.shared + "/bbs is a symbolic link made by uid " + std::to_string(u.Uid());
       return MakeDir(mine, 0755) && u.Does([&] { return Link(mine, p.shared + "/bbs"); });
     }},
    // A tree of the user's own with one directory left open to all, where
    // the other user planted a link as EXITINFO.BBS.
    {"open_directory_in_the_tree", true,
     [](const Place& p, const e2e::ThrowawayUser& u, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = t + "/node1 is writable by group or others (mode 0777)";
       return MakeDir(t, 0755) && MakeDir(t + "/ra", 0755) && MakeDir(t + "/node1", 0777) &&
              u.Does([&] { return Link(p.secret, t + "/node1/EXITINFO.BBS"); });
     }},
    // No other user: the tree's directories are the user's own, a link sits
    // where CONFIG.RA goes.
    {"linked_config", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = "unsafe tree " + t + ": " + t + "/ra/CONFIG.RA is a symbolic link, not a file";
       return MakeDir(t, 0755) && MakeDir(t + "/ra", 0755) && Link(p.secret, t + "/ra/CONFIG.RA");
     }},
    {"linked_exit_info", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = "unsafe tree " + t + ": " + t + "/node1/EXITINFO.BBS is a symbolic link, not a file";
       return MakeDir(t, 0755) && MakeDir(t + "/node1", 0755) && Link(p.secret, t + "/node1/EXITINFO.BBS");
     }},
    {"fifo_as_dorinfo", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = "unsafe tree " + t + ": " + t + "/node1/DORINFO1.DEF is not a regular file";
       return MakeDir(t, 0755) && MakeDir(t + "/node1", 0755) && ::mkfifo((t + "/node1/DORINFO1.DEF").c_str(), 0644) == 0;
     }},
    {"node_directory_is_a_link", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = "unsafe tree " + t + ": " + t + "/node2 is a symbolic link, not a directory";
       return MakeDir(t, 0755) && MakeDir(p.dir + "/elsewhere", 0755) && Link(p.dir + "/elsewhere", t + "/node2");
     }},
    {"tree_is_a_link", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       out->tree = p.dir + "/bbs";
       out->says = "unsafe tree " + out->tree + ": " + out->tree + " is a symbolic link";
       return MakeDir(p.dir + "/real", 0755) && Link(p.dir + "/real", out->tree);
     }},
    {"directory_in_the_tree_open_to_the_group", false,
     [](const Place& p, const e2e::ThrowawayUser&, Planted* out) {
       const std::string t = p.dir + "/bbs";
       out->tree = t;
       out->says = t + "/ra/txt is writable by group or others (mode 0775)";
       return MakeDir(t, 0755) && MakeDir(t + "/ra", 0755) && MakeDir(t + "/ra/txt", 0775);
     }},
};

struct Tool {
  const char* name;
  // The command line for a tree.
  std::function<std::vector<std::string>(const std::string& tree)> args;
};

const Tool kTools[] = {
    {"ra-files", [](const std::string& tree) { return std::vector<std::string>{"make", tree, "--nodes", "2"}; }},
    {"door-node",
     [](const std::string& tree) {
       return std::vector<std::string>{"--port", std::to_string(e2e::FreePort()), "--tree", tree, "--door",
                                       e2e::BinDir() + "/rumour"};
     }},
};

class UnsafeTreeE2E : public ::testing::TestWithParam<TreeCase> {};

// Each tool refuses the tree with exit code 1 and one line naming the path
// and why; nothing in the place changes, the linked-to file included.
TEST_P(UnsafeTreeE2E, RefusedAndNothingWritten) {
  const TreeCase& c = GetParam();
  e2e::ThrowawayUser user;
  if (c.needsOtherUser && !user.Made()) GTEST_SKIP() << "needs a second user: " << user.Why();
  for (const Tool& tool : kTools) {
    SCOPED_TRACE(tool.name);
    Place place("unsafe-tree");
    Planted planted;
    ASSERT_TRUE(c.plant(place, user, &planted)) << "the case's files could not be planted";
    const auto before = e2e::DirectoryState(place.dir);
    e2e::DoorOptions d;
    d.program = e2e::BinDir() + "/" + tool.name;
    d.args = tool.args(planted.tree);
    const std::string out = place.dir + "/../" + fs::path(place.dir).filename().string() + ".out";
    const std::string err = out + ".err";
    d.stdoutFile = out;
    d.stderrFile = err;
    {
      e2e::DoorProcess run(d);
      EXPECT_EQ(run.Wait(10000), 1);
    }
    const std::string said = e2e::ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    EXPECT_NE(said.find(planted.says), std::string::npos) << said;
    EXPECT_EQ(said.rfind(std::string(tool.name) + ": ", 0), 0u) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_EQ(e2e::ReadFile(place.secret), "the sysop's own file\n");
    EXPECT_TRUE(e2e::DirectoryState(place.dir) == before) << "the tool changed the place";
  }
}

INSTANTIATE_TEST_SUITE_P(Planted, UnsafeTreeE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  ::lstat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// Under a umask that takes nothing away, the tools still make directories
// 0755 (the seats' 0700) and files 0644, a caller's drop files included.
TEST(TreeModesE2E, DirectoriesAndFilesAreOnlyTheUsersToWrite) {
  const std::string dir = e2e::FreshDir("tree-modes");
  e2e::DoorOptions d;
  const auto options = [&](int port) {
    d.program = e2e::BinDir() + "/door-node";
    d.args = {"--port", std::to_string(port), "--tree", dir + "/node/bbs", "--door", e2e::BinDir() + "/rumour",
              "--name", "Modes"};
    d.stdoutFile = dir + "/door-node.out";
    d.stderrFile = dir + "/door-node.err";
    return d;
  };
  // Only the tools' processes get the open umask (each inherits it at its start).
  const mode_t old = ::umask(0);
  const int made = e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", dir + "/new/bbs", "--nodes", "2"});
  e2e::Listening listening = e2e::StartListening(options);
  ::umask(old);
  ASSERT_TRUE(listening.process) << e2e::ReadFile(d.stderrFile);
  const int port = listening.port;
  std::unique_ptr<e2e::DoorProcess> node = std::move(listening.process);
  ASSERT_EQ(made, 0);
  for (const std::string sub : {"/new", "/new/bbs", "/new/bbs/ra", "/new/bbs/ra/txt", "/new/bbs/node1", "/new/bbs/node2"})
    EXPECT_EQ(ModeOf(dir + sub), 0755u) << sub;
  for (const std::string f : {"/new/bbs/ra/CONFIG.RA", "/new/bbs/ra/USERON.BBS", "/new/bbs/node1/EXITINFO.BBS",
                              "/new/bbs/node1/DORINFO1.DEF"})
    EXPECT_EQ(ModeOf(dir + f), 0644u) << f;

  const std::string tree = dir + "/node/bbs";
  {
    e2e::TelnetCaller caller(port);
    ASSERT_TRUE(caller.WaitFor("Enter Rumour")) << e2e::ReadFile(d.stderrFile);
  }
  EXPECT_EQ(ModeOf(dir + "/node"), 0755u);
  EXPECT_EQ(ModeOf(tree), 0755u);
  EXPECT_EQ(ModeOf(tree + "/seats"), 0700u);
  EXPECT_EQ(ModeOf(tree + "/door-node.lock"), 0644u);
  EXPECT_EQ(ModeOf(tree + "/node1/EXITINFO.BBS"), 0644u);
  EXPECT_EQ(ModeOf(tree + "/node1/DORINFO1.DEF"), 0644u);
  EXPECT_EQ(ModeOf(tree + "/ra/USERON.BBS"), 0644u);
  node->Signal(SIGTERM);
  EXPECT_EQ(node->Wait(10000), 0);
  node.reset();
  fs::remove_all(dir);
}

// door-node started on a tree of its user's own: a link put in place of a
// file it writes at a call (by the user or root; no one else can) is not
// written through when a caller comes; the caller is let go, the file the
// link points at stays as it was.
TEST(UnsafeTreeE2E, DoorNodeWritesNoCallersFileThroughALink) {
  for (const char* file : {"node1/EXITINFO.BBS", "node1/DORINFO1.DEF", "ra/USERON.BBS"}) {
    SCOPED_TRACE(file);
    e2e::DemoBbs bbs({"--name", "Link Caller"});
    ASSERT_TRUE(bbs.WaitOutput("listening")) << bbs.Errors();
    const std::string secret = bbs.Root() + "/secret";
    bbstree::WriteText(secret, "the sysop's own file\n");
    const std::string linked = bbs.Tree() + "/" + file;
    fs::remove(linked);
    fs::create_symlink(secret, linked);
    e2e::TelnetCaller caller(bbs.Port());
    EXPECT_TRUE(caller.WaitClosed());
    EXPECT_NE(bbs.Errors().find("door-node: refusing to write " + linked + ": it is a symbolic link"),
              std::string::npos)
        << bbs.Errors();
    EXPECT_EQ(bbs.Output().find("connected"), std::string::npos) << bbs.Output();
    EXPECT_EQ(e2e::ReadFile(secret), "the sysop's own file\n");
    EXPECT_TRUE(fs::is_symlink(linked));
  }
}

}  // namespace

namespace {

// A link of the user's own on the way to the tree (and /tmp, sticky and
// open to all, above it) is fine: the tree is made where the link leads,
// and the tools name that real path from then on.
TEST(UnsafeTreeE2E, TheUsersOwnLinkOnTheWayIsFollowed) {
  const std::string dir = e2e::FreshDir("own-link");
  fs::create_directory(dir + "/real");
  fs::create_directory_symlink(dir + "/real", dir + "/link");
  e2e::DoorOptions d;
  d.program = e2e::BinDir() + "/ra-files";
  d.args = {"make", dir + "/link/bbs"};
  d.stdoutFile = dir + "/out";
  {
    e2e::DoorProcess run(d);
    EXPECT_EQ(run.Wait(10000), 0);
  }
  EXPECT_NE(e2e::ReadFile(dir + "/out").find("RA directory:  " + dir + "/real/bbs/ra/\n"), std::string::npos)
      << e2e::ReadFile(dir + "/out");
  EXPECT_TRUE(fs::is_regular_file(dir + "/real/bbs/ra/CONFIG.RA"));
  fs::remove_all(dir);
}

}  // namespace
