// The command lines of every program (the sysop tools and the doors), on the
// built programs: -h, --help and --version on standard output with exit code
// 0, and each bad option or value named with the value on standard error
// with a pointer to --help, exit code 2, before anything is listened on or
// written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "qova/version.h"
#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

// One row of the table below: a program, the arguments it gets and what must come back. The exit
// code decides how the two texts are used: with 0, `out` is looked for on standard output and
// standard error must be empty; with any other code, standard output must be empty and `err` is
// built into the whole expected message.
struct ToolCase {
  // Becomes the last part of the test's name, so it must be unique in the table and hold just
  // letters, digits and underscores, as GoogleTest requires of parameter names.
  const char* label;
  // Serves three times: as the file name under the directory of built programs, as the prefix of
  // error messages, and as the name in the usage and --help lines.
  const char* tool;
  std::vector<std::string> args;  // "{dir}" stands for a fresh directory
  // 2 stands for a command line that is itself wrong, and adds the --help pointer to the expected
  // message; 1 is used where the option is well formed but the door program it names cannot be
  // run, and has no pointer.
  int code;
  // Standard output: contains this ("" when it must be empty); "{version}"
  // stands for the kit's version as its header states it.
  std::string out;
  std::string err;  // standard error: exactly this (after "tool: "), or contains it with exit code 0
};

// Failures name the case, not its bytes.
void PrintTo(const ToolCase& c, std::ostream* os) { *os << c.label; }

// Joins the header's three numbers with dots, so the version rows need no edit when the kit's
// version changes.
std::string KitVersion() {
  return std::to_string(QOVA_VERSION_MAJOR) + "." + std::to_string(QOVA_VERSION_MINOR) + "." +
         std::to_string(QOVA_VERSION_PATCH);
}

// Works on its own copy of the text and replaces every occurrence of both marks, so "({dir}/a and
// {dir}/b)" gets the directory twice. Text without a mark comes back unchanged.
std::string Fill(std::string arg, const std::string& dir) {
  // The directory goes in first, then the version. After a replacement the search goes on behind
  // the inserted text, so a replacement that held its own mark could not loop for ever.
  for (const auto& [mark, text] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{version}", KitVersion()}})
    for (std::size_t at = arg.find(mark); at != std::string::npos; at = arg.find(mark, at + text.size()))
      arg.replace(at, mark.size(), text);
  return arg;
}

// Tells help rows from version rows, which both exit with 0 but are checked differently. It looks
// at every argument, not just the first, because of rows such as `ra-files make --help`.
bool AsksForHelp(const std::vector<std::string>& args) {
  for (const std::string& a : args)
    if (a == "--help" || a == "-h") return true;
  return false;
}

// Many numeric rows sit just outside the allowed range: 251 nodes for a limit of 250, 36
// characters for 35, status page 11 for 10, a command of 61 characters for 60. If a limit in a
// tool changes, both the value and the message here have to follow. Rows that give ra-files a
// directory to make use "{dir}/t", the path the test later checks for; another name would escape
// that check.
const ToolCase kCases[] = {
    {"door_node_help", "door-node", {"--help"}, 0, "(default 2323)", ""},
    {"door_node_port_too_big", "door-node", {"--port", "70000"}, 2, "", "--port: 70000 is not a port number 1-65535"},
    {"door_node_port_zero", "door-node", {"--port=0"}, 2, "", "--port: 0 is not a port number 1-65535"},
    {"door_node_port_not_a_number", "door-node", {"--port", "23x"}, 2, "", "--port: 23x is not a port number 1-65535"},
    {"door_node_nodes", "door-node", {"--nodes", "251"}, 2, "", "--nodes: 251 is not a number of nodes 1-250"},
    {"door_node_minutes", "door-node", {"--minutes", "-5"}, 2, "", "--minutes: -5 is not a number of minutes 1-65535"},
    {"door_node_value_missing", "door-node", {"--minutes"}, 2, "", "--minutes needs a value"},
    {"door_node_name_empty", "door-node", {"--name", " "}, 2, "", "--name: \" \" is empty"},
    {"door_node_name_too_long", "door-node", {"--name", std::string(36, 'n')}, 2, "",
     "--name: \"" + std::string(36, 'n') + "\" is longer than 35 characters"},
    {"door_node_name_control", "door-node", {"--name", "a\tb"}, 2, "",
     "--name: \"a\tb\" has a character other than printable ASCII"},
    {"door_node_unknown_option", "door-node", {"--bogus"}, 2, "", "unknown option --bogus"},
    {"door_node_value_to_a_switch", "door-node", {"--utf8=yes"}, 2, "", "--utf8 takes no value"},
    {"door_node_stray_argument", "door-node", {"stray"}, 2, "", "unexpected argument stray"},
    {"door_node_door_missing", "door-node", {"--door", "{dir}/nowhere"}, 1, "",
     "the door program {dir}/nowhere cannot be found: No such file or directory"},
    {"door_node_door_not_executable", "door-node", {"--door", "{dir}/not-a-program"}, 1, "",
     "the door program {dir}/not-a-program is not executable"},
    {"door_node_door_a_directory", "door-node", {"--door", "{dir}"}, 1, "", "the door program {dir} is not a file"},
    {"door_node_h", "door-node", {"-h"}, 0, "(default 2323)", ""},
    {"door_node_version", "door-node", {"--version"}, 0, "door-node (qova) {version}\n", ""},
    {"ra_files_help", "ra-files", {"--help"}, 0, "usage: ra-files make <dir> [options]", ""},
    {"ra_files_h", "ra-files", {"-h"}, 0, "usage: ra-files make <dir> [options]", ""},
    {"ra_files_version", "ra-files", {"--version"}, 0, "ra-files (qova) {version}\n", ""},
    {"ra_files_make_help", "ra-files", {"make", "--help"}, 0, "--status-page N", ""},
    {"ra_files_no_command", "ra-files", {}, 2, "", "a command is needed: make, prompts or dump"},
    {"ra_files_unknown_command", "ra-files", {"frob"}, 2, "", "unknown command frob"},
    {"ra_files_baud", "ra-files", {"make", "{dir}/t", "--baud", "70000"}, 2, "",
     "--baud: 70000 is not a speed in bps 0-65535"},
    {"ra_files_minutes", "ra-files", {"make", "{dir}/t", "--minutes", "-1"}, 2, "",
     "--minutes: -1 is not a number of minutes 0-65535"},
    {"ra_files_security", "ra-files", {"make", "{dir}/t", "--security", "high"}, 2, "",
     "--security: high is not a security level 0-65535"},
    {"ra_files_status_page", "ra-files", {"make", "{dir}/t", "--status-page", "11"}, 2, "",
     "--status-page: 11 is not a status page 1-10"},
    {"ra_files_nodes", "ra-files", {"make", "{dir}/t", "--nodes", "0"}, 2, "", "--nodes: 0 is not a number of nodes 1-250"},
    {"ra_files_node", "ra-files", {"make", "{dir}/t", "--node=251"}, 2, "", "--node: 251 is not a node number 1-250"},
    {"ra_files_com", "ra-files", {"make", "{dir}/t", "--com", ""}, 2, "", "--com: an empty value is not a COM port number 0-9"},
    {"ra_files_value_missing", "ra-files", {"make", "{dir}/t", "--node"}, 2, "", "--node needs a value"},
    {"ra_files_value_to_a_switch", "ra-files", {"make", "{dir}/t", "--lowercase=yes"}, 2, "",
     "--lowercase takes no value"},
    {"ra_files_unknown_option", "ra-files", {"make", "{dir}/t", "--bogus"}, 2, "", "unknown option --bogus"},
    {"ra_files_make_without_directory", "ra-files", {"make", "--plain"}, 2, "", "make needs a directory"},
    {"ra_files_make_two_directories", "ra-files", {"make", "{dir}/t", "{dir}/u"}, 2, "", "unexpected argument {dir}/u"},
    {"ra_files_sysop_command_key", "ra-files", {"make", "{dir}/t", "--sysop-command", "11=#NEWS"}, 2, "",
     "--sysop-command: \"11=#NEWS\" is not N=TEXT with N from 1 to 10"},
    {"ra_files_sysop_command_no_key", "ra-files", {"make", "{dir}/t", "--sysop-command=#NEWS"}, 2, "",
     "--sysop-command: \"#NEWS\" is not N=TEXT with N from 1 to 10"},
    {"ra_files_sysop_command_key_zero", "ra-files", {"make", "{dir}/t", "--sysop-command", "0=x"}, 2, "",
     "--sysop-command: \"0=x\" is not N=TEXT with N from 1 to 10"},
    {"ra_files_sysop_command_too_long", "ra-files", {"make", "{dir}/t", "--sysop-command", "2=" + std::string(61, 'c')},
     2, "", "--sysop-command: \"2=" + std::string(61, 'c') + "\" has a command longer than 60 characters"},
    {"door_node_sysop_command_key", "door-node", {"--sysop-command", "1x=#NEWS"}, 2, "",
     "--sysop-command: \"1x=#NEWS\" is not N=TEXT with N from 1 to 10"},
    {"ra_files_dump_without_file", "ra-files", {"dump"}, 2, "", "dump needs one file"},
    {"ra_files_prompts_one_file", "ra-files", {"prompts", "{dir}/list"}, 2, "",
     "prompts needs a list file and a prompt file"},
    {"door_sysop_help", "door-sysop", {"--help"}, 0, "door-sysop [--watch] NODE [DIR]", ""},
    {"door_sysop_h", "door-sysop", {"-h"}, 0, "door-sysop --list [DIR]", ""},
    {"door_sysop_version", "door-sysop", {"--version"}, 0, "door-sysop (qova) {version}\n", ""},
    {"door_sysop_nothing", "door-sysop", {}, 2, "", "a node (or --list) is needed"},
    {"door_sysop_not_a_node", "door-sysop", {"1x"}, 2, "", "NODE: 1x is not a node number 1-999"},
    {"door_sysop_node_zero", "door-sysop", {"--watch", "0"}, 2, "", "NODE: 0 is not a node number 1-999"},
    {"door_sysop_watch_without_node", "door-sysop", {"--watch"}, 2, "", "--watch needs a node"},
    {"door_sysop_unknown_option", "door-sysop", {"--bogus"}, 2, "", "unknown option --bogus"},
    {"door_sysop_list_two_dirs", "door-sysop", {"--list", "{dir}", "{dir}"}, 2, "", "unexpected argument {dir}"},
    {"door_sysop_help_and_more", "door-sysop", {"--help", "1"}, 2, "", "unexpected argument 1"},
    {"rumour_help", "rumour", {"--help"}, 0, "rumour --check [DROPFILE | DIRECTORY]", ""},
    {"rumour_h", "rumour", {"-h"}, 0, "rumour -h | --help | --version", ""},
    {"rumour_version", "rumour", {"--version"}, 0, "rumour Qel!Rumour v0.4\xC3\x9F\nbuilt with the qova kit {version}\n",
     ""},
    {"rumour_unknown_option", "rumour", {"-x"}, 2, "", "unknown option -x"},
    {"rumour_two_paths", "rumour", {"{dir}/a", "{dir}/b"}, 2, "", "one drop file or directory only ({dir}/a and {dir}/b)"},
    {"wall_help", "wall", {"--help"}, 0, "usage: wall [DROPFILE | DIRECTORY]", ""},
    {"wall_version", "wall", {"--version"}, 0, "wall Wall 1.0\nbuilt with the qova kit {version}\n", ""},
    {"wall_unknown_option", "wall", {"--bogus"}, 2, "", "unknown option --bogus"},
    {"hello_h", "hello", {"-h"}, 0, "usage: hello [DROPFILE | DIRECTORY]", ""},
    {"hello_version", "hello", {"--version"}, 0, "hello Hello 1.0\nbuilt with the qova kit {version}\n", ""},
    {"hello_unknown_option", "hello", {"--check", "--frob"}, 2, "", "unknown option --frob"},
};

// Needs no members, since each case gets its own directory in the test body; it exists to tie the
// ToolCase parameter to TEST_P.
class ToolOptionsE2E : public ::testing::TestWithParam<ToolCase> {};

// Runs one row from start to end: fill the marks, run the program with both outputs sent to files,
// then compare exit code and texts. The checks are all EXPECTs, so one run reports every mismatch
// and still reaches the removal of the directory.
TEST_P(ToolOptionsE2E, HelpOrTheOptionAndValueNamed) {
  const ToolCase& c = GetParam();
  const std::string dir = e2e::FreshDir("options");
  // A regular file that exists but has no execute bit, for the row that expects "is not
  // executable" rather than "cannot be found" or "is not a file".
  bbstree::WriteText(dir + "/not-a-program", "#!/bin/sh\n");
  ::chmod((dir + "/not-a-program").c_str(), 0644);
  e2e::DoorOptions d;
  d.program = e2e::BinDir() + "/" + c.tool;
  // door-node: a port and a tree of the test's own, so a case that went on
  // to listen or make its tree is seen (and disturbs nothing).
  if (std::string(c.tool) == "door-node") d.args = {"--port", std::to_string(e2e::FreePort()), "--tree", dir + "/tree"};
  // The row's arguments come after the ones set above, so for door-node `--port 70000` is a second
  // --port following a usable one, and the bad value must still be refused.
  for (const std::string& a : c.args) d.args.push_back(Fill(a, dir));
  d.stdoutFile = dir + "/out";
  d.stderrFile = dir + "/err";
  {
    // The inner block ends the process object's life before the output files are read.
    e2e::DoorProcess tool(d);
    EXPECT_EQ(tool.Wait(10000), c.code);
  }
  const std::string out = e2e::ReadFile(dir + "/out"), err = e2e::ReadFile(dir + "/err");
  // In the help check below, rfind with position 0 can match at the very start alone, which makes
  // it a prefix test.
  if (c.code == 0) {
    // Help starts with the usage; a version is the whole of standard output.
    if (AsksForHelp(c.args))
      EXPECT_EQ(out.rfind("usage: " + std::string(c.tool) + " ", 0), 0u) << out;
    else
      EXPECT_EQ(out, Fill(c.out, dir));
    // For help rows this looks for a text that may stand anywhere, such as a default or a later
    // usage line; for version rows the equality above already covers it.
    EXPECT_NE(out.find(Fill(c.out, dir)), std::string::npos) << out;
    EXPECT_EQ(err, "");
  } else {
    EXPECT_EQ(out, "");
    // For `door-node --port=0` the whole of standard error must be "door-node: --port: 0 is not a
    // port number 1-65535", a newline, then "Try 'door-node --help'." and a newline. Comparing for
    // equality also catches additional lines.
    std::string expected = std::string(c.tool) + ": " + Fill(c.err, dir) + "\n";
    if (c.code == 2) expected += "Try '" + std::string(c.tool) + " --help'.\n";
    EXPECT_EQ(err, expected);
  }
  // Run for rows of every tool, but it can tell something just for door-node, which was given this
  // path as its --tree; the next check does the same for ra-files and its "t".
  EXPECT_FALSE(fs::exists(dir + "/tree")) << "door-node made its tree";
  EXPECT_FALSE(fs::exists(dir + "/t")) << "ra-files made a tree";
  fs::remove_all(dir);
}

// The label replaces GoogleTest's running number, so a row can be picked by name with a filter and
// keeps its name when rows are added above it.
INSTANTIATE_TEST_SUITE_P(Tools, ToolOptionsE2E, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ra-files make puts each --sysop-command into CONFIG.RA as Alt-FN's
// command (60 characters fit; a later one for the same key wins); the keys
// not given stay empty.
TEST(ToolOptionsSysopCommandsE2E, RaFilesMakeWritesThemIntoConfig) {
  const std::string dir = e2e::FreshDir("sysop-commands");
  // 5 characters and 55 more make exactly 60, the longest command accepted; the table above has
  // the refusal at 61.
  const std::string sixty = "prog " + std::string(55, 'x');
  // Key 1 is given twice to show that the later one wins. Key 10 uses the form with two equals
  // signs: the first ends the option's name, the second ends the key. An ASSERT, because without a
  // finished tree there is no CONFIG.RA to dump.
  ASSERT_EQ(e2e::RunProgram({e2e::BinDir() + "/ra-files", "make", dir + "/t", "--sysop-command", "1=#OLD",
                             "--sysop-command", "1=#DEMOCMD", "--sysop-command=10=" + sixty,
                             "--sysop-command", "3=greet *N -- *F"}),
            0);
  std::string dump, error;
  ASSERT_TRUE(bbstree::DumpFile(dir + "/t/ra/CONFIG.RA", &dump, &error)) << error;
  // The number after @ moves on by 61 for each key, room for 60 characters and one byte more: 1552
  // for key 1, 1552 + 61 = 1613 for key 2, 1552 + 9 * 61 = 2101 for key 10. The closing quote and
  // newline in each text pin the end of the value, so a cut or overlong command does not match.
  // Keys 2 and 9 stand for those not given.
  for (const std::string& line :
       {std::string("sysopMacro1 @1552 = \"#DEMOCMD\"\n"), std::string("sysopMacro2 @1613 = \"\"\n"),
        std::string("sysopMacro3 @1674 = \"greet *N -- *F\"\n"), std::string("sysopMacro9 @2040 = \"\"\n"),
        "sysopMacro10 @2101 = \"" + sixty + "\"\n"})
    EXPECT_NE(dump.find(line), std::string::npos) << line << dump;
  fs::remove_all(dir);
}

// door-node's help shows each default.
TEST(ToolOptionsHelpE2E, DoorNodeHelpShowsTheDefaults) {
  const std::string dir = e2e::FreshDir("help");
  e2e::DoorOptions d;
  d.program = e2e::BinDir() + "/door-node";
  // No port or tree is passed here, so the defaults are shown without any option set beside
  // --help.
  d.args = {"--help"};
  d.stdoutFile = dir + "/out";
  {
    e2e::DoorProcess tool(d);
    // Stops the test at once on a failure or a timeout, as the searches below would then add
    // nothing but noise; the directory stays behind in that case.
    ASSERT_EQ(tool.Wait(10000), 0);
  }
  const std::string out = e2e::ReadFile(dir + "/out");
  // Each text may stand anywhere in the help, so its order and layout can change freely. The
  // closing bracket matters: "(default 4)" does not match a default of 40. The default door is
  // expected in the same directory as the built programs, so that path is put together at run
  // time.
  for (const std::string& text : {std::string("--port N"), std::string("(default 2323)"), std::string("(default 4)"),
                                  std::string("(default 60)"), std::string("(default --ansi)"),
                                  "(default " + e2e::BinDir() + "/rumour)", std::string("\"Demo Caller N\"")})
    EXPECT_NE(out.find(text), std::string::npos) << text << "\n" << out;
  fs::remove_all(dir);
}

}  // namespace
