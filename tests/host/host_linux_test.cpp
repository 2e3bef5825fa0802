// The Linux host as the door meets it when it runs headless: its clock,
// child programs, signals, the local echo on standard error. What changes
// the whole process (signals, the current directory) runs in a forked child.
#include "platform/linux/linux_host.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using namespace qova::rt;

namespace fs = std::filesystem;
using platform::ChildCommand;
using platform::Host;

namespace {

// The variable is set before the host is made, and it stays set in the test process afterwards;
// the GetEnv check further down counts on finding "none".
std::unique_ptr<Host> HeadlessHost() {
  setenv("DOOR_LOCAL", "none", 1);
  return platform::MakeLinuxHost();
}

// Runs body in a forked process; its return value is the exit status seen here.
int InChild(const std::function<int()>& body) {
  // The child works on a copy of the process, so signals, descriptors and directory changes in
  // body do not reach the tests that follow. It leaves by _exit, which skips the exit handlers and
  // does not write out stdio buffers copied from the parent.
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  // A child killed by a signal gives 100 plus its number, well apart from the small codes the
  // bodies return: death by SIGPIPE, 13, is seen as 113.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Gives each test a directory with a random name, so that test programs running at the same time
// do not meet. Its "Bin" is in mixed case on purpose: the tests ask for it as BIN and bin.
class HostLinuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("hostlinux-" + std::to_string(rd()));
    fs::create_directories(dir_ / "Bin");
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void Script(const fs::path& p, const std::string& body) {
    // The unnamed stream is closed at the end of this statement. That matters because Linux
    // refuses to execute a file that is still open for writing.
    std::ofstream(p) << "#!/bin/sh\n" << body << "\n";
    fs::permissions(p, fs::perms::owner_all);
  }
  fs::path dir_;
};

TEST_F(HostLinuxTest, ClockAgreesWithItselfAndTheCalendar) {
  auto host = HeadlessHost();
  platform::DosTime t = host->Clock().Time();
  uint32_t ticks = host->Clock().Ticks();
  platform::DosDate d = host->Clock().Date();
  uint64_t ms = ((t.hour * 60ull + t.minute) * 60ull + t.second) * 1000ull + t.hundredths * 10ull;
  uint64_t fromTime = ms * 1193180ull / 65536000ull;
  // Read a moment apart: a tick or two, unless midnight came between.
  uint64_t diff = ticks >= fromTime ? ticks - fromTime : fromTime - ticks;
  EXPECT_TRUE(diff <= 2 || diff >= platform::kTicksPerDay - 2) << ticks << " vs " << fromTime;
  EXPECT_LT(ticks, platform::kTicksPerDay);
  EXPECT_LT(t.hundredths, 100);
  // Weekday by Zeller's congruence (0 = Sunday).
  int y = d.year, m = d.month;
  if (m < 3) {
    m += 12;
    --y;
  }
  int h = (d.day + 13 * (m + 1) / 5 + y + y / 4 - y / 100 + y / 400) % 7;  // 0 = Saturday
  EXPECT_EQ(d.weekday, (h + 6) % 7);
  EXPECT_GE(d.year, 2024);
}

TEST_F(HostLinuxTest, ChildGetsItsArgumentsExactlyAndNoShell) {
  auto host = HeadlessHost();
  const fs::path out = dir_ / "args.txt";
  ChildCommand cmd;
  cmd.program = "/bin/sh";
  cmd.args = {"-c", "printf '%s|' \"$@\" > " + out.string(), "sh", "a b", "*", "$HOME", "", "x;y"};
  ASSERT_TRUE(host->Process().RunChild(cmd));
  EXPECT_EQ(ReadAll(out), "a b|*|$HOME||x;y|");
}

TEST_F(HostLinuxTest, ProgramsAreFoundWhateverTheirCase) {
  auto host = HeadlessHost();
  Script(dir_ / "Bin" / "MyTool", "echo ran \"$1\" > " + (dir_ / "ran.txt").string());
  setenv("DOOR_DRIVE_C", dir_.string().c_str(), 1);
  struct Case {
    std::string program;
    bool starts;
  } cases[] = {
      {"C:\\BIN\\MYTOOL", true},
      {(dir_ / "bin" / "mytool").string(), true},
      {"C:\\BIN\\NOTOOL", false},
      {"C:\\NODIR\\MYTOOL", false},
      {"mytool", false},  // a bare name is looked for in PATH only
  };
  for (const Case& c : cases) {
    fs::remove(dir_ / "ran.txt");
    EXPECT_EQ(host->Process().RunChild({c.program, {c.program}, false}), c.starts) << c.program;
    EXPECT_EQ(fs::exists(dir_ / "ran.txt"), c.starts) << c.program;
    if (c.starts) {
      EXPECT_EQ(ReadAll(dir_ / "ran.txt"), "ran " + c.program + "\n");
    }
  }
  std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  setenv("PATH", ((dir_ / "Bin").string() + ":" + path).c_str(), 1);
  EXPECT_TRUE(host->Process().RunChild({"MYTOOL", {"p"}, false}));
  EXPECT_EQ(ReadAll(dir_ / "ran.txt"), "ran p\n");
  setenv("PATH", path.c_str(), 1);

  // Not executable: cannot start.
  std::ofstream(dir_ / "Bin" / "PLAIN") << "#!/bin/sh\n";
  EXPECT_FALSE(host->Process().RunChild({"C:\\BIN\\PLAIN", {}, false}));
  // Executable, but exec fails (its interpreter is missing): cannot start either.
  std::ofstream(dir_ / "Bin" / "BROKEN") << "#!/no/such/interpreter\n";
  fs::permissions(dir_ / "Bin" / "BROKEN", fs::perms::owner_all);
  EXPECT_FALSE(host->Process().RunChild({"C:\\BIN\\BROKEN", {}, false}));
  unsetenv("DOOR_DRIVE_C");
  // An interactive shell gets no arguments at all.
  EXPECT_TRUE(host->Process().RunChild({"/bin/sh", {"-c", "exit 3"}, true}));
}

TEST_F(HostLinuxTest, HeadlessChildSeesNullStdioAndTheCallersLineButNotDoorFiles) {
  // The caller's line: a descriptor the BBS handed down, inheritable, open
  // before the door starts. (Its number may be 10 or above when an earlier
  // host of this process took the small ones: the child writes to it by
  // its /proc name, which any shell takes.)
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  auto host = HeadlessHost();
  int doorFile = -1;
  ASSERT_EQ(host->Files().CreateFile((dir_ / "DOOR.DAT").string(), &doorFile), platform::dos_error::kOk);
  const fs::path out = dir_ / "fds.txt";
  ChildCommand cmd{"/bin/sh",
                   {"-c",
                    "std=$(readlink /proc/$$/fd/0 /proc/$$/fd/1 /proc/$$/fd/2); echo \"$std\" > " + out.string() +
                        "; for f in /proc/$$/fd/*; do readlink $f; done >> " + out.string() +
                        "; echo hi > /proc/$$/fd/" + std::to_string(line[1])},
                   false};
  ASSERT_TRUE(host->Process().RunChild(cmd));
  std::string seen = ReadAll(out);
  EXPECT_EQ(seen.substr(0, 30), "/dev/null\n/dev/null\n/dev/null\n");
  EXPECT_EQ(seen.find("DOOR.DAT"), std::string::npos) << seen;
  char buf[8] = {};
  ASSERT_EQ(read(line[0], buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "hi\n");
  close(line[0]);
  close(line[1]);
  host->Files().CloseFile(doorFile);
}

TEST_F(HostLinuxTest, SignalsAskTheDoorToEndAndSigpipeNeverKillsIt) {
  struct Case {
    int sig;
    bool breakCheck;
    bool stops;
  } cases[] = {
      {SIGTERM, true, true},   {SIGHUP, true, true},   {SIGTERM, false, true},
      {SIGINT, true, true},    {SIGINT, false, false}, {SIGPIPE, true, false},
  };
  for (const Case& c : cases) {
    int rc = InChild([&c] {
      auto host = HeadlessHost();
      if (host->Clock().StopRequested()) return 9;
      host->Console().SetBreakCheck(c.breakCheck);
      kill(getpid(), c.sig);
      host->Clock().ReleaseTimeSlice();  // the signal wakes the wait; nothing ends here
      return host->Clock().StopRequested() ? 1 : 0;
    });
    EXPECT_EQ(rc, c.stops ? 1 : 0) << "signal " << c.sig << " break check " << c.breakCheck;
  }
  // Writing to a pipe nobody reads fails, and the door lives on.
  int rc = InChild([] {
    auto host = HeadlessHost();
    int p[2];
    if (pipe(p) != 0) return 2;
    close(p[0]);
    return write(p[1], "x", 1) < 0 ? 0 : 3;
  });
  EXPECT_EQ(rc, 0);
}

TEST_F(HostLinuxTest, HeadlessEchoGoesToStandardErrorAsLines) {
  const fs::path err = dir_ / "stderr.txt";
  int rc = InChild([&err] {
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 2;
    dup2(fd, 2);
    auto host = HeadlessHost();
    if (host->Console().HasSysopTerminal()) return 3;
    const std::string text = "Rumour door\r\nno \xCD\xCD config\x07\r\nbye";
    host->Console().EchoLocal(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    host.reset();  // the unfinished line comes out when the door ends
    return 0;
  });
  ASSERT_EQ(rc, 0);
  EXPECT_EQ(ReadAll(err), "Rumour door\nno \u2550\u2550 config\nbye\n");
}

TEST_F(HostLinuxTest, FilesUseTheProcessCurrentDirectory) {
  const fs::path here = dir_;
  int rc = InChild([&here] {
    auto host = HeadlessHost();
    if (host->Files().ChangeDir(here.string()) != 0) return 2;
    if (host->Files().CurrentDir() != here.string()) return 3;
    if (fs::current_path() != here) return 4;  // the process's own
    if (host->Files().AppendToFile("NOTE.TXT", "n", 1) != 0) return 5;
    if (!fs::exists(here / "NOTE.TXT")) return 6;
    if (host->Files().ChangeDir("bin") != 0 || fs::current_path() != here / "Bin") return 7;
    return 0;
  });
  EXPECT_EQ(rc, 0);
  auto host = HeadlessHost();
  std::string self = host->Process().ProgramPath();
  EXPECT_TRUE(fs::exists(self));
  EXPECT_EQ(fs::path(self).filename(), "door_host_tests");
  EXPECT_EQ(host->Process().GetEnv("DOOR_LOCAL"), "none");
  EXPECT_FALSE(host->Process().GetEnv("DOOR_SURELY_UNSET_VARIABLE").has_value());
}

TEST_F(HostLinuxTest, RandomIsSeededAndBounded) {
  auto a = HeadlessHost();
  auto b = HeadlessHost();
  a->Process().SeedRandom(7);
  b->Process().SeedRandom(7);
  for (int i = 0; i < 200; ++i) {
    uint32_t r = a->Process().Random(6);
    ASSERT_LT(r, 6u);
    ASSERT_EQ(r, b->Process().Random(6));
  }
  EXPECT_EQ(a->Process().Random(0), 0u);
}

}  // namespace
