// The activity log: its file name, both line formats, creation, silence on
// failure, and whole lines when several nodes append at once.
#include "door/door_hooks.h"
#include "services/activity_log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "services/language.h"
#include "support/words_fixture.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

class ActivityLogTest : public wordstest::HostTest {
 protected:
  ActivityLogTest() {
    host_.SetEnv("DOOR_DRIVE_C", root_.string());
    fs::create_directories(root_ / "ra");
    // 5 March, 21:04:30.
    host_.SetDate(1996, 3, 5, 2);
    host_.SetClock(21, 4, 30, 55);
  }
  ~ActivityLogTest() override { CloseLanguage(); }

  void LogTo(const char* name) { door.config.Set(config::logFileName, PString(name)); }
  std::string Log(const std::string& rel) const { return wordstest::ReadFileBytes(root_ / rel); }
};

TEST_F(ActivityLogTest, TheNodeNumberReplacesTheFirstStarN) {
  fs::create_directories(root_ / "ra" / "3");
  struct Case { const char* configured; uint8_t node; const char* file; };
  const Case cases[] = {
      {"C:\\RA\\ra*n.log", 3, "ra/RA3.LOG"},
      {"C:\\RA\\ra*n.log", 12, "ra/RA12.LOG"},
      {"c:\\ra\\*N.log", 1, "ra/1.LOG"},
      // Only the first occurrence; the rest stays as it is.
      {"C:\\RA\\*n\\x*n.log", 3, "ra/3/X*N.LOG"},
      // Without "*N" the name is used as configured, upper-cased.
      {"c:\\ra\\door.log", 3, "ra/DOOR.LOG"},
      {"C:\\RA\\ra*.log", 4, "ra/RA*.LOG"},
  };
  for (const Case& c : cases) {
    LogTo(c.configured);
    door.nodeNumber = c.node;
    WriteLogLine(PString("Carrier lost."));
    std::string text = Log(c.file);
    EXPECT_NE(text.find("Carrier lost.\r\n"), std::string::npos) << c.configured << " on node " << int{c.node};
    fs::remove(root_ / c.file);
  }
}

TEST_F(ActivityLogTest, LineFormats) {
  struct Case { bool shortLines; uint8_t node; const char* line; };
  const Case cases[] = {
      {false, 1, "> 05-Mar 21:04:30 RA01 Carrier lost.\r\n"},
      {false, 7, "> 05-Mar 21:04:30 RA07 Carrier lost.\r\n"},
      {false, 123, "> 05-Mar 21:04:30 RA123 Carrier lost.\r\n"},
      // The short format: no date, no node, two spaces before the text.
      {true, 7, "> 21:04:30  Carrier lost.\r\n"},
  };
  LogTo("C:\\RA\\RA.LOG");
  for (const Case& c : cases) {
    door.config.Set(config::shortLogLines, c.shortLines);
    door.nodeNumber = c.node;
    // The caller's own date format does not matter.
    door.exitInfo.Set(exitinfo::dateFormat, 1);
    WriteLogLine(PString("Carrier lost."));
    EXPECT_EQ(Log("ra/RA.LOG"), c.line);
    fs::remove(root_ / "ra" / "RA.LOG");
  }
}

TEST_F(ActivityLogTest, AMissingLogIsCreatedAndLaterLinesAreAppended) {
  LogTo("C:\\RA\\RA.LOG");
  ASSERT_FALSE(fs::exists(root_ / "ra" / "RA.LOG"));
  WriteLogLine(PString("first"));
  host_.SetClock(21, 5, 0);
  WriteLogLine(PString("second"));
  EXPECT_EQ(Log("ra/RA.LOG"),
            "> 05-Mar 21:04:30 RA01 first\r\n"
            "> 05-Mar 21:05:00 RA01 second\r\n");
  // A text of 255 characters arrives whole: the line is not cut to 255.
  const std::string longText(255, 'z');
  WriteLogLine(PString(longText));
  std::string log = Log("ra/RA.LOG");
  EXPECT_EQ(log.substr(log.size() - 257), longText + "\r\n");
}

TEST_F(ActivityLogTest, FailuresAreSilentAndAnEmptyNameWritesNothing) {
  const char* names[] = {"", "C:\\NOSUCH\\DIR\\RA.LOG", "Q:\\RA.LOG"};
  for (const char* name : names) {
    LogTo(name);
    EXPECT_NO_THROW(WriteLogLine(PString("Carrier lost."))) << name;
  }
  // Nothing but the "ra" directory the fixture made.
  std::vector<std::string> entries;
  for (const auto& e : fs::recursive_directory_iterator(root_)) entries.push_back(e.path().filename());
  EXPECT_EQ(entries, std::vector<std::string>{"ra"});
}

TEST_F(ActivityLogTest, MonthNamesComeFromTheLanguageInSixCharacters) {
  LoadLanguageWithPrompts({{386, 0, "March"}, {387, 0, "A"}});

  LogTo("C:\\RA\\RA.LOG");
  WriteLogLine(PString("long"));
  host_.SetDate(1996, 4, 5, 5);
  // A short name shows the separator and year digits after it.
  WriteLogLine(PString("short"));
  EXPECT_EQ(Log("ra/RA.LOG"),
            "> 05-Mar 21:04:30 RA01 long\r\n"
            "> 05-A-9 21:04:30 RA01 short\r\n");
}

// Several nodes append to one log at once, each process with its own host on
// the same files: every line arrives once and whole.
TEST_F(ActivityLogTest, NodesAppendingAtOnceNeverInterleave) {
  constexpr int kNodes = 6;
  constexpr int kLines = 300;
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      platform::FakeHost host(root_.string());
      host.SetEnv("DOOR_DRIVE_C", root_.string());
      platform::InstallHost(&host);
      ResetDoor();
      door.config.Set(config::logFileName, PString("C:\\RA\\RA.LOG"));
      door.nodeNumber = static_cast<uint8_t>(node);
      for (int i = 0; i < kLines; ++i) {
        // Long lines, so that a split write would show.
        std::string text = "node " + std::to_string(node) + " line " + std::to_string(i) + " ";
        text.append(200 - text.size(), static_cast<char>('a' + node));
        WriteLogLine(PString(text));
      }
      std::_Exit(0);  // no test teardown in the child
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  const std::string log = Log("ra/RA.LOG");
  std::set<std::string> seen;
  std::size_t start = 0, lines = 0;
  while (start < log.size()) {
    std::size_t end = log.find("\r\n", start);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    std::string line = log.substr(start, end - start);
    start = end + 2;
    ++lines;
    // "> 06-Mar 12:00:00 RAnn node n line i aaaa...": each line whole.
    ASSERT_EQ(line.size(), 23u + 200u) << line;
    int node = 0, i = 0;
    ASSERT_EQ(std::sscanf(line.c_str() + 23, "node %d line %d", &node, &i), 2) << line;
    char nodeText[8];
    std::snprintf(nodeText, sizeof nodeText, "RA%02d", node);
    EXPECT_EQ(line.substr(18, 4), nodeText) << line;
    EXPECT_EQ(line.back(), static_cast<char>('a' + node)) << line;
    EXPECT_EQ(line.find_first_not_of(static_cast<char>('a' + node), line.rfind(' ') + 1), std::string::npos)
        << line;
    EXPECT_TRUE(seen.insert(line.substr(23, line.rfind(' ') - 23)).second) << "twice: " << line;
  }
  EXPECT_EQ(lines, std::size_t{kNodes * kLines});
  EXPECT_EQ(seen.size(), std::size_t{kNodes * kLines});
}

}  // namespace
