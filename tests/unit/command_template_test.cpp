// Star-code expansion of command templates and the child's argument words.
#include "door/command_template.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"

using namespace qova::rt;

namespace {

// Checks how star codes in a command template are replaced and how the result is split into a
// program and its arguments. The fixture gives each test a fake host over its own temporary path
// and a reset door; tests then set the environment, node or caller's name there before expanding.
// One route expands to a single string and splits it in two, the other goes straight to a list of
// words.
class CommandTemplateTest : public ::testing::Test {
 protected:
  CommandTemplateTest()
      : root_(std::filesystem::temp_directory_path() /
              ("cmdtpl-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name())),
        host_(root_.string()) {
    platform::InstallHost(&host_);
    ResetDoor();
  }
  ~CommandTemplateTest() override { std::filesystem::remove_all(root_); }

  void Caller(const char* name) { door.exitInfo.Set(exitinfo::userName, PString(name)); }

  // Must stay declared before host_, which is built from it: members are initialised in
  // declaration order.
  std::filesystem::path root_;
  platform::FakeHost host_;
};

struct Expansion {
  const char* tmpl;
  const char* program;
  const char* params;
};

// The split drops leading blanks and takes one space after the program, so further blanks stay in
// params: "X *H Y" expands to "X", two spaces and "Y", giving " Y".
TEST_F(CommandTemplateTest, ExpandsAndSplitsTheWorkedExamples) {
  host_.SetEnv("COMSPEC", "C:\\COMMAND.COM");
  door.nodeNumber = 2;
  door.exitInfo.Set(exitinfo::baud, 14400);
  Caller("John Smith");
  const Expansion cases[] = {
      {"*C", "C:\\COMMAND.COM", ""},
      {"DOOR.EXE *N *B", "DOOR.EXE", "2 14400"},
      {"PROG *f *L", "PROG", "John Smith"},
      {"X *H Y", "X", " Y"},
      {"X *Z", "X", "*Z"},
      {"X *", "X", "*"},
      {"  LEAD  two", "LEAD", " two"},
  };
  for (const auto& c : cases) {
    StarCodeEffects effects;
    PString program, params;
    SplitCommand(ExpandStarCodes(PString(c.tmpl), &effects), &program, &params);
    EXPECT_EQ(program.str(), c.program) << c.tmpl;
    EXPECT_EQ(params.str(), c.params) << c.tmpl;
  }
}

TEST_F(CommandTemplateTest, SingleNameIsBothFirstAndLastName) {
  Caller("Bob");
  StarCodeEffects effects;
  EXPECT_EQ(ExpandStarCodes(PString("PROG *f *L"), &effects).str(), "PROG Bob Bob");
}

// The seven blanks expected are the template's own, one before each group of codes.
TEST_F(CommandTemplateTest, EffectsCodesExpandToNothingAndAreNoted) {
  StarCodeEffects effects;
  EXPECT_EQ(ExpandStarCodes(PString("X *H*M *# *! *0 *1 *a *D"), &effects).str(), "X" + std::string(7, ' '));
  EXPECT_TRUE(effects.keepPort);
  EXPECT_TRUE(effects.viaHook);
  EXPECT_TRUE(effects.clearChatWish);
}

// Node 7 is set so that a second pass over the inserted name would show up as a 7.
TEST_F(CommandTemplateTest, ReplacementsAreCutTo40AndNotRescanned) {
  host_.SetEnv("COMSPEC", std::string(60, 'c'));
  StarCodeEffects effects;
  EXPECT_EQ(ExpandStarCodes(PString("*C"), &effects).str(), std::string(40, 'c'));
  Caller("*N *B");  // a name that looks like codes stays as typed
  door.nodeNumber = 7;
  EXPECT_EQ(ExpandStarCodes(PString("*F*L"), &effects).str(), "*N*B");
  EXPECT_FALSE(effects.keepPort);
}

// Blanks in the template divide words, blanks in a replacement do not: "Bob; touch /tmp/pwned"
// gives "Bob;" for *F and the single word "touch /tmp/pwned" for *L. A code that expands to
// nothing leaves no empty word.
TEST_F(CommandTemplateTest, CallerDataNeverShapesTheChildsArguments) {
  struct Case {
    const char* name;
    const char* tmpl;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"Bob; touch /tmp/pwned", "PROG *F *L", {"PROG", "Bob;", "touch /tmp/pwned"}},
      {"Bob --force", "PROG *L", {"PROG", "--force"}},
      {"Bob --force", "PROG *F *L", {"PROG", "Bob", "--force"}},
      {"Bob  $(rm -rf ~)", "PROG  *L", {"PROG", " $(rm -rf ~)"}},
      {"Eve", "X *H Y", {"X", "Y"}},
      {"Eve", "*C", {}},  // COMSPEC unset: nothing to start
  };
  for (const auto& c : cases) {
    Caller(c.name);
    EXPECT_EQ(CommandWords(PString(c.tmpl)), c.words) << c.name << " / " << c.tmpl;
  }
}

}  // namespace
