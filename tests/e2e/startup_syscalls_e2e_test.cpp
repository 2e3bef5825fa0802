// What the door's start costs the system: the built rumour started as a BBS
// starts it, on a socket line, under strace, and the system calls it makes
// from its exec to the last byte of its title screen counted. A count, not
// a time: a start that goes back to looking at every directory on a path
// for every file, to scanning a directory per lookup, or to loading shared
// libraries a headless door has no use for, fails here.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e_door.h"
#include "support/rumour_screens.h"
#include "support/syscall_trace.h"

namespace {

namespace fs = std::filesystem;

// The program of that name on PATH ("" when there is none).
bool IsFileLookup(const std::string& name) {
  return name == "stat" || name == "lstat" || name == "newfstatat" || name == "statx" || name == "access" ||
         name == "faccessat" || name == "faccessat2";
}

// The quoted path a call names first ("" when it names none).
std::string FirstPath(const std::string& args) {
  const std::size_t open = args.find('"');
  if (open == std::string::npos) return "";
  const std::size_t close = args.find('"', open + 1);
  return close == std::string::npos ? "" : args.substr(open + 1, close - open - 1);
}

// The bytes a send or write on the caller's line (fd 3) put on it.
long SentOnLine(const e2e::SyscallEvent& e) {
  if (e.name != "sendto" && e.name != "write" && e.name != "writev" && e.name != "sendmsg") return 0;
  if (e.args.rfind("3,", 0) != 0) return 0;
  return std::atol(e.result.c_str()) > 0 ? std::atol(e.result.c_str()) : 0;
}

struct StartCase {
  const char* what;
  std::vector<std::string> treeOptions;
  bool dosPaths;      // RA and CONFIG.RA's paths on drive C
  std::size_t bound;  // fewer calls than this (a static door)
  std::size_t sharedCBound;  // the same with the C library shared
};

#if defined(DOOR_STATIC_RUMOUR)
constexpr bool kStaticDoor = true;
#else
constexpr bool kStaticDoor = false;
#endif

class StartupSyscallsE2E : public ::testing::TestWithParam<StartCase> {};

TEST_P(StartupSyscallsE2E, FromExecToTheTitlesLastByte) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers' run-time makes start-up calls of its own";
#endif
  const StartCase& c = GetParam();
  ASSERT_FALSE(e2e::ProgramOnPath("strace").empty()) << "strace is needed (scripts/deps installs it)";
  const std::string root = e2e::FreshDir("startup-calls");
  const std::string bbs = root + "/bbs";
  std::vector<std::string> make = {e2e::BinDir() + "/ra-files", "make", bbs, "--baud", "38400"};
  make.insert(make.end(), c.treeOptions.begin(), c.treeOptions.end());
  ASSERT_EQ(e2e::RunProgram(make), 0);
  const std::string doorDir = root + "/doors/rumour/";
  fs::create_directories(doorDir);
  fs::copy_file(e2e::BinDir() + "/rumour", doorDir + "rumour");

  const std::string tracePath = root + "/start.trace";
  std::vector<std::string> argv = e2e::StraceCommand(tracePath);
  argv.push_back(doorDir + "rumour");
  e2e::DoorOptions o;
  o.program = argv[0];
  o.args.assign(argv.begin() + 1, argv.end());
  o.cwd = bbs + "/node1";
  o.env = {{"DOOR_COM1", "fd:3"}, {"DOOR_LOCAL", "none"}};
  if (c.dosPaths) {
    o.env.push_back({"RA", "C:\\RA"});
    o.env.push_back({"DOOR_DRIVE_C", bbs});
  } else {
    o.env.push_back({"RA", bbs + "/ra"});
  }
  e2e::SocketLine line = e2e::MakeSocketPair();
  o.callerFd = line.door;
  std::string received;
  {
    e2e::DoorProcess door(o);
    ::close(line.door);
    e2e::ByteReader caller(line.caller);
    // The title is whole: the door waits for a key.
    ASSERT_TRUE(caller.WaitFor(e2e::kRumourPromptAnsi, 20000)) << caller.Received();
    received = caller.Received();
    caller.Close();  // the caller hangs up
    EXPECT_NE(door.Wait(20000), -1);
  }

  // The door's calls from its exec to the send that put the title's last
  // byte on the line.
  const std::vector<e2e::SyscallEvent> all = e2e::ReadStraceFile(tracePath);
  std::vector<e2e::SyscallEvent> start;
  long sent = 0;
  bool execed = false;
  for (const e2e::SyscallEvent& e : all) {
    if (!execed) {
      execed = e.name == "execve" && e.args.find(doorDir + "rumour") != std::string::npos;
      if (!execed) continue;
    }
    start.push_back(e);
    sent += SentOnLine(e);
    if (sent >= static_cast<long>(received.size())) break;
  }
  ASSERT_TRUE(execed) << "no exec of the door in the trace";
  ASSERT_EQ(sent, static_cast<long>(received.size())) << "the trace does not hold the title's sends";

  std::map<std::string, int> lookups;  // how often each directory was looked at
  int sharedLibraries = 0;
  for (const e2e::SyscallEvent& e : start) {
    const std::string path = FirstPath(e.args);
    if (IsFileLookup(e.name) && !path.empty() && e.args.find("S_IFDIR") != std::string::npos) ++lookups[path];
    if (e.name == "openat" && path.find(".so.") != std::string::npos && path.find("ld.so.cache") == std::string::npos)
      ++sharedLibraries;
  }
  std::string counts;
  for (const auto& [name, n] : e2e::CountByName(start)) counts += " " + name + "=" + std::to_string(n);
  SCOPED_TRACE(std::string(c.what) + ": " + std::to_string(start.size()) + " calls:" + counts);

  // Before the directories were kept, the same start made some 400 calls
  // and looked at the node's directory 20 times; with the files read in
  // the pieces their records take, each open checked twice, the prompt
  // file opened twice, some 180; with a stat of the directory before each
  // miss and a second look at a file's size, about 120 and 142; with the
  // C library shared, about 113 and 123, of which its loading is some 18.
  // What is left (98 and 109 calls in a static door) is the C library's
  // start (some 12), the signals, the placeholders that keep the small
  // descriptor numbers for the board (3 pipes), the clock's time zone file (7), a read
  // of each directory on the way, and the door's files, each opened,
  // checked to be a file, locked as its sharing asks, read whole and
  // closed. A return of the record-sized reads, of a library loaded or of
  // another look per file or per miss passes the bound.
  //
  // How many receives and sends the title takes depends on how the kernel
  // splits the caller's bytes and takes the door's (a loaded machine splits
  // them more), not on the door: the bound counts one of each, as an idle
  // machine makes them, and the line's calls are bounded on their own.
  const std::map<std::string, int> byName = e2e::CountByName(start);
  auto countOf = [&byName](const char* name) {
    auto it = byName.find(name);
    return it == byName.end() ? 0 : it->second;
  };
  const int lineCalls = countOf("recvfrom") + countOf("sendto");
  const std::size_t loadSplitCalls = lineCalls > 2 ? static_cast<std::size_t>(lineCalls - 2) : 0;
  EXPECT_LT(start.size() - loadSplitCalls, kStaticDoor ? c.bound : c.sharedCBound);
  EXPECT_LE(lineCalls, 12) << "the title's receives and sends";
  // A directory read a moment ago answers a miss without a look of its own.
  for (const auto& [dir, n] : lookups) EXPECT_LE(n, 1) << dir << " looked at " << n << " times";
  if (kStaticDoor)
    EXPECT_EQ(sharedLibraries, 0) << "a static door loads no library";
  else
    EXPECT_LE(sharedLibraries, 1) << "only the C library is loaded";
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, StartupSyscallsE2E,
    ::testing::Values(StartCase{"host paths", {}, false, 100, 117},
                      StartCase{"multi-node, DOS paths, names in lower case",
                                {"--multi-node", "--lowercase", "--dos-paths"}, true, 112, 130}),
    [](const auto& info) { return info.index == 0 ? std::string("HostPaths") : std::string("DosPathsLowerCase"); });

}  // namespace
