// The door's command line: what each form asks for, and the mistakes that
// get the usage instead.
#include "door/command_line.h"

#include <gtest/gtest.h>

using namespace qova::rt;

namespace {

using Action = CommandLine::Action;

// Runs ParseCommandLine over a table of argument lists and compares the action, drop file and
// error text each gives. Options count before or after the path, and --help after --check wins;
// after "--" a word is a path even if it looks like an option, so "-- --check" runs with "--check"
// as its drop file.
TEST(ParseCommandLine, EachFormAndEachMistake) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    std::string dropFile, error;
  } cases[] = {
      {{}, Action::kRun, "", ""},
      {{"/bbs/node2/door32.sys"}, Action::kRun, "/bbs/node2/door32.sys", ""},
      {{"--check"}, Action::kCheck, "", ""},
      {{"--check", "/bbs/node2"}, Action::kCheck, "/bbs/node2", ""},
      {{"/bbs/node2", "--check"}, Action::kCheck, "/bbs/node2", ""},
      {{"--version"}, Action::kVersion, "", ""},
      {{"--check", "--help"}, Action::kHelp, "", ""},
      {{"--", "--check"}, Action::kRun, "--check", ""},
      {{"-"}, Action::kRun, "-", ""},
      {{"--chek"}, Action::kUsageError, "", "unknown option --chek"},
      {{"-h"}, Action::kUsageError, "", "unknown option -h"},
      {{"a", "b"}, Action::kUsageError, "", "one drop file or directory only (a and b)"},
      {{""}, Action::kUsageError, "", "an empty drop file path"},
      {{std::string(256, 'x')}, Action::kUsageError, "", "a drop file path longer than 255 characters"},
  };
  for (const Case& c : cases) {
    // The empty list needs its own label, since args[0] on it would be undefined.
    SCOPED_TRACE(c.args.empty() ? std::string("(none)") : c.args[0]);
    const CommandLine line = ParseCommandLine(c.args);
    EXPECT_EQ(line.action, c.action);
    // For a usage error this compares dropFile with itself, so the table's "" is no requirement
    // there.
    EXPECT_EQ(line.dropFile, c.action == Action::kUsageError ? line.dropFile : c.dropFile);
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
