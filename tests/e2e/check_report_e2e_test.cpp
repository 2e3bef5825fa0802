// The door's --check report on a Remote Access tree, from the built door: the
// files named as they are on disk (as the door opens them), and a check that
// stops showing every line it found before the stop.
#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "support/e2e_door.h"

namespace {

namespace fs = std::filesystem;

// One run of the door with --check: the tree is built from treeOptions, the door started with env,
// and its exit code and whole output compared with code and lines.
struct CheckCase {
  const char* label;
  std::vector<std::string> treeOptions;  // for ra-files make
  std::vector<std::pair<std::string, std::string>> env;
  // The drop file is deleted after the tree is made, so everything else in the tree stays as it
  // was.
  bool removeExitInfo;
  int code;
  // The whole report, "{ra}" and "{door}" standing for the system and the
  // door's directory (each ending in '/').
  std::vector<std::string> lines;
};

// googletest finds this overload by argument type and prints the label when a case fails, instead
// of the object's raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.label; }

// Replaces every occurrence of both marks. The search resumes behind the inserted value, so a
// value holding its own mark could not loop: with ra "/t/ra/", "{ra}RA.LOG" becomes "/t/ra/RA.LOG"
// and the search goes on at offset 6.
std::string Fill(std::string text, const std::string& ra, const std::string& doorDir) {
  for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{ra}", ra}, {"{door}", doorDir}})
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  return text;
}

// These strings must stay above kCases: objects in one source file are initialised in order of
// definition, and the table copies them.
const std::string kBbs = "BBS: Remote Access (CONFIG.RA), system directory {ra}";
const std::string kDropFile = "drop file: EXITINFO.BBS {ra}EXITINFO.BBS, written back when the door ends";
const std::string kCaller = "caller: Joe Caller, security 100, 60 minutes left, ANSI, node 1";
const std::string kLog = "activity log: {ra}RA.LOG";
const std::string kStore = "RUMOUR.DAT: {door}RUMOUR.DAT, not there yet (made at the first call)";
// Expected twice in one report, as the state of the line and again in brackets as the reason for
// the stop.
const std::string kNotPassed = "COM1: DOOR_COM1=fd:7: descriptor 7 is not open (the BBS did not pass it on)";

// Code 0 goes with a last line "ready", code 1 with "stop". Without a drop file, the caller and
// line entries are missing too, but language, log and store are still reported.
const CheckCase kCases[] = {
    {"names_as_on_disk", {"--baud", "0"}, {}, false, 0,
     {kBbs, kDropFile, kCaller, "line: a local call: no port is opened, the sysop plays the caller",
      "language: {ra}LANGUAGE.RA", kLog, kStore, "ready: the door would run for this caller"}},
    {"names_in_lower_case", {"--baud", "0", "--lowercase"}, {}, false, 0,
     {kBbs, "drop file: EXITINFO.BBS {ra}exitinfo.bbs, written back when the door ends", kCaller,
      "line: a local call: no port is opened, the sysop plays the caller", "language: {ra}language.ra",
      kLog, kStore, "ready: the door would run for this caller"}},  // the log is not there yet
    {"a_line_not_passed_stops_after_every_line", {"--baud", "38400"}, {{"DOOR_COM1", "fd:7"}}, false, 1,
     {kBbs, kDropFile, kCaller, "line: " + kNotPassed, "language: {ra}LANGUAGE.RA", kLog, kStore,
      "stop: the caller's line cannot be reached (" + kNotPassed + ")"}},
    {"no_exitinfo_stops_after_the_files", {"--baud", "38400"}, {{"DOOR_COM1", "fd:3"}}, true, 1,
     {kBbs, "drop file: {ra}EXITINFO.BBS (cannot be opened)", "language: {ra}LANGUAGE.RA", kLog, kStore,
      "stop: EXITINFO.BBS cannot be opened: {ra}EXITINFO.BBS"}},
};

class CheckReportE2E : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckReportE2E, EveryLineFoundThenTheVerdict) {
  const CheckCase& c = GetParam();
  const std::string root = e2e::FreshDir("check-report");
  std::vector<std::string> make = {e2e::BinDir() + "/ra-files", "make", root + "/bbs"};
  make.insert(make.end(), c.treeOptions.begin(), c.treeOptions.end());
  ASSERT_EQ(e2e::RunProgram(make), 0);
  const std::string ra = root + "/bbs/ra/", doorDir = root + "/door/";
  fs::create_directories(doorDir);
  // The door runs from a fresh directory holding only the program, which is why kStore expects
  // RUMOUR.DAT to be "not there yet".
  fs::copy_file(e2e::BinDir() + "/rumour", doorDir + "rumour");
  if (c.removeExitInfo) {
    for (const auto& e : fs::directory_iterator(ra))
      if (e.path().filename() == "EXITINFO.BBS" || e.path().filename() == "exitinfo.bbs") fs::remove(e.path());
  }
  e2e::DoorOptions d;
  d.program = doorDir + "rumour";
  d.args = {"--check"};
  d.cwd = root + "/bbs/node1";
  d.env = c.env;
  // The same string fills "{ra}" in the expected lines, so its closing slash matters in both
  // places.
  d.env.push_back({"RA", ra});
  d.env.push_back({"DOOR_LOCAL", "none"});
  d.stdoutFile = root + "/out";
  d.stderrFile = root + "/err";
  {
    // A wrong exit code does not end the test here, so the report is still compared and shows what
    // differed.
    e2e::DoorProcess door(d);
    EXPECT_EQ(door.Wait(20000), c.code);
  }
  std::string expected;
  for (const std::string& line : c.lines) expected += Fill(line, ra, doorDir) + "\n";
  // Equality, not a search: a missing, extra or reordered line fails. A stop too belongs on
  // standard output, with standard error empty.
  EXPECT_EQ(e2e::ReadFile(root + "/out"), expected);
  EXPECT_EQ(e2e::ReadFile(root + "/err"), "");
  fs::remove_all(root);
}

// The label becomes part of the test's name, so it must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Trees, CheckReportE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
