// Screen agreement: what an ANSI caller's terminal shows, judged by an
// independent terminal emulator (libvterm) fed with every byte the caller
// received, must match the door's own screen memory cell for cell in the
// door's text window: characters and colours.
//
// A few sequences are shown differently on purpose, because the door's
// local renderer follows the PC console's ways; those cases pin the
// difference instead of hiding it (see the "Known differences" tests).
#include <gtest/gtest.h>

#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "comm/door_console.h"
#include "core/call_facts.h"
#include "support/console_fixture.h"
#include "support/vterm_screen.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

class ScreenAgreement : public ConsoleTest {
 protected:
  ScreenAgreement() { StartCaller(/*ansi=*/true); }

  void Put(const std::string& bytes) { Write(std::string_view(bytes)); }

  // The caller's terminal after every byte the caller received.
  std::unique_ptr<vtjudge::TerminalScreen> Judge() {
    auto term = std::make_unique<vtjudge::TerminalScreen>();
    term->Feed(host_.Sent());
    return term;
  }

  // Every cell of rows 1..lastRow where the two screens differ, described.
  std::vector<std::string> Differences(int lastRow) {
    auto judge = Judge();
    auto& term = *judge;
    std::vector<std::string> diffs;
    for (int r = 1; r <= lastRow; ++r)
      for (int c = 1; c <= 80; ++c) {
        platform::Cell mine = Scr().At(c, r);
        uint8_t ch = term.Char(c, r), attr = term.Attr(c, r);
        if (mine.ch != ch || mine.attr != attr) {
          char buf[96];
          std::snprintf(buf, sizeof buf, "(%d,%d) door '%c' %02X, terminal '%c' %02X", c, r, mine.ch, mine.attr, ch,
                        attr);
          diffs.push_back(buf);
          if (diffs.size() > 12) return diffs;
        }
      }
    return diffs;
  }
};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

std::string Numbered(int from, int to, const std::string& colourEvery5 = "") {
  std::string s;
  for (int i = from; i <= to; ++i) {
    if (!colourEvery5.empty() && i % 5 == 0) s += colourEvery5;
    s += "Line " + std::to_string(i) + " of the scrolling test\r\n";
  }
  return s;
}

struct AgreementCase {
  const char* name;
  std::string bytes;
};
void PrintTo(const AgreementCase& c, std::ostream* os) { *os << c.name; }

class AnsiFiles : public ScreenAgreement, public ::testing::WithParamInterface<AgreementCase> {};

TEST_P(AnsiFiles, CallerAndSysopSeeTheSameScreen) {
  // The screen starts as both sides know it: cleared and homed.
  Put("\x1b[2J\x1b[H");
  Put(GetParam().bytes);
  auto diffs = Differences(25);
  EXPECT_TRUE(diffs.empty()) << Join(diffs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AnsiFiles,
    ::testing::Values(
        AgreementCase{"TextAndLineEnds", "Hello\r\nWorld\r\n   indented\r\nback\b\bXY\rZ"},
        // (ESC[s and ESC[u are left out: the judge does not know them.)
        AgreementCase{"CursorMoves",
                      "\x1b[5;10Hab\x1b[2Bcd\x1b[3Def\x1b[1Agh\x1b[10Cij\x1b[Hk\x1b[;40Hl\x1b[12fm"
                      "\x1b[7;7Hseven\x1b[20;1Htwenty\x1b[25;70Hcorner"},
        AgreementCase{"Colours",
                      "\x1b[1;33;44mYellow on blue\x1b[0m normal \x1b[31mred \x1b[1mbright\x1b[22m dim "
                      "\x1b[5;32mblink\x1b[0m \x1b[7mreverse\x1b[0m \x1b[42;30mblack on green\x1b[m\r\n"
                      "\x1b[1;5;36;41mall at once\x1b[25m no blink\x1b[0m\r\n"
                      "\x1b[34m\x1b[47mgrey ground\x1b[40m\x1b[37mback"},
        AgreementCase{"ClearsAndLineClears",
                      "first row text\r\nsecond row text\r\n\x1b[2J\x1b[Hafter clear\x1b[3;1Hline three"
                      "\x1b[3;6H\x1b[K\x1b[5;1Hfive\x1b[1;3H\x1b[0K"},
        AgreementCase{"ClearInColour", "\x1b[44mblue\x1b[2J\x1b[Hon blue\r\n\x1b[0mplain"},
        AgreementCase{"Scrolling", Numbered(1, 40)},
        AgreementCase{"ScrollingInColour", Numbered(1, 30, "\x1b[1;37;41m") + "\x1b[0mend"},
        AgreementCase{"InsertAndDeleteLines",
                      "one\r\ntwo\r\nthree\r\nfour\r\nfive\x1b[2;1H\x1b[2Lnew\x1b[4;1H\x1b[M\x1b[20;1H\x1b[3M"},
        AgreementCase{"Cp437Glyphs", "\xc9\xcd\xcd\xbb\r\n\xba\xb0\xb1\xba\r\n\xc8\xcd\xcd\xbc \x9b\xe1\xfe"},
        AgreementCase{"SplitSequences", "\x1b[1;3"
                                        "1mred\x1b"
                                        "[10;1"
                                        "0Hten"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenAgreement, TextWindowAgreesWithTheStatusLineShown) {
  door.exitInfo.Set(exitinfo::statusLine, 1);
  Scr().SetWindow(1, 1, 80, 23);
  Put("\x1b[2J\x1b[H");
  Put(Numbered(1, 30, "\x1b[33m"));
  // The caller's terminal has 25 rows and scrolls at row 25; the door's
  // window ends at row 23. Row for row they agree once the caller's screen
  // is read two rows further down.
  auto judge = Judge();
  auto& term = *judge;
  for (int r = 1; r <= 22; ++r) EXPECT_EQ(host_.RowText(r), term.RowText(r + 2)) << r;
}

// ---- Known differences ------------------------------------------------------
// Each of these follows from how the door renders locally (the PC console's
// rules), not from a fault: the caller's terminal is right for the caller,
// the local screen is right for the PC. They are kept on purpose.

TEST_F(ScreenAgreement, ClearScreenHomesTheLocalCursorOnly) {
  // The local clear puts the cursor top left, as the PC's console does; a
  // VT leaves it where it was. Callers' ANSI files follow ESC[2J with ESC[H.
  Put("\x1b[5;10H\x1b[2JX");
  auto judge = Judge();
  auto& term = *judge;
  EXPECT_EQ(Scr().At(1, 1).ch, 'X');
  EXPECT_EQ(term.Char(10, 5), 'X');
}

TEST_F(ScreenAgreement, MovesPastTheEdgeAreIgnoredLocally) {
  // A VT stops the cursor at the edge; the local renderer leaves it where it
  // was (ESC[3A at row 2, ESC[99C).
  Put("\x1b[2;5H\x1b[3AX\x1b[99CY");
  auto judge = Judge();
  auto& term = *judge;
  EXPECT_EQ(Scr().At(5, 2).ch, 'X');
  EXPECT_EQ(Scr().At(6, 2).ch, 'Y');
  EXPECT_EQ(term.Char(5, 1), 'X');
  EXPECT_EQ(term.Char(80, 1), 'Y');
}

TEST_F(ScreenAgreement, AFullRowWrapsAtOnceLocally) {
  // The PC console moves to the next row after writing column 80; a VT
  // waits for the next character. A full row followed by CR LF therefore
  // leaves an empty row locally.
  Put(std::string(80, '=') + "\r\nnext");
  auto judge = Judge();
  auto& term = *judge;
  EXPECT_EQ(host_.RowText(3).substr(0, 4), "next");
  EXPECT_EQ(term.RowText(2).substr(0, 4), "next");
}

TEST_F(ScreenAgreement, SequencesTheLocalRendererLeavesAlone) {
  // ESC[1J (erase above) and ESC[39m (default colour) do nothing locally.
  Put("above\r\n\x1b[1J\x1b[31m\x1b[39mz");
  auto judge = Judge();
  auto& term = *judge;
  EXPECT_EQ(Scr().At(1, 1).ch, 'a');
  EXPECT_EQ(term.Char(1, 1), ' ');
  EXPECT_EQ(Scr().At(1, 2).attr, 0x04);
  EXPECT_EQ(term.Attr(1, 2), 0x07);
}

}  // namespace
