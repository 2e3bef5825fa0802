// A door's keyword file (qova/config.h): read, every error told with its
// file and line, what --check shows, and the settings put in place.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "qova/config.h"
#include "qova/door.h"
#include "qova/test.h"

namespace {

using qova::ConfigKeyword;
using qova::DoorConfig;
using qova::Emulation;
using qova::ExtendedKey;
using qova::test::TestBbs;

// Binary mode keeps the text byte for byte, which the cases with "\r\n", a NUL or a missing last
// line end depend on. The stream is a temporary, so it is flushed and closed at the end of the
// statement and the file is complete before a Read opens it. The name is joined straight on, so
// DoorDirectory() has to end in a separator.
void WriteDoorFile(const TestBbs& bbs, const std::string& name, const std::string& text) {
  std::ofstream(bbs.DoorDirectory() + name, std::ios::binary) << text;
}

// The empty braces make the end-of-stream iterator. A file that can't be opened gives an empty
// string, so a missing log shows up as a failed search in the test and not as an error here.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The door's own keywords of these tests.
DoorConfig GameConfig() {
  DoorConfig config;
  // No kind is given, and the tests read this keyword back with Text(). Its default also shows
  // what a keyword absent from the file returns.
  config.AddKeyword({.name = "Greeting", .defaultValue = "Hello"});
  // Both bounds count as valid, so 1 and 9 pass and 10 is refused with "a number from 1 to 9".
  config.AddKeyword({.name = "Rounds", .kind = ConfigKeyword::Kind::Number, .defaultValue = "3", .minimum = 1,
                     .maximum = 9});
  config.AddKeyword({.name = "Scores", .kind = ConfigKeyword::Kind::YesNo, .defaultValue = "no"});
  return config;
}

// Reads text as GAME.CFG in the door's directory (the test host's files).
DoorConfig ReadText(const TestBbs& bbs, const std::string& text, bool* ok = nullptr) {
  WriteDoorFile(bbs, "GAME.CFG", text);
  DoorConfig config = GameConfig();
  // The config is returned even when Read fails, so that a test can look at its Errors() and at
  // the values that were still taken. Callers that expect success pass ok and check it first.
  const bool read = config.Read("GAME.CFG");
  if (ok) *ok = read;
  return config;
}

TEST(DoorConfig, ReadsTheKitsKeywordsAndTheDoorsOwn) {
  TestBbs bbs;
  bool ok = false;
  // The text mixes what the reader has to take: CRLF and bare LF line ends, ";" and "#" comment
  // lines, a comment after a value, an empty line, keywords in another case (logfile, SCORES) and
  // HotKey given twice, which for MaxMinutes would be an error.
  const DoorConfig config = ReadText(bbs,
                                     "; the game's settings\r\n"
                                     "DoorName = Number Game\r\n"
                                     "logfile = game.log   ; beside the door\r\n"
                                     "MaxMinutes = 30\n"
                                     "InactivityMinutes = 4\n"
                                     "# the sysop sleeps at night\n"
                                     "PageHours = 22:00-06:30\n"
                                     "\n"
                                     "Emulation = avatar\n"
                                     "HotKey = AltW /srv/bbs/bin/wipe *N\n"
                                     "HotKey = AltF3 /srv/bbs/bin/scores\n"
                                     "Rounds = 5\n"
                                     "SCORES = Yes\n",
                                     &ok);
  // The checks below mean nothing after a failed read, so the test stops here and prints the
  // errors found.
  ASSERT_TRUE(ok) << ::testing::PrintToString(config.Errors());
  const qova::DoorSettings& s = config.Settings();
  EXPECT_EQ(s.doorName, "Number Game");
  EXPECT_EQ(s.logFile, "game.log");
  EXPECT_EQ(s.maxMinutes, 30);
  EXPECT_EQ(s.inactivityMinutes, 4);
  // An ASSERT, since the next two lines dereference the optional.
  ASSERT_TRUE(s.pageHours.has_value());
  // Times are kept as minutes since midnight: 22:00 is 1320 and 06:30 is 390. A start greater than
  // the end is accepted and means hours that run past midnight.
  EXPECT_EQ(s.pageHours->fromMinute, 22 * 60);
  EXPECT_EQ(s.pageHours->toMinute, 6 * 60 + 30);
  EXPECT_EQ(s.emulation, Emulation::Avatar);
  // An ASSERT again, because the elements are indexed below. The keys keep the order of their
  // lines.
  ASSERT_EQ(s.hotKeys.size(), 2u);
  EXPECT_EQ(s.hotKeys[0].key, ExtendedKey::AltW);
  // The *N is still in the command here. It is replaced when the key is pressed, as
  // HotKeysRunTheirCommands shows.
  EXPECT_EQ(s.hotKeys[0].command, "/srv/bbs/bin/wipe *N");
  EXPECT_EQ(s.hotKeys[1].key, ExtendedKey::AltF3);
  EXPECT_EQ(config.Number("Rounds"), 5);
  // Declared as "Scores", written as "SCORES" and asked for as "scores": the lookup by name
  // ignores case as well.
  EXPECT_TRUE(config.YesNo("scores"));
  EXPECT_EQ(config.Text("Greeting"), "Hello");  // not given: the default
  // Asking for a keyword that was not added is a mistake in the door's code and throws, unlike an
  // unknown keyword in the file, which becomes an entry in Errors().
  EXPECT_THROW(config.Text("Colour"), std::invalid_argument);

  const std::vector<std::string> report = config.Report();
  // front() and begin() + 1 below need at least one line.
  ASSERT_FALSE(report.empty());
  EXPECT_EQ(report.front(), bbs.DoorDirectory() + "GAME.CFG:");
  // The report repeats the keywords as the file spells them and in its order, with comments
  // stripped. Greeting is missing from it because its value came from the default and not from a
  // line.
  EXPECT_EQ(std::vector<std::string>(report.begin() + 1, report.end()),
            (std::vector<std::string>{"  DoorName = Number Game", "  logfile = game.log", "  MaxMinutes = 30",
                                      "  InactivityMinutes = 4", "  PageHours = 22:00-06:30", "  Emulation = avatar",
                                      "  HotKey = AltW /srv/bbs/bin/wipe *N", "  HotKey = AltF3 /srv/bbs/bin/scores",
                                      "  Rounds = 5", "  SCORES = Yes"}));
}

TEST(DoorConfig, EveryErrorWithItsFileAndLine) {
  struct Case {
    std::string text;
    std::string error;  // after "FILE:"
  };
  // Several cases sit just outside a limit: 0 and 1441 minutes, 24:00 as a start, minute 60. "3O"
  // ends in a letter O, so digits followed by anything else are refused. A message quotes the
  // keyword as that line spells it (maxminutes, altw). The section line itself gives no error, but
  // the keyword under it does. The long Greeting is 11 + 190 = 201 characters, over the 198
  // allowed.
  const Case cases[] = {
      {"Colour = red\n", "1: unknown keyword Colour"},
      {"MaxMinutes = 30\nmaxminutes = 20\n", "2: maxminutes is given twice"},
      {"MaxMinutes = 0\n", "1: MaxMinutes: minutes from 1 to 1440, not \"0\""},
      {"MaxMinutes = 1441\n", "1: MaxMinutes: minutes from 1 to 1440, not \"1441\""},
      {"MaxMinutes = 3O\n", "1: MaxMinutes: minutes from 1 to 1440, not \"3O\""},
      {"InactivityMinutes = 300\n", "1: InactivityMinutes: minutes from 1 to 240, not \"300\""},
      {"\nPageHours = 8-22\n", "2: PageHours: hours as HH:MM-HH:MM, not \"8-22\""},
      {"PageHours = 25:00-06:00\n", "1: PageHours: hours as HH:MM-HH:MM, not \"25:00-06:00\""},
      {"PageHours = 24:00-06:00\n", "1: PageHours: hours as HH:MM-HH:MM, not \"24:00-06:00\""},
      {"PageHours = 08:60-09:00\n", "1: PageHours: hours as HH:MM-HH:MM, not \"08:60-09:00\""},
      {"Emulation = VT100\n", "1: Emulation: ANSI, AVATAR or PLAIN, not \"VT100\""},
      {"HotKey = F1 /bin/true\n",
       "1: HotKey: a key (AltA to AltZ, AltF1 to AltF10) and a command, not \"F1 /bin/true\""},
      {"HotKey = AltW\n", "1: HotKey: a key (AltA to AltZ, AltF1 to AltF10) and a command, not \"AltW\""},
      {"HotKey = AltW /bin/a\nHotKey = altw /bin/b\n", "2: HotKey: altw is given twice"},
      {"DoorName =\n", "1: DoorName: a name of 1 to 40 characters, not \"\""},
      {"Rounds = 10\n", "1: Rounds: a number from 1 to 9, not \"10\""},
      {"Scores = maybe\n", "1: Scores: Yes or No, not \"maybe\""},
      {"[game]\nRounds = 2\n", "2: Rounds stands in [game]: sections are not used"},
      {"MaxMinutes 30\n", "1: not a line of the form Keyword = value"},
      {"Greeting = " + std::string(190, 'x') + "\n", "1: a line longer than 198 characters"},
  };
  for (const Case& c : cases) {
    TestBbs bbs;
    // Starts as true, so the false expected below can only come from Read.
    bool ok = true;
    const DoorConfig config = ReadText(bbs, c.text, &ok);
    EXPECT_FALSE(ok) << c.text;
    // The whole list is compared, so a second message about the same mistake would fail the case
    // too.
    EXPECT_EQ(config.Errors(), std::vector<std::string>{bbs.DoorDirectory() + "GAME.CFG:" + c.error}) << c.text;
  }
}

TEST(DoorConfig, AllErrorsInLineOrderAndAMissingFile) {
  TestBbs bbs;
  bool ok = true;
  const DoorConfig config = ReadText(bbs, "Colour = red\nMaxMinutes = x\nRounds = 4\nShape = round\n", &ok);
  EXPECT_FALSE(ok);
  const std::string file = bbs.DoorDirectory() + "GAME.CFG:";
  EXPECT_EQ(config.Errors(), (std::vector<std::string>{file + "1: unknown keyword Colour",
                                                       file + "2: MaxMinutes: minutes from 1 to 1440, not \"x\"",
                                                       file + "4: unknown keyword Shape"}));
  EXPECT_EQ(config.Number("Rounds"), 4);  // the good lines are read all the same

  // A missing file makes Read return false with a single error that carries the file name but no
  // line number.
  DoorConfig missing = GameConfig();
  EXPECT_FALSE(missing.Read("NOSUCH.CFG"));
  EXPECT_EQ(missing.Errors(), std::vector<std::string>{bbs.DoorDirectory() + "NOSUCH.CFG: not found"});

}

// A file past the most that is read is not read in part.
TEST(DoorConfig, AFileOfMoreThan64KiBIsNotRead) {
  TestBbs bbs;
  // Each added line is 34 bytes, so the loop stops at 1928 lines or 65552 bytes, just past 65536.
  // The lines are comments and the last one is a valid keyword, which leaves the size as the one
  // reason to refuse the file.
  std::string big;
  while (big.size() <= 64 * 1024) big += "; a comment line to fill the file\n";
  bool ok = true;
  const DoorConfig huge = ReadText(bbs, big + "Rounds = 2\n", &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(huge.Errors(), std::vector<std::string>{bbs.DoorDirectory() + "GAME.CFG: longer than 64 KiB"});
}

// A file nobody should have written still reads line by line: the lines
// after a very long one, a NUL byte or a line without its end keep their
// numbers.
TEST(DoorConfig, HostileLinesKeepTheLineNumbers) {
  struct Case {
    std::string text;
    std::vector<std::string> errors;  // after "FILE:"
  };
  const Case cases[] = {
      {"Greeting = " + std::string(5000, 'x') + "\nRounds = 10\n",
       {"1: a line longer than 198 characters", "2: Rounds: a number from 1 to 9, not \"10\""}},
      {std::string("Rounds = 2\0junk\nScores = maybe\n", 31), {"2: Scores: Yes or No, not \"maybe\""}},
      {"\xEF\xBB\xBFRounds = 2\r\nScores = maybe", {"2: Scores: Yes or No, not \"maybe\""}},
      {std::string(300, '\n') + "Colour = red", {"301: unknown keyword Colour"}},
      {"\x01\x02\x1b[2J\n", {"1: not a line of the form Keyword = value"}},
  };
  for (const Case& c : cases) {
    TestBbs bbs;
    const DoorConfig config = ReadText(bbs, c.text);
    std::vector<std::string> want;
    for (const std::string& e : c.errors) want.push_back(bbs.DoorDirectory() + "GAME.CFG:" + e);
    // Only the first 40 characters are printed, because one of the texts is over 5000 characters
    // long.
    EXPECT_EQ(config.Errors(), want) << ::testing::PrintToString(c.text.substr(0, 40));
  }
}

TEST(DoorConfig, PageHoursAllow) {
  struct Case {
    qova::PageHours hours;
    int minute;
    bool allowed;
  };
  // The start belongs to the hours and the end does not: 08:00-22:00 allows minute 480 and minute
  // 1319 but not 1320. With the start after the end the span crosses midnight, so 22:00-06:00
  // allows 23:00 and 05:00 but not 12:00. Equal start and end, as in 09:00-09:00, allow the whole
  // day, and so does 0 to 1440.
  const Case cases[] = {
      {{8 * 60, 22 * 60}, 8 * 60, true},       {{8 * 60, 22 * 60}, 22 * 60 - 1, true},
      {{8 * 60, 22 * 60}, 22 * 60, false},     {{8 * 60, 22 * 60}, 7 * 60, false},
      {{22 * 60, 6 * 60}, 23 * 60, true},      {{22 * 60, 6 * 60}, 5 * 60, true},
      {{22 * 60, 6 * 60}, 12 * 60, false},     {{0, 24 * 60}, 0, true},
      {{0, 24 * 60}, 24 * 60 - 1, true},       {{9 * 60, 9 * 60}, 3 * 60, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.hours.Allows(c.minute), c.allowed) << c.hours.fromMinute << "-" << c.hours.toMinute << " at " << c.minute;
}

// ---- Apply ---------------------------------------------------------------------

// The door's start as a door with GAME.CFG does it.
void StartWithGameConfig() {
  // StartDoor comes first and Apply last, because Apply changes what the running call already has:
  // its minutes left, its emulation and its log.
  qova::StartDoor();
  DoorConfig config = GameConfig();
  // An unreadable file throws its first error, so a test can't go on with default settings by
  // accident. A failed Read leaves at least one error, which front() relies on.
  if (!config.Read("GAME.CFG")) throw std::runtime_error(config.Errors().front());
  config.Apply();
}

TEST(DoorConfigApply, CutsTheCallsTimeAndLogsToTheDoorsOwnFile) {
  TestBbs bbs({.minutes = 60});
  // The *N in the file name becomes the node number, 1 on this test host, so the log to look for
  // is game1.log.
  WriteDoorFile(bbs, "GAME.CFG", "MaxMinutes = 20\nLogFile = game*N.log\n");
  int left = 0;
  ASSERT_EQ(bbs.Run([&] {
    StartWithGameConfig();
    left = qova::CurrentCaller().minutesLeft;
    qova::WriteLog("played a round");
  }), 0);
  EXPECT_EQ(left, 20);
  EXPECT_NE(ReadWhole(bbs.DoorDirectory() + "game1.log").find("played a round"), std::string::npos)
      << ReadWhole(bbs.DoorDirectory() + "game1.log");
  // The door's own log takes the line instead of the activity log, not in addition to it.
  EXPECT_EQ(bbs.ActivityLog().find("played a round"), std::string::npos);
}

TEST(DoorConfigApply, AShorterCallKeepsItsTime) {
  // The caller has 10 minutes and the file allows 20. The limit can shorten a call but not
  // lengthen it, so 10 remain.
  TestBbs bbs({.minutes = 10});
  WriteDoorFile(bbs, "GAME.CFG", "MaxMinutes = 20\n");
  int left = 0;
  ASSERT_EQ(bbs.Run([&] {
    StartWithGameConfig();
    left = qova::CurrentCaller().minutesLeft;
  }), 0);
  EXPECT_EQ(left, 10);
}

TEST(DoorConfigApply, InactivityMinutesEndTheCall) {
  TestBbs bbs;
  WriteDoorFile(bbs, "GAME.CFG", "InactivityMinutes = 2\n");
  bool returned = false;
  ASSERT_EQ(bbs.Run([&] {
    StartWithGameConfig();
    // No key is ever typed, so the call ends inside this read and the next line is not reached.
    // Run still returns 0, as for a normal end.
    qova::ReadKey();
    returned = true;
  }), 0);
  EXPECT_FALSE(returned);
  // Two minutes are 120000 ms. The upper bound of four leaves room for a warning or a coarse check
  // but rules out a much longer limit.
  EXPECT_GE(bbs.ElapsedMs(), 2u * 60 * 1000);
  EXPECT_LT(bbs.ElapsedMs(), 4u * 60 * 1000);
}

TEST(DoorConfigApply, AForcedEmulation) {
  TestBbs bbs({.emulation = Emulation::Ansi});
  WriteDoorFile(bbs, "GAME.CFG", "Emulation = PLAIN\n");
  Emulation seen = Emulation::Ansi;
  std::size_t before = 0;
  ASSERT_EQ(bbs.Run([&] {
    StartWithGameConfig();
    seen = qova::CurrentCaller().emulation;
    // Bytes sent before the setting took effect may hold escape sequences, so only what comes
    // after this point is searched for ESC.
    before = bbs.CallerReceived().size();
    qova::SetForeground(14);
    qova::MoveCursor(10, 10);
    qova::Write("plain now");
  }), 0);
  EXPECT_EQ(seen, Emulation::Plain);
  EXPECT_EQ(bbs.CallerReceived().substr(before).find('\x1b'), std::string::npos);
}

TEST(DoorConfigApply, HotKeysRunTheirCommands) {
  TestBbs bbs;
  WriteDoorFile(bbs, "GAME.CFG", "HotKey = AltW /bin/wipe --node *N\n");
  // The sysop's key comes at 1000 ms, while the door waits in ReadKey. The caller's "x" at 2000 ms
  // is what lets that read return and the door end.
  bbs.SysopPressesAt(1000, ExtendedKey::AltW);
  bbs.CallerTypesAt(2000, "x");
  ASSERT_EQ(bbs.Run([&] {
    StartWithGameConfig();
    qova::ReadKey();
  }), 0);
  // The command is split at its spaces into separate arguments and *N is replaced by 1. Comparing
  // the whole list also shows that the command ran once.
  EXPECT_EQ(bbs.ProgramsRun(), (std::vector<std::vector<std::string>>{{"/bin/wipe", "--node", "1"}}));
}

}  // namespace
