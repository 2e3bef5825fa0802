// door-node's view of the activity log: only the lines added since it
// started, each shown as CP437 glyphs (a caller's escape sequences, 8-bit
// CSI and its UTF-8 form cannot act on the sysop's terminal) and cut at a
// bound, however long the line in the file.
#include "door-node/log_tail.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/e2e_door.h"

namespace {

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

TEST(LogTail, ShowsNewLinesAsGlyphsAndCutsLongOnes) {
  const std::string dir = e2e::FreshDir("log-tail");
  const std::string log = dir + "/QOVA.LOG";
  Append(log, "> before the start\r\n");
  doornode::LogTail tail(log);
  struct Case {
    std::string added;
    std::string shown;
  } cases[] = {
      {"> Evil\x1b]0;owned\x07\x1b[2J called\r\n", "  log: > Evil\u2190]0;owned\u2022\u2190[2J called\n"},
      {"> CSI \x9b" "1m and \xc2\x9b" "2J\r\n> second\r\n",
       "  log: > CSI \u00a21m and \u252c\u00a22J\n  log: > second\n"},
      {std::string(1000, 'z') + "\r\n",
       "  log: " + std::string(doornode::LogTail::kMaxShown, 'z') + " ...\n"},
      {std::string(doornode::LogTail::kMaxShown, 'y') + "\r\n",
       "  log: " + std::string(doornode::LogTail::kMaxShown, 'y') + "\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    Append(log, c.added);
    std::ostringstream out;
    tail.ShowNewLines(out);
    EXPECT_EQ(out.str(), c.shown) << c.added.substr(0, 40);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
