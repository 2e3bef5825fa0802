// The kit's public API, run the way a door author runs a door in a test:
// small doors on the kit's test host (qova::test), judged by what the
// caller received, the local screen, the files and the exit code.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"

namespace {

// Binary mode keeps CR LF pairs as they are on disk, which the shared-file test compares. A file
// that cannot be opened gives an empty string, not an error.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(KitApi, ALineReadAndWrittenBackReachesCallerAndScreen) {
  qova::test::TestBbs bbs({.callerName = "Ann Other"});
  bbs.CallerTypesAt(1000, "a rumour\r");
  // Run carries out the lambda as the door and returns its exit code. A door that simply returns,
  // without calling EndDoor, ends with 0.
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
  // Column 5 is index 4 of the row string, and the sentence is 25 characters long: 9 for the name,
  // 7 for " said <", 8 for the typed words and 1 for the closing bracket.
  EXPECT_EQ(bbs.ScreenRow(4).substr(4, 25), "Ann Other said <a rumour>");
  EXPECT_GE(bbs.ElapsedMs(), 1000u);
}

TEST(KitApi, KeysComeWholeFromBothSides) {
  qova::test::TestBbs bbs;
  // The three times are spread out so that the order of arrival is fixed whichever side is polled
  // first. The three bytes of the caller's Up must come back as one Key, unlike the 0 and scan
  // code pair of the lower-level reader.
  bbs.CallerTypesAt(500, "\x1b[A");         // the caller's Up
  bbs.SysopTypesAt(800, "s");                // the sysop's s
  bbs.CallerTypesAt(1100, "x");
  std::vector<qova::Key> keys;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    for (int i = 0; i < 3; ++i) keys.push_back(qova::ReadKeyPress());
  }), 0);
  // ASSERT ends the test here if a key is missing, because the lines below index the vector.
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_TRUE(keys[0].Is(qova::ExtendedKey::Up));
  EXPECT_FALSE(keys[0].fromSysop);
  EXPECT_TRUE(keys[1].Is(static_cast<unsigned char>('s')));
  EXPECT_TRUE(keys[1].fromSysop);
  EXPECT_TRUE(keys[2].Is(static_cast<unsigned char>('x')));
  EXPECT_FALSE(keys[2].Is(qova::ExtendedKey::Up));
}

// The extended keys the public names promise reach a door from the
// caller's terminal as today's terminals send them.
TEST(KitApi, TheCallersEditingAndFunctionKeysArriveAsTheirNames) {
  const struct {
    const char* sent;
    qova::ExtendedKey key;
  } cases[] = {
      {"\x1b[5~", qova::ExtendedKey::PageUp},   {"\x1b[U", qova::ExtendedKey::PageDown},
      {"\x1b[2~", qova::ExtendedKey::Insert},   {"\x1b[3~", qova::ExtendedKey::Delete},
      {"\x1bOP", qova::ExtendedKey::F1},        {"\x1b[21~", qova::ExtendedKey::F10},
      {"\x1b[23~", qova::ExtendedKey::F11},     {"\x1b[24~", qova::ExtendedKey::F12},
      {"\x1bOF", qova::ExtendedKey::End},       {"\x1b[1;5C", qova::ExtendedKey::CtrlRight},
      {"\x1b[15;3~", qova::ExtendedKey::AltF5}, {"\x1bOD", qova::ExtendedKey::Left},
  };
  qova::test::TestBbs bbs;
  std::uint64_t at = 500;
  for (const auto& c : cases) bbs.CallerTypesAt(at += 100, c.sent);
  std::vector<qova::Key> keys;
  EXPECT_EQ(bbs.Run([&] {
    qova::StartDoor();
    for (std::size_t i = 0; i < std::size(cases); ++i) keys.push_back(qova::ReadKeyPress());
  }), 0);
  ASSERT_EQ(keys.size(), std::size(cases));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_TRUE(keys[i].Is(cases[i].key)) << cases[i].sent + 1 << " gave " << int(keys[i].code);
    EXPECT_FALSE(keys[i].fromSysop);
  }
}

TEST(KitApi, TheCallerAsTheDropFilesSayAndTheWayTheDoorEnds) {
  const struct {
    qova::Emulation emulation;
    int exitCode;
  } cases[] = {{qova::Emulation::Plain, 0}, {qova::Emulation::Ansi, 3}, {qova::Emulation::Avatar, 7}};
  // Every case gets its own TestBbs, so no state carries over. The caller is copied out before
  // EndDoor, since control does not come back to the lambda after it, and the exit code must come
  // through Run unchanged.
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
    // 85 characters from column 1 overrun an 80-column row by 5. Row 3 holds exactly 80 of them,
    // although the caller's terminal is reported as 100 columns wide.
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
    // Without this the inactivity check could end the wait first, and the test would not show that
    // the time limit does. With 3 minutes given, the hook hears 2, 1 and 0, and the run then ends
    // with code 0.
    qova::SetInactivityHook(nullptr);
    qova::ReadKey();  // no key comes: the time runs out
  }), 0);
  EXPECT_EQ(minutesHeard, (std::vector<int>{2, 1, 0}));
  // The lower bound allows two seconds less than three full minutes.
  EXPECT_GE(bbs.ElapsedMs(), 3u * 60 * 1000 - 2000);
  EXPECT_LT(bbs.ElapsedMs(), 4u * 60 * 1000);
}

int hotKeyPresses = 0;
void CountHotKey() { ++hotKeyPresses; }

TEST(KitApi, ASysopHotKeyRunsItsHandlerAndNotTheCallersKeys) {
  hotKeyPresses = 0;
  qova::test::TestBbs bbs;
  // The hot key is pressed at 500 ms, when the door is already waiting in ReadKey with the handler
  // installed. ReadKey must run the handler and go on waiting, so that it returns the "k" of 1000
  // ms.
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
        // Keeps the last line at most, and min stops end() - 1 from being formed on an empty list.
        // The file goes from "one" to "one, two" and then to "two, three", because the third
        // change drops "one".
        std::vector<std::string> kept(current.end() - std::min<std::size_t>(current.size(), 1), current.end());
        kept.push_back(line);
        out.Write(kept);
      });
    }
    after = wall.ReadLines(10);
  }), 0);
  EXPECT_TRUE(before.empty());
  EXPECT_EQ(after, (std::vector<std::string>{"two", "three"}));
  // Lines are stored with CR LF, the last one included. The lock file checked next stays on disk
  // after the changes are done.
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "WALL.DAT"), "two\r\nthree\r\n");
  EXPECT_TRUE(std::filesystem::exists(bbs.DoorDirectory() + "WALL.LCK"));
}

TEST(KitApi, LogLinesTextFilesAndPrompts) {
  qova::test::TestBbs bbs;
  {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the door runs. The door asks for "NEWS" with no extension and still has to find
    // NEWS.ASC.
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
  // Even one that catches everything, the test host's time limit too.
  qova::test::TestBbs catchAll;
  catchAll.SetTimeLimitMs(5000);
  int caught = 0;
  EXPECT_THROW(catchAll.Run([&] {
    qova::StartDoor();
    qova::SetInactivityHook(nullptr);
    for (;;) {
      try {
        qova::Pause(1000);
      } catch (...) {
        ++caught;
      }
    }
  }), std::runtime_error);
  EXPECT_EQ(caught, 1);
}

}  // namespace

// ---- A door's own exceptions, and a door that catches everything ---------

namespace ends {

// The test BBS's whole tree: the door's directory is <root>/doors/door/.
std::filesystem::path TreeRoot(const qova::test::TestBbs& bbs) {
  return std::filesystem::path(bbs.DoorDirectory()).parent_path().parent_path().parent_path();
}

// The node activity files (USERDOES.n) anywhere in the tree.
int ActivityFiles(const qova::test::TestBbs& bbs) {
  int found = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(TreeRoot(bbs))) {
    std::string name = entry.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("USERDOES.", 0) == 0) ++found;
  }
  return found;
}

std::string ExitInfo(const qova::test::TestBbs& bbs) { return ReadWhole((TreeRoot(bbs) / "bbs/node1/EXITINFO.BBS").string()); }

int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

struct Thrown {
  const char* what;
  std::function<void()> raise;
  std::string logged;  // the log line's text of it
};

// Anything a door's code lets through is a fatal error: exit code 217, one
// log line naming it (control bytes made spaces, a long text cut), the
// caller's record written back and the node's activity file gone.
TEST(KitApi, AnExceptionTheDoorLetsThroughIsAFatalErrorWithItsTextLogged) {
  const std::string longText(400, 'y');
  const Thrown cases[] = {
      {"runtime_error", [] { throw std::runtime_error("no such\x1b[2J rumour\r\n"); },
       "Runtime error 217 (exception: no such [2J rumour  ) within door, back to the BBS."},
      {"invalid_argument of stoi", [] { (void)std::stoi("x"); }, "Runtime error 217 (exception: stoi) within door"},
      {"a long text", [&] { throw std::runtime_error(longText); },
       "Runtime error 217 (exception: " + std::string(120, 'y') + "...) within door"},
      {"an int", [] { throw 42; },
       "Runtime error 217 (exception: an exception that is not a std::exception) within door"},
  };
  for (const Thrown& c : cases) {
    SCOPED_TRACE(c.what);
    qova::test::TestBbs bbs({.minutes = 30, .nodes = 2});
    const std::string before = ExitInfo(bbs);
    int activityDuring = 0;
    const int code = bbs.Run([&] {
      qova::StartDoor();
      activityDuring = ActivityFiles(bbs);
      qova::Pause(65000);  // a minute charged: the record written back differs
      c.raise();
    });
    EXPECT_EQ(code, 217);
    const std::string log = bbs.ActivityLog();
    EXPECT_EQ(Count(log, "Runtime error 217"), 1) << log;
    EXPECT_TRUE(Has(log, c.logged)) << log;
    EXPECT_EQ(log.find('\x1b'), std::string::npos);
    EXPECT_EQ(activityDuring, 1);
    EXPECT_EQ(ActivityFiles(bbs), 0);
    EXPECT_NE(ExitInfo(bbs), before);
  }
}

// However the call ends, a door that catches the end and goes on gets one
// more run of its own code at most: its next kit call ends the program with
// the end's exit code, the exit handler run once, the end's log line once.
TEST(KitApi, ADoorThatCatchesEverythingCannotKeepAnEndedCallAlive) {
  const struct {
    const char* how;
    int minutes;
    std::function<void(qova::test::TestBbs&)> script;
    std::function<void()> loopBody;
    int exitCode;
    const char* logLine;  // written once
  } cases[] = {
      {"the caller hangs up", 60, [](qova::test::TestBbs& bbs) { bbs.HangUpAt(2000); },
       [] { qova::ReadKey(); }, 0, "Carrier lost."},
      {"the time is up", 2, [](qova::test::TestBbs&) {}, [] { qova::ReadKey(); }, 0, nullptr},
      {"EndDoor", 60, [](qova::test::TestBbs&) {}, [] { qova::EndDoor(9); }, 9, nullptr},
      {"the sysop's hang-up key", 60, [](qova::test::TestBbs& bbs) { bbs.SysopPressesAt(1500, qova::ExtendedKey::AltH); },
       [] { qova::ReadKey(); }, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    qova::test::TestBbs bbs({.minutes = c.minutes, .nodes = 2});
    c.script(bbs);
    int caught = 0;
    const int code = bbs.Run([&] {
      qova::StartDoor();
      for (;;) {
        try {
          c.loopBody();
        } catch (...) {
          ++caught;
        }
      }
    });
    EXPECT_EQ(code, c.exitCode);
    EXPECT_EQ(caught, 1);
    EXPECT_LE(bbs.ElapsedMs(), static_cast<std::uint64_t>(c.minutes) * 60 * 1000 + 2000);
    if (c.logLine != nullptr) {
      EXPECT_EQ(Count(bbs.ActivityLog(), c.logLine), 1) << bbs.ActivityLog();
    }
    EXPECT_EQ(ActivityFiles(bbs), 0);
  }
  // A door that catches the end and returns from its function: the end
  // stands, with its exit code.
  qova::test::TestBbs bbs({.nodes = 2});
  EXPECT_EQ(bbs.Run([] {
    try {
      qova::StartDoor();
      qova::EndDoor(4);
    } catch (...) {
    }
  }), 4);
  EXPECT_EQ(ActivityFiles(bbs), 0);
}

}  // namespace ends

// ---- Caller text is text -----------------------------------------------

// What a caller wrote reaches the next caller as the characters it is: no
// backquote, ^K, ^F or ^X code carried out, no AVATAR or ANSI sequence for
// the terminal to act on (their control bytes dropped), on both screens.
TEST(KitApi, CallerTextIsShownAsItIsNothingInItActedOn) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"`S:`G30,10:`F12:HACKED", "`S:`G30,10:`F12:HACKED"},
      {"`B4:`F4:`S:", "`B4:`F4:`S:"},
      {"\x0b!/etc/passwd|\x0bN", "!/etc/passwd|N"},
      {"\x06" "A\x18/bin/sh|", "A/bin/sh|"},
      {"\x1b[2J\x1b[31mred", "[2J[31mred"},
      {"\x16\x01\x4f" "O\x19x\x50\x0c", "OOxP"},
      {"line\r\nbreak\x07\x08\x7f!", "linebreak!"},
      {"`c:centred?", "`c:centred?"},
  };
  for (const qova::Emulation emulation : {qova::Emulation::Ansi, qova::Emulation::Avatar}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.shown);
      qova::test::TestBbs bbs({.emulation = emulation});
      EXPECT_EQ(bbs.Run([&] {
        qova::StartDoor();
        qova::ClearScreen();
        qova::MoveCursor(1, 5);
        qova::Write("<");
        qova::WriteText(c.text);
        qova::Write(">");
      }), 0);
      const std::string framed = std::string("<") + c.shown + ">";
      EXPECT_TRUE(Has(bbs.CallerReceived(), framed)) << bbs.CallerReceived();
      EXPECT_EQ(bbs.ScreenRow(5).substr(0, framed.size()), framed);
      EXPECT_EQ(bbs.ScreenRow(1).substr(0, 10), std::string(10, ' '));  // nothing drawn elsewhere
    }
  }
}

// ---- Hooks are ordinary C++ ---------------------------------------------

// Lambdas with captures work as hooks, and a hook set before StartDoor is
// kept: start-up does not put the kit's own back over it.
TEST(KitApi, CapturingLambdasAreHooksWhenSetBeforeOrAfterTheStart) {
  for (const bool beforeStart : {true, false}) {
    SCOPED_TRACE(beforeStart ? "set before StartDoor" : "set after StartDoor");
    {
      qova::test::TestBbs bbs({.minutes = 3});
      std::vector<int> heard;
      EXPECT_EQ(bbs.Run([&] {
        const auto install = [&] {
          qova::SetTimeLeftHook([&heard](std::uint16_t left) { heard.push_back(left); });
          qova::SetInactivityHook(nullptr);
        };
        if (beforeStart) install();
        qova::StartDoor();
        if (!beforeStart) install();
        qova::ReadKey();  // no key comes: the time runs out
      }), 0);
      EXPECT_EQ(heard, (std::vector<int>{2, 1, 0}));
    }
    {
      qova::test::TestBbs bbs;
      int idleCalls = 0;
      EXPECT_EQ(bbs.Run([&] {
        const auto install = [&] {
          qova::SetInactivityHook([&idleCalls](std::uint16_t idle) { return ++idleCalls, idle >= 2; });
        };
        if (beforeStart) install();
        qova::StartDoor();
        if (!beforeStart) install();
        qova::ReadKey();
      }), 0);
      EXPECT_EQ(idleCalls, 2);
      EXPECT_LT(bbs.ElapsedMs(), 3u * 60 * 1000);  // the kit's own cut-off would wait longer
      EXPECT_TRUE(Has(bbs.ActivityLog(), "inactivity")) << bbs.ActivityLog();
    }
    {
      // Alt-H is the kit's own hang-up key: the door's handler takes it over.
      qova::test::TestBbs bbs;
      bbs.SysopPressesAt(500, qova::ExtendedKey::AltW);
      bbs.SysopPressesAt(700, qova::ExtendedKey::AltH);
      bbs.CallerTypesAt(1000, "k");
      std::vector<std::string> pressed;
      unsigned char key = 0;
      EXPECT_EQ(bbs.Run([&] {
        const auto install = [&] {
          for (const auto& [hotKey, name] : {std::pair{qova::ExtendedKey::AltW, "Alt-W"},
                                             std::pair{qova::ExtendedKey::AltH, "Alt-H"}}) {
            qova::SetSysopHotKey(hotKey, [&pressed, name = std::string(name)] { pressed.push_back(name); });
          }
        };
        if (beforeStart) install();
        qova::StartDoor();
        if (!beforeStart) install();
        key = qova::ReadKey();
      }), 0);
      EXPECT_EQ(pressed, (std::vector<std::string>{"Alt-W", "Alt-H"}));
      EXPECT_EQ(key, 'k');
    }
  }
}

// A door's own chat with the sysop: both sides' typing on both screens,
// the door going on afterwards; without the chat key Alt-C reaches the door.
TEST(KitApi, TheDoorStartsAChatAndCanTakeTheChatKeyAway) {
  {
    qova::test::TestBbs bbs;
    bbs.SysopTypesAt(1000, "hello caller");
    bbs.CallerTypesAt(2000, "hi sysop");
    bbs.SysopTypesAt(3000, "\x1b");  // the sysop's ESC ends the chat
    bbs.CallerTypesAt(4000, "x");
    bool activeBefore = true;
    unsigned char after = 0;
    EXPECT_EQ(bbs.Run([&] {
      qova::StartDoor();
      activeBefore = qova::ChatActive();
      qova::RunChat();
      after = qova::ReadKey();
    }), 0);
    EXPECT_FALSE(activeBefore);
    EXPECT_TRUE(Has(bbs.CallerReceived(), "hello caller")) << bbs.CallerReceived();
    EXPECT_TRUE(Has(bbs.CallerReceived(), "hi sysop")) << bbs.CallerReceived();
    EXPECT_EQ(after, 'x');
    EXPECT_GE(bbs.ElapsedMs(), 4000u);
  }
  {
    qova::test::TestBbs bbs;
    bbs.SysopPressesAt(1000, qova::ExtendedKey::AltC);
    qova::Key key;
    EXPECT_EQ(bbs.Run([&] {
      qova::SetChatKey(false);
      qova::StartDoor();
      key = qova::ReadKeyPress();
    }), 0);
    EXPECT_TRUE(key.Is(qova::ExtendedKey::AltC));
    EXPECT_TRUE(key.fromSysop);
  }
}

// ---- The test host's UTF-8 caller ----------------------------------------

// A caller whose terminal was found to be UTF-8 receives the door's CP437
// as UTF-8 and types UTF-8, which the door reads as CP437, as on the real
// line; a CP437 caller gets the bytes as they are.
TEST(KitApi, AUtf8CallerReceivesAndTypesUtf8AndTheDoorSeesCp437) {
  const struct {
    bool utf8;
    const char* typed;     // what the caller's terminal sends
    const char* read;      // what ReadLine hands the door
    const char* received;  // the door's box and the echo, as the caller got them
  } cases[] = {
      {true, "Gr\xC3\xBC\xC3\x9F \xE2\x95\x94 \xE2\x82\xAC\r", "Gr\x81\xE1 \xC9 ?",
       "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"},
      {false, "Gr\x81\xE1 \xC9\r", "Gr\x81\xE1 \xC9", "\xC9\xCD\xBB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8 ? "UTF-8" : "CP437");
    qova::test::TestBbs bbs({.utf8 = c.utf8});
    bbs.CallerTypesAt(1000, c.typed);
    std::string line;
    EXPECT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::Write("\xC9\xCD\xBB");
      line = qova::ReadLine(40);
    }), 0);
    EXPECT_EQ(line, c.read);
    EXPECT_TRUE(Has(bbs.CallerReceived(), c.received)) << bbs.CallerReceived();
    // The echo of the typed line, in the caller's own code.
    const std::string typed(c.typed);
    EXPECT_TRUE(Has(bbs.CallerReceived(), typed.substr(0, typed.size() - 1).substr(0, 6))) << bbs.CallerReceived();
    if (c.utf8) {
      EXPECT_FALSE(Has(bbs.CallerReceived(), "\xC9\xCD\xBB"));
    }
  }
}
