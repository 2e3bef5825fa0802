// The timed key read and the field editor (qova/widgets.h), judged by what
// the caller's terminal shows.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"
#include "qova/widgets.h"
#include "support/caller_lines.h"

namespace {

using qova::Emulation;
using qova::ExtendedKey;
using qova::FieldOptions;
using qova::test::CallerScreen;
using qova::test::TestBbs;
using caller_lines::Play;
using caller_lines::Press;

// ---- ReadKeyFor ------------------------------------------------------------

TEST(ReadKeyFor, AKeyInTimeOrNothing) {
  // Each case pairs a wait with an optional key time. A wait of 0 is a look at what is already
  // there and returns without a key when nothing is.
  struct Case {
    const char* name;
    int waitMs;
    std::optional<std::uint64_t> keyAtMs;  // the caller's 'k', if typed
    bool wantKey;
  };
  const Case cases[] = {
      {"a key before the end of the wait", 3000, 1000, true},
      {"no key at all", 2000, std::nullopt, false},
      {"the key after the wait", 1000, 4000, false},
      {"only a look, nothing there", 0, std::nullopt, false},
  };
  for (const Case& c : cases) {
    TestBbs bbs;
    if (c.keyAtMs) bbs.CallerTypesAt(*c.keyAtMs, "k");
    std::optional<qova::Key> got;
    std::uint64_t started = 0, ended = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::Pause(200);
      // The clock is read after the door's start and the pause, so the difference to ended covers
      // the wait alone.
      started = bbs.ElapsedMs();
      got = qova::ReadKeyFor(c.waitMs);
      ended = bbs.ElapsedMs();
    }), 0) << c.name;
    EXPECT_EQ(got.has_value(), c.wantKey) << c.name;
    // In the case with a key, it comes at 1000 ms and the wait would last 3000 ms, so an end
    // before 1500 ms can't be a wait that ran its full time.
    if (c.wantKey) {
      EXPECT_TRUE(got->Is(static_cast<unsigned char>('k'))) << c.name;
      // It returned when the key came, not at the end of the wait.
      EXPECT_LT(ended, *c.keyAtMs + 500) << c.name;
    } else {
      // The wait may end up to 60 ms early or less than 500 ms late: for 2000 ms, from 1940 to
      // 2499 ms passes. The 60 is added on the left because the times are unsigned and subtracting
      // it from a wait of 0 would wrap.
      EXPECT_GE(ended - started + 60, static_cast<std::uint64_t>(c.waitMs)) << c.name;
      EXPECT_LT(ended - started, static_cast<std::uint64_t>(c.waitMs) + 500) << c.name;
    }
  }
}

TEST(ReadKeyFor, AnExtendedKeyComesWholeAndAKeyWaitingComesAtOnce) {
  TestBbs bbs;
  // The key comes at 500 ms, during the pause, so it is already waiting when the first read looks.
  bbs.CallerPressesAt(500, ExtendedKey::Up);
  std::optional<qova::Key> first, second;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::Pause(1000);  // the key waits
    first = qova::ReadKeyFor(0);
    // The second look finds nothing, which shows that the first took the whole key and left no
    // part of its sequence behind to be read as typed characters.
    second = qova::ReadKeyFor(0);
  }), 0);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->Is(ExtendedKey::Up));
  EXPECT_FALSE(second.has_value());
}

// The wait is charged to the caller and watched like every wait: minutes
// pass off the caller's time, and a lost carrier ends the door in it.
TEST(ReadKeyFor, ChargesTimeAndEndsOnALostCarrier) {
  {
    TestBbs bbs({.minutes = 30});
    int before = 0, after = 0;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      before = qova::CurrentCaller().minutesLeft;
      // 150000 ms are two and a half minutes, and the caller's count of minutes goes down by 2.
      EXPECT_FALSE(qova::ReadKeyFor(150000).has_value());
      after = qova::CurrentCaller().minutesLeft;
    }), 0);
    EXPECT_EQ(before - after, 2);
  }
  {
    TestBbs bbs;
    // The carrier goes at 2000 ms, well inside the wait of 60000 ms. The read must not return to
    // the door then, and the bound of 10000 ms shows that the call ended soon after the loss and
    // not at the end of the wait.
    bbs.HangUpAt(2000);
    bool returned = false;
    bbs.Run([&] {
      qova::StartDoor();
      qova::ReadKeyFor(60000);
      returned = true;
    });
    EXPECT_FALSE(returned);
    EXPECT_LT(bbs.ElapsedMs(), 10000u);
    EXPECT_NE(bbs.ActivityLog().find("Carrier lost"), std::string::npos) << bbs.ActivityLog();
  }
}

// ---- EditField on a screen ---------------------------------------------------

struct FieldCase {
  const char* name;
  FieldOptions options;
  std::vector<Press> keys;
  // An empty optional stands for an edit that was cancelled, which is different from an empty
  // string.
  std::optional<std::string> want;
  std::string wantShown;  // the field's places on the screen at the end
};

FieldOptions At(FieldOptions o) {
  // The place is fixed here because the checks in EveryKey count from column 10 and row 4. The '.'
  // makes the unused places visible, so that wantShown can cover the field's full length.
  o.column = 10;
  o.row = 4;
  o.fill = '.';
  return o;
}

const std::vector<FieldCase>& FieldCases() {
  // The list is built once, on the first call, and shared by the tests of each line kind. Take a
  // copy of a case's keys before changing them.
  static const std::vector<FieldCase> cases = [] {
    std::vector<FieldCase> c;
    // The cursor starts behind the default text, so "e" after "Ann" gives "Anne". Length 8 leaves
    // four fill characters.
    c.push_back({"typed after the default", At({.length = 8, .initial = "Ann"}), {"e", "\r"}, "Anne", "Anne...."});
    c.push_back({"Home, then typed in front", At({.length = 8, .initial = "Ann"}), {ExtendedKey::Home, "J", "\r"},
                 "JAnn", "JAnn...."});
    c.push_back({"Left, then typed between", At({.length = 8, .initial = "ac"}), {ExtendedKey::Left, "b", "\r"},
                 "abc", "abc....."});
    // "ad" becomes "abd" after Home, Right and "b", then "abde" after End and "e". The last Left
    // leaves the cursor inside the text, and Enter still returns all of it.
    c.push_back({"Home, Right, End move", At({.length = 8, .initial = "ad"}),
                 {ExtendedKey::Home, ExtendedKey::Right, "b", ExtendedKey::End, "e", ExtendedKey::Left, "\r"},
                 "abde", "abde...."});
    c.push_back({"Backspace twice", At({.length = 8, .initial = "abc"}), {"\b", "\b", "\r"}, "a", "a......."});
    c.push_back({"Backspace at the start does nothing", At({.length = 8, .initial = "ab"}),
                 {ExtendedKey::Home, "\b", "\r"}, "ab", "ab......"});
    c.push_back({"Delete under the cursor", At({.length = 8, .initial = "abc"}),
                 {ExtendedKey::Home, ExtendedKey::Delete, "\r"}, "bc", "bc......"});
    c.push_back({"Delete at the end does nothing", At({.length = 8, .initial = "abc"}), {ExtendedKey::Delete, "\r"},
                 "abc", "abc....."});
    // Insert mode is where an edit starts. After the switch, X and Y replace a and b and the c
    // stays.
    c.push_back({"Insert switches to overwrite", At({.length = 8, .initial = "abc"}),
                 {ExtendedKey::Home, ExtendedKey::Insert, "X", "Y", "\r"}, "XYc", "XYc....."});
    c.push_back({"overwrite from the start", At({.length = 8, .initial = "abc", .overwrite = true}),
                 {ExtendedKey::Home, "Z", "\r"}, "Zbc", "Zbc....."});
    c.push_back({"a full field takes no more", At({.length = 3}), {"abcd", "\r"}, "abc", "abc"});
    // With three of three places used, a character typed in front is dropped. It does not push the
    // last one out.
    c.push_back({"a full field in insert mode takes none in the middle", At({.length = 3, .initial = "abc"}),
                 {ExtendedKey::Home, "x", "\r"}, "abc", "abc"});
    c.push_back({"the default cut to the length", At({.length = 2, .initial = "abc"}), {"\r"}, "ab", "ab"});
    // Refused characters are skipped one by one without ending the edit, so "1a2-3" leaves "123".
    c.push_back({"only allowed characters", At({.length = 6, .allowed = "0123456789"}), {"1a2-3", "\r"}, "123",
                 "123..."});
    c.push_back({"a predicate", At({.length = 6, .accepts = [](unsigned char ch) { return ch >= 'A' && ch <= 'Z'; }}),
                 {"aBcD", "\r"}, "BD", "BD...."});
    // The result holds the real text, "pw" with "x" put in before the "w", while the screen shows
    // one '*' for each character.
    c.push_back({"a mask", At({.length = 6, .mask = '*'}), {"pw", ExtendedKey::Left, "x", "\r"}, "pxw", "***..."});
    // A cancelled edit returns nothing, but the text as it stood, "keepx", stays on the screen.
    c.push_back({"ESC cancels", At({.length = 6, .initial = "keep"}), {"x", "\x1b"}, std::nullopt, "keepx."});
    c.push_back({"ESC ignored when the door says so", At({.length = 6, .escapeCancels = false}), {"a", "\x1b", "b", "\r"},
                 "ab", "ab...."});
    // The bytes 84 and 94 are ä and ö in CP437. The door gets these bytes whichever way the
    // caller's line encodes them.
    c.push_back({"CP437's upper half is typed", At({.length = 6}), {"\x84\x94", "\r"}, "\x84\x94", "\x84\x94...."});
    return c;
  }();
  return cases;
}

class FieldOnScreen : public testing::TestWithParam<caller_lines::Line> {};

TEST_P(FieldOnScreen, EveryKey) {
  for (const FieldCase& c : FieldCases()) {
    // A UTF-8 caller types CP437's upper half as UTF-8.
    std::vector<Press> keys = c.keys;
    // These are the UTF-8 forms of the same two letters. Just this press is replaced, as the other
    // texts are ASCII and have the same bytes in both encodings. The expected result stays in
    // CP437.
    if (GetParam().utf8)
      for (Press& p : keys)
        if (p.text == "\x84\x94") p.text = "\xC3\xA4\xC3\xB6";
    TestBbs bbs({.emulation = GetParam().emulation, .utf8 = GetParam().utf8});
    // The keys are scheduled before Run, since the door's code is busy inside EditField while they
    // arrive.
    Play(bbs, keys);
    std::optional<std::string> got;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::ClearScreen();
      // A colour unlike the field's own 15 on 1, so that the check on "after" can tell whether
      // EditField put it back.
      qova::SetForeground(10);
      got = qova::EditField(c.options);
      qova::MoveCursor(1, 6);
      qova::Write("after");
    }), 0) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    const CallerScreen screen = bbs.Screen();
    // Row gives a string counted from 0 while screen columns count from 1, so column 10 is at
    // index 9.
    EXPECT_EQ(screen.Row(4).substr(9, c.wantShown.size()), c.wantShown) << c.name;
    // The place just behind the field must be blank. wantShown is as long as the field in each
    // case, so its size leads to that place.
    EXPECT_EQ(screen.Cell(10 + static_cast<int>(c.wantShown.size()), 4).character, ' ') << c.name;
    // The whole length is checked, fill characters included, because the field's colours cover the
    // unused places too.
    for (int i = 0; i < static_cast<int>(c.wantShown.size()); ++i) {
      EXPECT_EQ(screen.Cell(10 + i, 4).foreground, 15) << c.name << " place " << i;
      EXPECT_EQ(screen.Cell(10 + i, 4).background, 1) << c.name << " place " << i;
    }
    // The door's own colour again after the edit.
    EXPECT_EQ(screen.Cell(1, 6).foreground, 10) << c.name;
    EXPECT_EQ(screen.Cell(1, 6).background, 0) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, FieldOnScreen, caller_lines::DrawableLines(), caller_lines::LineName);

// The cursor stands where the next character goes, on the caller's screen
// as the door's, after each key.
TEST(FieldOnScreen, TheCursorFollowsTheEdit) {
  TestBbs bbs;
  // The keys are sampled on screen at 1100, 1400 and 1700 ms below, so the test depends on the
  // pace at which Play sends them. Change both together.
  Play(bbs, {"ab", ExtendedKey::Home, ExtendedKey::Right, "\r"});
  ASSERT_EQ(bbs.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    qova::EditField({.column = 20, .row = 3, .length = 5});
  }), 0);
  // The field starts at column 20, so after two characters the cursor is at 22. Home brings it
  // back to 20 and Right moves it to 21.
  EXPECT_EQ(bbs.ScreenAt(1100).CursorColumn(), 22);  // after "ab"
  EXPECT_EQ(bbs.ScreenAt(1400).CursorColumn(), 20);  // Home
  EXPECT_EQ(bbs.ScreenAt(1700).CursorColumn(), 21);  // Right
  EXPECT_EQ(bbs.ScreenAt(1700).CursorRow(), 3);
}

// Typing at the end of the text sends the character alone: no cursor move,
// no colour change, nothing redrawn.
TEST(FieldOnScreen, TypingAtTheEndSendsTheCharacterAlone) {
  TestBbs bbs;
  Play(bbs, {"a", "b", "\r"});
  std::size_t beforeB = 0;
  ASSERT_EQ(bbs.Run([&] {
    qova::StartDoor();
    qova::ClearScreen();
    // The predicate accepts everything and serves as a probe. It is asked about a character before
    // that character is echoed, so the size taken for 'b' is the offset at which its echo must
    // appear.
    qova::EditField({.column = 20, .row = 3, .length = 5, .accepts = [&](unsigned char ch) {
                       if (ch == 'b') beforeB = bbs.CallerReceived().size();
                       return true;
                     }});
  }), 0);
  // Still 0 would mean that the predicate was not asked about 'b', and the checks below would look
  // at the wrong bytes.
  ASSERT_GT(beforeB, 0u);
  EXPECT_EQ(bbs.CallerReceived().substr(beforeB, 1), "b");
  const std::string afterB = bbs.CallerReceived().substr(beforeB + 1);
  // What follows "b" is the end of the edit (the door's colour back), not a redraw.
  EXPECT_EQ(afterB.find('.'), std::string::npos);
  // This is the start of an ANSI cursor move to row 3, the field's row. One after the "b" would
  // mean the field was placed or drawn again.
  EXPECT_EQ(afterB.find("\x1b[3;"), std::string::npos) << afterB;
}

// ---- EditField on a plain caller's line --------------------------------------

TEST(FieldOnPlainLine, TheDefaultInBracketsThenTheTypedLine) {
  // A plain caller has no field on the screen. A default is shown in brackets and typed text
  // replaces it as a whole instead of being added to it; without a default there are no brackets.
  // A mask hides the default too, so "old" shows as [***].
  struct Case {
    const char* name;
    FieldOptions options;
    std::vector<Press> keys;
    std::optional<std::string> want;
    std::string wantShown;  // the line as the caller sees it
  };
  const Case cases[] = {
      {"Enter takes the default", {.initial = "Ann"}, {"\r"}, "Ann", "[Ann]"},
      {"typed text replaces it", {.initial = "Ann"}, {"Bob", "\r"}, "Bob", "[Ann] Bob"},
      {"Backspace takes one back", {}, {"abc", "\b", "d", "\r"}, "abd", "abd"},
      {"extended keys are ignored", {}, {"a", ExtendedKey::Left, "b", "\r"}, "ab", "ab"},
      {"the length holds", {.length = 2}, {"abc", "\r"}, "ab", "ab"},
      {"allowed characters", {.allowed = "xy"}, {"axby", "\r"}, "xy", "xy"},
      {"a mask", {.initial = "old", .mask = '*'}, {"pw", "\r"}, "pw", "[***] **"},
      {"ESC cancels", {.initial = "Ann"}, {"B", "\x1b"}, std::nullopt, "[Ann] B"},
  };
  for (const Case& c : cases) {
    TestBbs bbs({.emulation = Emulation::Plain});
    Play(bbs, c.keys);
    std::optional<std::string> got;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      // The prompt gets a line of its own, apart from what the door's start has written, so that
      // its row holds nothing but the prompt and the edit.
      qova::WriteLine();
      qova::Write("Name: ");
      got = qova::EditField(c.options);
      qova::Write("next");
    }), 0) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    const CallerScreen screen = bbs.Screen();
    const CallerScreen::Place prompt = screen.Find("Name: ");
    // Find reports row 0 when the text is not on the screen, and a column from such a result would
    // be useless below.
    ASSERT_NE(prompt.row, 0) << c.name << "\n" << screen.Text();
    // The prompt is six characters long and columns count from 1, so the text behind it starts at
    // index column + 5: a prompt at column 1 leads to index 6.
    std::string line = screen.Row(prompt.row).substr(static_cast<std::size_t>(prompt.column) + 5);
    // Cuts the blanks that fill the row. On a row without any other character the search gives
    // npos, and npos + 1 is 0, so the line becomes empty.
    line.erase(line.find_last_not_of(' ') + 1);
    EXPECT_EQ(line, c.wantShown) << c.name;
    // The edit ends its line: what the door writes next starts a new one.
    EXPECT_EQ(screen.Find("next"), (CallerScreen::Place{1, prompt.row + 1})) << c.name;
    // A plain caller must not get a single escape sequence in the whole call, from the door's
    // start to its end.
    EXPECT_EQ(bbs.CallerReceived().find('\x1b'), std::string::npos) << c.name;
  }
}

}  // namespace
