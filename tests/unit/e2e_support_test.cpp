// The helpers the end-to-end tests judge with: a wrong one would pass or
// fail every call it looks at.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/e2e_door.h"
#include "support/syscall_trace.h"

namespace {

// A trace file in a directory of its own, removed with it at the end.
struct TraceFile {
  explicit TraceFile(const std::string& tag) : dir(e2e::FreshDir(tag)), path(dir + "/t.txt") {}
  ~TraceFile() { std::filesystem::remove_all(dir); }
  std::string dir, path;
};

TEST(E2eSupport, IsClockTimeTakesOnlyHoursAndMinutes) {
  struct Case {
    std::string_view text;
    bool clock;
  } cases[] = {
      {"00:00", true},  {"21:15", true},  {"29:59", true},     // the pattern's range
      {"30:00", false}, {"21:60", false}, {"2a:15", false},    // a digit out of place
      {"21.15", false}, {"21:1", false},  {"21:15:00", false},  // separator, length
      {"", false},      {"     ", false},                       // nothing written back
  };
  for (const Case& c : cases) EXPECT_EQ(e2e::IsClockTime(c.text), c.clock) << '"' << c.text << '"';
}

// A trace as strace writes it with two processes: a call split across
// lines is one event with its result, signals and exits are none.
TEST(E2eSupport, StraceTraceReadsEachCallOnce) {
  const TraceFile trace("strace-parse");
  const std::string& path = trace.path;
  std::ofstream(path) << "10  100.000001 execve(\"/bin/x\", [\"x\"], 0x7f /* 3 vars */) = 0\n"
                         "10  100.000100 poll([{fd=3, events=POLLIN}], 1, 55 <unfinished ...>\n"
                         "11  100.000200 read(0, \"a\", 1) = 1\n"
                         "10  100.055000 <... poll resumed>) = 0 (Timeout)\n"
                         "11  100.056000 --- SIGCHLD {si_signo=SIGCHLD} ---\n"
                         "11  100.057000 recvfrom(3, 0x7ffd, 4096, 0, NULL, NULL) = -1 EAGAIN (Resource temporarily unavailable)\n"
                         "11  100.058000 +++ exited with 0 +++\n";
  const auto events = e2e::ReadStraceFile(path);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[1].name, "poll");
  EXPECT_EQ(events[1].pid, 10);
  EXPECT_EQ(events[1].args, "[{fd=3, events=POLLIN}], 1, 55 ");
  EXPECT_EQ(events[1].result, "0 (Timeout)");
  EXPECT_DOUBLE_EQ(events[1].time, 100.0001);
  EXPECT_EQ(events[3].result, "-1 EAGAIN (Resource temporarily unavailable)");
  const auto counts = e2e::CountByName(events, [](const e2e::SyscallEvent& e) { return e.pid == 11; });
  EXPECT_EQ(counts, (std::map<std::string, int>{{"read", 1}, {"recvfrom", 1}}));
  EXPECT_EQ(e2e::CountIf(events, [](const e2e::SyscallEvent& e) { return e.result.rfind("-1", 0) == 0; }), 1);
}

// strace pads a short call with spaces before its " = ", and -T adds the
// time spent in the call after the result.
TEST(E2eSupport, StraceTraceReadsPaddedCallsAndTheirDurations) {
  const TraceFile trace("strace-padded");
  const std::string& path = trace.path;
  std::ofstream(path) << "12  100.000001 close(3)                                = 0\n"
                         "12  100.000002 fsync(5)        = 0 <0.002196>\n"
                         "12  100.000003 fcntl(4, F_OFD_SETLKW, {l_type=F_WRLCK} <unfinished ...>\n"
                         "12  100.010000 <... fcntl resumed>)     = 0 <0.009997>\n";
  const auto events = e2e::ReadStraceFile(path);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].args, "3");
  EXPECT_EQ(events[0].result, "0");
  EXPECT_EQ(events[1].args, "5");
  EXPECT_EQ(events[1].result, "0 <0.002196>");
  EXPECT_EQ(events[2].args, "4, F_OFD_SETLKW, {l_type=F_WRLCK} ");
  EXPECT_EQ(events[2].result, "0 <0.009997>");
}

// The AVATAR translator against what each command means, written out by
// hand from the format: a translator that shared a fault with the door
// would judge the door's AVATAR screens right when they are wrong.
struct AvatarTranslation {
  const char* name;
  std::vector<std::string> pieces;  // the bytes, in the writes they come in
  std::string ansi;
};

TEST(E2eSupport, AvatarToAnsiTranslatesEachCommandAsTheFormatSays) {
  const AvatarTranslation cases[] = {
      {"text passes", {"plain"}, "plain"},
      {"clear screen", {"\x0c"}, "\x1b[2J\x1b[H"},
      {"repeat character", {"\x19*\x04"}, "****"},
      // 1Eh: yellow (brown, bright) on blue; 9Ch: its blink bit is dropped.
      {"attribute", {"\x16\x01\x1e"}, "\x1b[0;1;33;44m"},
      {"attribute without blink", {"\x16\x01\x9c"}, "\x1b[0;1;31;44m"},
      {"every colour", {"\x16\x01\x01", "\x16\x01\x23", "\x16\x01\x45", "\x16\x01\x67"},
       "\x1b[0;34;40m\x1b[0;36;42m\x1b[0;35;41m\x1b[0;37;43m"},
      {"blink on", {"\x16\x02"}, "\x1b[5m"},
      {"cursor moves", {"\x16\x03\x16\x04\x16\x05\x16\x06"}, "\x1b[A\x1b[B\x1b[D\x1b[C"},
      {"clear to end of line", {"\x16\x07"}, "\x1b[K"},
      {"cursor to row 12, column 40", {"\x16\x08\x0c\x28"}, "\x1b[12;40H"},
      {"insert mode until the next command", {"\x16\x09", "ab", "\x16\x06"}, "\x1b[4hab\x1b[4l\x1b[C"},
      {"clear area 2 x 3 in grey on red", {"\x16\x0c\x47\x02\x03"},
       "\x1b" "7\x1b[0;37;41m   \x1b[3D\x1b[B   \x1b[3D\x1b" "8\x1b[0;37;41m"},
      {"fill area 1 x 2 with #", {"\x16\x0d\x07#\x01\x02"},
       "\x1b" "7\x1b[0;37;40m##\x1b[2D\x1b" "8\x1b[0;37;40m"},
      {"delete character", {"\x16\x0e"}, "\x1b[P"},
      {"repeat pattern ab three times", {"\x16\x19\x02" "ab\x03"}, "ababab"},
      {"a command split over writes", {"\x16", "\x08\x02", "\x05" "x"}, "\x1b[2;5Hx"},
      {"a ^V that starts no command is text", {"\x16" "z"}, "\x16" "z"},
  };
  for (const AvatarTranslation& c : cases) {
    e2e::AvatarToAnsi avatar;
    std::string ansi;
    for (const std::string& piece : c.pieces) ansi += avatar.Translate(piece);
    EXPECT_EQ(ansi, c.ansi) << c.name;
  }
}

// WaitTaken is true only once the other end has read what was sent: the
// hostile caller's test hangs up after it, not after a quiet moment.
TEST(E2eSupport, WaitTakenWaitsForTheOtherEndToRead) {
  const e2e::SocketLine line = e2e::MakeSocketPair();
  e2e::ByteReader caller(line.caller);
  caller.Send("five!");
  EXPECT_FALSE(caller.WaitTaken(50)) << "nothing has been read yet";
  char got[8];
  ASSERT_EQ(::read(line.door, got, 3), 3);
  EXPECT_FALSE(caller.WaitTaken(50)) << "two bytes are still unread";
  ASSERT_EQ(::read(line.door, got, sizeof got), 2);
  EXPECT_TRUE(caller.WaitTaken(50));
  ::close(line.door);
}

}  // namespace
