// The voting booth, an example door on the kit alone, on the kit's test
// host: judged by the caller's screen, its shared files and its log.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "qova/test.h"
#include "vote/vote_door.h"

namespace {

using qova::Emulation;
using qova::test::CallerScreen;
using qova::test::TestBbs;

// Binary mode keeps the CR LF pairs as the door wrote them. A file that cannot be opened reads as
// an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The caller's keys half a second apart from 1000 ms on; the time of the last.
std::uint64_t Type(TestBbs& bbs, const std::vector<std::string>& keys) {
  // The step is added before use, so the first key arrives at 1500 ms, and 1000 to 1500 ms shows
  // the screen before any key.
  std::uint64_t at = 1000;
  for (const std::string& k : keys) bbs.CallerTypesAt(at += 500, k);
  return at;
}

struct Booth {
  const char* name;
  Emulation emulation;
  std::vector<std::string> vote;     // the keys that vote for the second choice
  std::vector<std::string> results;  // the keys that show the results
  std::vector<std::string> quit;     // the keys that leave
};

class VoteBooth : public testing::TestWithParam<Booth> {};

TEST_P(VoteBooth, ACallerVotesAndSeesTheResults) {
  const Booth& b = GetParam();
  TestBbs bbs({.callerName = "Ann Other", .emulation = b.emulation});
  // Two earlier votes, one line each: the choice's number, a bar and the name. The temporary
  // stream closes at the end of the statement, so the file is complete before the door runs.
  std::ofstream(bbs.DoorDirectory() + "VOTES.DAT", std::ios::binary) << "2|Bob Other\r\n1|Cy Third\r\n";
  std::vector<std::string> keys = b.vote;
  keys.insert(keys.end(), b.results.begin(), b.results.end());
  // Must be worked out before "x" is added. With three keys so far the last comes at 2500 ms and
  // "x" at 3000, so 1000 + 500 * 4 - 250 = 2750 falls midway, while the results are still up.
  const std::uint64_t resultsShown = 1000 + 500 * (keys.size() + 1) - 250;
  keys.push_back("x");  // the message box's key
  keys.insert(keys.end(), b.quit.begin(), b.quit.end());
  Type(bbs, keys);
  ASSERT_EQ(bbs.Run(RunVoteDoor), 0);
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "VOTES.DAT"), "2|Bob Other\r\n1|Cy Third\r\n2|Ann Other\r\n");
  const CallerScreen results = bbs.ScreenAt(resultsShown);
  EXPECT_TRUE(results.Shows("A trivia game: 1 vote")) << results.Text();
  // Bob's vote from the file plus the one just cast.
  EXPECT_TRUE(results.Shows("A chess door: 2 votes (yours)")) << results.Text();
  EXPECT_TRUE(results.Shows("More one-liners: 0 votes")) << results.Text();
  EXPECT_TRUE(bbs.Screen().Shows("Thanks for voting.")) << bbs.Screen().Text();
  EXPECT_NE(bbs.ActivityLog().find("Voted for A chess door"), std::string::npos) << bbs.ActivityLog();
}

// The same visit by hot keys in either case, by cursor keys with Enter, and by typed numbers. The
// expected file and texts are shared, so a new row must also vote for the second choice.
INSTANTIATE_TEST_SUITE_P(
    Callers, VoteBooth,
    testing::Values(Booth{"AnsiHotKeys", Emulation::Ansi, {"v", "2"}, {"r"}, {"q", "y"}},
                    Booth{"AnsiCursorKeys", Emulation::Ansi, {"\r", "\x1b[B", "\r"}, {"\x1b[B", "\r"},
                          {"\x1b[K", "\r", "\r"}},
                    Booth{"AvatarHotKeys", Emulation::Avatar, {"V", "2"}, {"R"}, {"Q", "Y"}},
                    Booth{"PlainNumbers", Emulation::Plain, {"1", "2"}, {"2"}, {"6", "y"}}),
    [](const testing::TestParamInfo<Booth>& info) { return info.param.name; });

// Plain tests can share the name VoteBooth because googletest registers the parameterised suite as
// Callers/VoteBooth.
TEST(VoteBooth, AVoteAgainTakesThePlaceOfTheFirst) {
  TestBbs bbs({.callerName = "Ann Other"});
  Type(bbs, {"v", "1", "v", "3", "q", "y"});
  ASSERT_EQ(bbs.Run(RunVoteDoor), 0);
  // Only the later choice is left; a second line for the same caller would count twice.
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "VOTES.DAT"), "3|Ann Other\r\n");
}

TEST(VoteBooth, ACommentOfTwoLines) {
  TestBbs bbs({.callerName = "Ann Other"});
  // Ctrl-Z (1A hex) ends the comment from within the second line, which is still kept without an
  // Enter. Each line is stored under the caller's name.
  Type(bbs, {"c", "a fine booth", "\r", "more doors", "\x1a", "q", "y"});
  ASSERT_EQ(bbs.Run(RunVoteDoor), 0);
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "COMMENTS.DAT"), "Ann Other: a fine booth\r\nAnn Other: more doors\r\n");
}

TEST(VoteBooth, ItsOwnQuestionFromVoteCfg) {
  TestBbs bbs;
  std::ofstream(bbs.DoorDirectory() + "VOTE.CFG") << "Question = Tea or coffee?\nChoices = Tea | Coffee\nComments = no\n";
  Type(bbs, {"v", "2", "q", "y"});
  ASSERT_EQ(bbs.Run(RunVoteDoor), 0);
  // 1200 ms is before the first key, so this is the opening screen.
  EXPECT_TRUE(bbs.ScreenAt(1200).Shows("Tea or coffee?")) << bbs.ScreenAt(1200).Text();
  EXPECT_FALSE(bbs.ScreenAt(1200).Shows("Leave a comment"));
  EXPECT_EQ(ReadWhole(bbs.DoorDirectory() + "VOTES.DAT"), "2|Test Caller\r\n");
}

TEST(VoteBooth, AWrongVoteCfgClosesTheBoothAndSaysWhy) {
  TestBbs bbs;
  std::ofstream(bbs.DoorDirectory() + "VOTE.CFG") << "Question = Tea?\nColour = red\n";
  // The caller sees only that the booth is closed; the file, line and keyword go to the log.
  // CheckVoteDoor reports the same fault with the full path.
  EXPECT_EQ(bbs.Run(RunVoteDoor), 1);
  EXPECT_TRUE(bbs.Screen().Shows("closed for repairs"));
  EXPECT_NE(bbs.ActivityLog().find("VOTE.CFG:2: unknown keyword Colour"), std::string::npos) << bbs.ActivityLog();
  std::vector<std::string> lines;
  EXPECT_FALSE(CheckVoteDoor(&lines));
  EXPECT_EQ(lines.back(), bbs.DoorDirectory() + "VOTE.CFG:2: unknown keyword Colour");
}

}  // namespace
