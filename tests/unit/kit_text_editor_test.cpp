// The text editor (qova/widgets.h): every key on a screen, word wrap, the
// line form of a plain caller, judged by what the caller's terminal shows.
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
using qova::TextEditorOptions;
using qova::test::CallerScreen;
using qova::test::TestBbs;
using caller_lines::Play;
using caller_lines::Press;
using Lines = std::vector<std::string>;

// Runs qova::EditText in its two forms, as an area on the screen and as numbered lines for a plain
// caller. The screen form is driven by a table of key scripts: each case queues its keys, runs a
// door that calls the editor, then compares the returned lines with the wanted ones and with the
// characters and colours on the caller's screen. The table is played again for each kind of line
// the suite is instantiated with. The line form has its own smaller table, judged by the returned
// lines, the screen text and the raw bytes received.
constexpr const char* kEnd = "\x1a";  // Ctrl-Z, the editor's end key

// Sets the place and colours shared by the table, so a case names only what it is about. EveryKey
// checks against these values as literals (column 5, row 3, background 1), so change both
// together.
TextEditorOptions Area(TextEditorOptions o) {
  o.column = 5;
  o.row = 3;
  o.foreground = 14;
  o.background = 1;
  return o;
}

struct TextCase {
  const char* name;
  TextEditorOptions options;
  std::vector<Press> keys;
  // nullopt stands for a cancelled edit, which is not the same as saving no lines.
  std::optional<Lines> want;
};

const std::vector<TextCase>& TextCases() {
  static const std::vector<TextCase> cases = [] {
    std::vector<TextCase> c;
    c.push_back({"typed, then the end key", Area({.columns = 20, .lines = 4}), {"hello", kEnd}, Lines{"hello"}});
    // "the quick" and its space fill the 10 columns, so the 'b' starts the next line and the space
    // at the break is dropped.
    c.push_back({"a word that passes the end wraps", Area({.columns = 10, .lines = 4}), {"the quick brown", kEnd},
                 Lines{"the quick", "brown"}});
    // With no space to break at, the word is split after its fifth character.
    c.push_back({"a word longer than the line breaks", Area({.columns = 5, .lines = 4}), {"abcdefg", kEnd},
                 Lines{"abcde", "fg"}});
    c.push_back({"Enter breaks the line at the cursor", Area({.columns = 20, .lines = 4}),
                 {"abcd", ExtendedKey::Left, ExtendedKey::Left, "\r", kEnd}, Lines{"ab", "cd"}});
    // Down and Home reach the start of "cd". After the join the cursor stays at the seam, which
    // the X makes visible between 'b' and 'c'.
    c.push_back({"Backspace at the start joins the line above", Area({.columns = 20, .lines = 4, .initial = {"ab", "cd"}}),
                 {ExtendedKey::Down, ExtendedKey::Home, "\b", "X", kEnd}, Lines{"abXcd"}});
    // Joined they would need 3 + 2 = 5 places of 4, so Backspace changes nothing.
    c.push_back({"no join when the two do not fit", Area({.columns = 4, .lines = 4, .initial = {"abc", "de"}}),
                 {ExtendedKey::Down, ExtendedKey::Home, "\b", kEnd}, Lines{"abc", "de"}});
    c.push_back({"Delete at the end joins the line below", Area({.columns = 20, .lines = 4, .initial = {"ab", "cd"}}),
                 {ExtendedKey::End, ExtendedKey::Delete, kEnd}, Lines{"abcd"}});
    c.push_back({"Delete and Backspace inside a line", Area({.columns = 20, .lines = 4, .initial = {"abcde"}}),
                 {ExtendedKey::Home, ExtendedKey::Delete, ExtendedKey::End, "\b", kEnd}, Lines{"bcd"}});
    c.push_back({"Ctrl-Y deletes the cursor's line", Area({.columns = 20, .lines = 4, .initial = {"one", "two", "three"}}),
                 {ExtendedKey::Down, "\x19", kEnd}, Lines{"one", "three"}});
    // Right steps from behind "ab" to the start of "cd", where X goes in. The first Left passes
    // back over X, the second returns to the end of "ab", where Y lands.
    c.push_back({"Right at a line's end goes to the next, Left back", Area({.columns = 20, .lines = 4, .initial = {"ab", "cd"}}),
                 {ExtendedKey::End, ExtendedKey::Right, "X", ExtendedKey::Left, ExtendedKey::Left, "Y", kEnd},
                 Lines{"abY", "Xcd"}});
    // End puts the cursor behind 6 characters, and Down pulls it back to 2 on "ab". Typing Z moves
    // it to 3, and Up keeps that 3 rather than the earlier 6, so W follows "abc".
    c.push_back({"Down keeps the column where the line is long enough", Area({.columns = 20, .lines = 4, .initial = {"abcdef", "ab"}}),
                 {ExtendedKey::End, ExtendedKey::Down, "Z", ExtendedKey::Up, "W", kEnd}, Lines{"abcWdef", "abZ"}});
    c.push_back({"Enter on the last line is refused", Area({.columns = 20, .lines = 2}),
                 {"aaaa", "\r", "bbbb", "\r", "cccc", kEnd}, Lines{"aaaa", "bbbbcccc"}});
    // The 'f' has no line to go to and is dropped; the text already there stays.
    c.push_back({"a wrap past the last line is refused", Area({.columns = 5, .lines = 1}), {"abcdef", kEnd},
                 Lines{"abcde"}});
    c.push_back({"ESC cancels", Area({.columns = 20, .lines = 4}), {"abc", "\x1b"}, std::nullopt});
    c.push_back({"ESC ignored when the door says so", Area({.columns = 20, .lines = 4, .escapeCancels = false}),
                 {"a", "\x1b", "b", kEnd}, Lines{"ab"}});
    // With another end key set, Ctrl-Z neither ends the edit nor enters the text.
    c.push_back({"the door's own end key", Area({.columns = 20, .lines = 4, .endKey = {true, 81}}),
                 {"a", kEnd, "b", ExtendedKey::PageDown}, Lines{"ab"}});
    c.push_back({"empty lines at the end are left out", Area({.columns = 20, .lines = 4}), {"a", "\r", "\r", kEnd},
                 Lines{"a"}});
    return c;
  }();
  return cases;
}

class TextOnScreen : public testing::TestWithParam<caller_lines::Line> {};

TEST_P(TextOnScreen, EveryKey) {
  for (const TextCase& c : TextCases()) {
    TestBbs bbs({.emulation = GetParam().emulation, .utf8 = GetParam().utf8});
    Play(bbs, c.keys);
    std::optional<Lines> got;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::ClearScreen();
      // Differs from the editor's own 14, so the check at the end can tell whether EditText put
      // the door's colour back.
      qova::SetForeground(10);
      got = qova::EditText(c.options);
      // Well below the area, whose last row is 6 at most, so the text written here cannot disturb
      // the checks.
      qova::MoveCursor(1, 20);
      qova::Write("after");
    }), 0) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    // The area shows the text as edited, every place in the editor's colours.
    const CallerScreen screen = bbs.Screen();
    const Lines shown = got ? *got : Lines{};
    // A cancelled edit returns no lines to compare with, so its area is not checked.
    for (int line = 0; got && line < c.options.lines; ++line) {
      std::string want = line < static_cast<int>(shown.size()) ? shown[static_cast<std::size_t>(line)] : "";
      // Padded to the full width, so characters left behind by a wrap, join or delete make the
      // comparison fail.
      want.resize(static_cast<std::size_t>(c.options.columns), ' ');
      EXPECT_EQ(screen.Row(3 + line).substr(4, want.size()), want) << c.name << " line " << line;
      EXPECT_EQ(screen.Cell(5, 3 + line).background, 1) << c.name << " line " << line;
      // The first place right of the area, column 25 for 20 columns, must not have taken the
      // editor's background.
      EXPECT_EQ(screen.Cell(5 + c.options.columns, 3 + line).background, 0) << c.name << " line " << line;
    }
    EXPECT_EQ(screen.Cell(1, 20).foreground, 10) << c.name << ": the door's colour back";
  }
}

INSTANTIATE_TEST_SUITE_P(Lines, TextOnScreen, caller_lines::DrawableLines(), caller_lines::LineName);

// The cursor follows the text, across a wrap too.
TEST(TextOnScreen, TheCursorFollows) {
  TestBbs bbs;
  Play(bbs, {"ab cd", "e", ExtendedKey::Up, kEnd});
  ASSERT_EQ(bbs.Run([] {
    qova::StartDoor();
    qova::ClearScreen();
    // The area covers columns 10 to 14, so a full line leaves the cursor at 15, one past its edge.
    qova::EditText({.column = 10, .row = 5, .columns = 5, .lines = 3});
  }), 0);
  EXPECT_EQ(bbs.ScreenAt(1100).CursorColumn(), 15);  // after "ab cd", the line full
  EXPECT_EQ(bbs.ScreenAt(1400).CursorRow(), 6);       // "cde" wrapped to the next line
  // The 'e' makes "cd" too long for the first line, so the whole word moves down and the cursor
  // stands behind it: 10 + 3 = 13.
  EXPECT_EQ(bbs.ScreenAt(1400).CursorColumn(), 13);
  // The carried letters must also be erased from the line they left.
  EXPECT_EQ(bbs.ScreenAt(1400).Row(5).substr(9, 5), "ab   ");
  EXPECT_EQ(bbs.ScreenAt(1700).CursorRow(), 5);
  EXPECT_EQ(bbs.ScreenAt(1700).CursorColumn(), 12);  // Up: the column kept as the line allows
}

// ---- The line form -----------------------------------------------------------

TEST(TextOnPlainLine, LinesWithNumbersAndCommands) {
  struct Case {
    const char* name;
    TextEditorOptions options;
    std::string typed;
    std::optional<Lines> want;
    std::string wantShown;  // the lines on the caller's screen from the first number on
  };
  // A command counts only as a line of its own and in either case of letter; it shows under the
  // next number but is not part of the result. With two lines allowed, the Enter on the second
  // ends the edit without a command.
  const Case cases[] = {
      {"a line, then /S", {.columns = 20}, "hello\r/S\r", Lines{"hello"}, "1: hello\n2: /S\n"},
      {"a word carried to the next line", {.columns = 10}, "the quick brown\r/s\r", Lines{"the quick", "brown"},
       "1: the quick\n2: brown\n3: /s\n"},
      {"Backspace", {.columns = 20}, "abc\bd\r/S\r", Lines{"abd"}, "1: abd\n2: /S\n"},
      {"/A cancels", {.columns = 20}, "abc\r/A\r", std::nullopt, "1: abc\n2: /A\n"},
      {"the end key saves", {.columns = 20}, "a\rb\x1a", Lines{"a", "b"}, "1: a\n2: b\n"},
      {"filling the last line saves", {.columns = 20, .lines = 2}, "a\rb\r", Lines{"a", "b"}, "1: a\n2: b\n"},
      {"the text to start with is listed first", {.columns = 20, .initial = {"old"}}, "new\r/S\r",
       Lines{"old", "new"}, "1: old\n2: new\n3: /S\n"},
  };
  for (const Case& c : cases) {
    TestBbs bbs({.emulation = Emulation::Plain});
    std::uint64_t at = 1000;
    // One key at a time, 100 ms apart, the first at 1100 because the time is raised before it is
    // used.
    for (const char ch : c.typed) bbs.CallerTypesAt(at += 100, std::string(1, ch));
    std::optional<Lines> got;
    ASSERT_EQ(bbs.Run([&] {
      qova::StartDoor();
      qova::WriteLine();
      got = qova::EditText(c.options);
    }), 0) << c.name;
    EXPECT_EQ(got, c.want) << c.name;
    const std::string text = bbs.Screen().Text();
    EXPECT_NE(text.find(c.wantShown), std::string::npos) << c.name << "\n" << text;
    // Looks at the raw bytes, since a plain caller must not be sent any escape sequence, even one
    // that leaves no trace on the screen.
    EXPECT_EQ(bbs.CallerReceived().find('\x1b'), std::string::npos) << c.name;
  }
}

}  // namespace
