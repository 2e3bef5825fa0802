// The kit's public API, run the way a door author runs a door in a test:
// small doors on the kit's test host (qova::test), judged by what the
// caller received, the local screen, the files and the exit code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(KitApi, ALineReadAndWrittenBackReachesCallerAndScreen) {
  qova::test::TestBbs bbs({.callerName = "Ann Other"});
  bbs.CallerTypesAt(1000, "a rumour\r");
  const int code = bbs.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::MoveCursor(5, 3);
    qova::Write("Say: ");
    const std::string said = qova::ReadLine(20);
    qova::MoveCursor(5, 4);
    qova::Write(qova::CurrentCaller().name + " said <" + said + ">");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(Has(bbs.CallerReceived(), "Ann Other said <a rumour>")) << bbs.CallerReceived();
  EXPECT_EQ(bbs.ScreenRow(4).substr(4, 25), "Ann Other said <a rumour>");
  EXPECT_GE(bbs.ElapsedMs(), 1000u);
}

TEST(KitApi, KeysComeWholeFromBothSides) {
  qova::test::TestBbs bbs;
  bbs.CallerTypesAt(500, "\x1b[A");         // the caller's Up
  bbs.SysopTypesAt(800, "s");                // the sysop's s
  bbs.CallerTypesAt(1100, "x");
  std::vector<qova::Key> keys;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    for (int i = 0; i < 3; ++i) keys.push_back(qova::ReadKeyPress());
  }), 0);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys[0].Is(qova::ExtendedKey::Up));
  EXPECT_FALSE(keys[0].fromSysop);
  EXPECT_TRUE(keys[1].Is(static_cast<unsigned char>('s')));
  EXPECT_TRUE(keys[1].fromSysop);
  EXPECT_TRUE(keys[2].Is(static_cast<unsigned char>('x')));
  EXPECT_FALSE(keys[2].Is(qova::ExtendedKey::Up));
}

TEST(KitApi, TheCallerAsTheDropFilesSayAndTheWayTheDoorEnds) {
  const struct {
    qova::Emulation emulation;
    int exitCode;
  } cases[] = {{qova::Emulation::Plain, 0}, {qova::Emulation::Ansi, 3}, {qova::Emulation::Avatar, 7}};
  for (const auto& c : cases) {
    qova::test::TestBbs bbs({.callerName = "Bo Caller", .minutes = 42, .security = 55, .emulation = c.emulation});
    qova::Caller seen;
    const int code = bbs.Run([&] {
      qova::StartDoor();
      seen = qova::CurrentCaller();
      qova::EndDoor(c.exitCode);
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(seen.name, "Bo Caller");
    EXPECT_EQ(seen.minutesLeft, 42);
    EXPECT_EQ(seen.security, 55);
    EXPECT_EQ(seen.emulation, c.emulation);
    EXPECT_EQ(seen.node, 1);
    EXPECT_EQ(seen.terminalType, "");  // nothing found out: not an auto line
    EXPECT_EQ(seen.columns, 0);
    EXPECT_FALSE(seen.utf8);
  }
}

// What the door found out about the caller's terminal at start-up reaches
// the door's code; its own screen stays 80 columns wide.
TEST(KitApi, TheCallersTerminalAsFoundOut) {
  qova::test::TestBbs bbs({.terminalType = "XTERM-256COLOR", .columns = 100, .rows = 30, .utf8 = true});
  qova::Caller seen;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    seen = qova::CurrentCaller();
    qova::MoveCursor(1, 3);
    qova::Write(std::string(85, 'x'));
  }), 0);
  EXPECT_EQ(seen.terminalType, "XTERM-256COLOR");
  EXPECT_EQ(seen.columns, 100);
  EXPECT_EQ(seen.rows, 30);
  EXPECT_TRUE(seen.utf8);
  EXPECT_EQ(bbs.ScreenRow(3), std::string(80, 'x'));
}

// The hooks a door installs: its own time-left warning hears each minute,
// and the kit still ends the call when the time is up.
std::vector<int> minutesHeard;
void HearMinutes(std::uint16_t left) { minutesHeard.push_back(left); }

TEST(KitApi, ADoorsTimeLeftHookHearsEveryMinuteUntilTheTimeIsUp) {
  minutesHeard.clear();
  qova::test::TestBbs bbs({.minutes = 3});
  EXPECT_EQ(bbs.Run([] {
    qova::StartDoor();
    qova::SetTimeLeftHook(HearMinutes);
    qova::SetInactivityHook(nullptr);
    qova::ReadKey();  // no key comes: the time runs out
  }), 0);
  EXPECT_EQ(minutesHeard, (std::vector<int>{2, 1, 0}));
  EXPECT_GE(bbs.ElapsedMs(), 3u * 60 * 1000 - 2000);
  EXPECT_LT(bbs.ElapsedMs(), 4u * 60 * 1000);
}

int hotKeyPresses = 0;
void CountHotKey() { ++hotKeyPresses; }

TEST(KitApi, ASysopHotKeyRunsItsHandlerAndNotTheCallersKeys) {
  hotKeyPresses = 0;
  qova::test::TestBbs bbs;
  bbs.SysopPressesAt(500, qova::ExtendedKey::AltW);
  bbs.CallerTypesAt(1000, "k");
  unsigned char key = 0;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::SetSysopHotKey(qova::ExtendedKey::AltW, CountHotKey);
    key = qova::ReadKey();
  }), 0);
  EXPECT_EQ(hotKeyPresses, 1);
  EXPECT_EQ(key, 'k');
}

TEST(KitApi, ASharedTextFileChangesWholeAndReadsBack) {
  qova::test::TestBbs bbs;
  std::vector<std::string> before, after;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    const qova::SharedTextFile wall("WALL.DAT", "WALL.LCK");
    before = wall.ReadLines(10);
    for (const char* line : {"one", "two", "three"}) {
      wall.Change(2, [&](const std::vector<std::string>& current, qova::NewLines& out) {
        std::vector<std::string> kept(current.end() - std::min<std::size_t>(current.size(), 1), current.end());
        kept.push_back(line);
        out.Write(kept);
      });
    }
    after = wall.ReadLines(10);
  }), 0);
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(after, (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "WALL.DAT"), "two\r\nthree\r\n");
  EXPECT_TRUE(std::filesystem::exists(bbs.DoorDirectory() + "WALL.LCK"));
}

TEST(KitApi, LogLinesTextFilesAndPrompts) {
  qova::test::TestBbs bbs;
  {
    std::ofstream(bbs.DoorDirectory() + "NEWS.ASC", std::ios::binary) << "News of the day\r\n";
  }
  qova::TextFileEnd shown, missing;
  std::string prompt;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::WriteLog("The wall was read");
    shown = qova::ShowTextFile("NEWS");
    missing = qova::ShowTextFile("NOSUCH");
    prompt = qova::Prompt(1);
  }), 0);
  EXPECT_TRUE(Has(bbs.ActivityLog(), "The wall was read")) << bbs.ActivityLog();
  EXPECT_EQ(shown.how, qova::TextFileEnd::How::ToTheEnd);
  EXPECT_EQ(missing.how, qova::TextFileEnd::How::NotFound);
  EXPECT_TRUE(Has(bbs.CallerReceived(), "News of the day"));
  EXPECT_FALSE(prompt.empty());
}

// A door's log line with a caller's text in it: the control bytes never
// reach the BBS's log.
TEST(KitApi, LogLinesCarryNoControlBytes) {
  qova::test::TestBbs bbs;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::WriteLog("Wall line from \x1b[2JEvil\r\nforged line\x07");
  }), 0);
  EXPECT_TRUE(Has(bbs.ActivityLog(), "Wall line from ?[2JEvil??forged line?\r\n")) << bbs.ActivityLog();
}

TEST(KitApi, ADoorThatNeverEndsFailsTheRunInsteadOfHangingIt) {
  qova::test::TestBbs bbs;
  bbs.SetTimeLimitMs(5000);
  EXPECT_THROW(bbs.Run([] {
    qova::StartDoor();
    qova::SetInactivityHook(nullptr);
    for (;;) qova::Pause(1000);
  }), std::runtime_error);
}

}  // namespace
