// A caller's window wider than 80 columns: a row written to its 80th column
// is ended before the next character, where an 80-column terminal wraps;
// colour changes keep the end owed, other controls and moves settle it; an
// 80-column or unknown window gets the bytes as written.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "comm/door_console.h"
#include "comm/terminal.h"
#include "comm/wide_window.h"
#include "core/call_facts.h"
#include "support/console_fixture.h"

using namespace qova::rt;

namespace {

using consoletest::ConsoleTest;

const std::string kRow(80, 'a');

struct WideCase {
  const char* name;
  uint16_t columns;               // the caller's window as the door knows it
  std::function<void()> write;    // what the door writes from the top left
  std::string sent;               // what the caller gets
};
void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

void Text(const std::string& s) { Write(std::string_view(s)); }

const WideCase kCases[] = {
    {"NextCharacterAfterAFullRow", 120, [] { Text(kRow + "b"); }, kRow + "\r\nb"},
    {"FullRowInTwoWrites", 132, [] { Text(kRow); Text("b"); }, kRow + "\r\nb"},
    {"ColourChangeKeepsItOwed", 120, [] { Text(kRow + "\x1b[1;31m" "b"); }, kRow + "\x1b[1;31m\r\nb"},
    {"TwoFullRows", 120, [] { Text(kRow + kRow + "c"); }, kRow + "\r\n" + kRow + "\r\nc"},
    {"RowEndOfItsOwn", 120, [] { Text(kRow + "\r\nb"); }, kRow + "\r\nb"},
    {"CarriageReturnSettlesIt", 120, [] { Text(kRow + "\rb"); }, kRow + "\rb"},
    {"CursorSequenceSettlesIt", 120, [] { Text(kRow + "\x1b[2;1H" "b"); }, kRow + "\x1b[2;1H" "b"},
    {"RowShortOfColumn80", 120, [] { Text(std::string(79, 'a') + "\r\nb"); }, std::string(79, 'a') + "\r\nb"},
    // A move to where the local screen wrapped sends nothing: the end is still owed.
    {"MoveThatSendsNothing", 120, [] { Text(kRow); DoorGotoXY(1, 2); Text("b"); }, kRow + "\r\nb"},
    {"MovesThatPlaceTheCursor", 120, [] { Text(kRow); DoorGotoXY(10, 5); DoorGotoXY(1, 2); Text("b"); },
     kRow + "\x1b[5;10H\x1b[2H" "b"},
    {"TextShownAsItIs", 120, [] { WriteLiteral(kRow + "b"); }, kRow + "\r\nb"},
    {"EightyColumns", 80, [] { Text(kRow + "b"); }, kRow + "b"},
    {"UnknownWindow", 0, [] { Text(kRow + "b"); }, kRow + "b"},
};

class WideWindow : public ConsoleTest, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideWindow, EndsAFullRowWhereAnEightyColumnTerminalWraps) {
  StartCaller();
  door.callerTerminal.columns = GetParam().columns;
  host_.ClearSent();
  GetParam().write();
  FlushSends();
  EXPECT_EQ(host_.Sent(), GetParam().sent);
  // The local screen is the 80-column picture either way.
  EXPECT_EQ(Row(1).substr(0, 79), std::string(79, 'a'));
}

INSTANTIATE_TEST_SUITE_P(Rows, WideWindow, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
