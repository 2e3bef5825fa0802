// The keys of today's terminals in a whole call of the built door: editing
// and function keys typed into the rumour leave nothing behind, a pasted
// rumour is stored as it was pasted, the selector moves with the cursor
// keys of application mode.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "support/e2e_door.h"
#include "support/rumour_screens.h"

namespace {

// The stored rumour without the spaces that centre it; "" when none was stored.
std::string StoredRumour(const std::string& rumours) {
  const std::size_t start = rumours.find_first_not_of(' ');
  if (start == std::string::npos) return "";
  std::string line = rumours.substr(start);
  if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) line.resize(line.size() - 2);
  return line;
}

struct KeysCase {
  const char* name;
  std::string typed;     // the rumour as the caller's terminal sends it
  std::string selector;  // the keys at the selector
  std::string stored;    // the rumour in RUMOUR.DAT, "" when none
  std::string echoed;    // what the entry box shows of it
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class CallerKeysE2E : public ::testing::TestWithParam<KeysCase> {};

TEST_P(CallerKeysE2E, InTheEntryAndTheSelector) {
  const KeysCase& c = GetParam();
  e2e::DoorBbs bbs("callerkeys");
  bbs.FreshNodeFiles(1);
  e2e::DoorCall call(bbs, 1);
  ASSERT_TRUE(call.Caller().WaitFor(e2e::kRumourPromptAnsi)) << call.Diagnostics();
  const std::size_t entry = call.Caller().Received().size();
  call.Caller().Send(c.typed + "\r");
  ASSERT_TRUE(call.Caller().WaitFor(e2e::kRumourSelector, 15000, entry)) << call.Diagnostics();
  // The echo up to the line end: the letters alone, no piece of a sequence.
  const std::string echo = call.Caller().Received().substr(entry);
  EXPECT_EQ(echo.substr(0, echo.find("\r\n")), c.echoed);
  const std::size_t chosen = call.Caller().Received().size();
  call.Caller().Send(c.selector);
  // An aborted rumour is told, and a key goes on to the credits.
  if (c.stored.empty()) {
    EXPECT_TRUE(call.Caller().WaitFor("Saved Aborted", 15000, chosen)) << call.Diagnostics();
    call.Caller().Send("\r");
  }
  EXPECT_EQ(call.WaitExit(15000), 0) << call.Diagnostics();
  EXPECT_EQ(StoredRumour(bbs.Rumours()), c.stored) << bbs.Rumours();
}

INSTANTIATE_TEST_SUITE_P(
    TodaysTerminals, CallerKeysE2E,
    ::testing::Values(
        KeysCase{"EditingAndFunctionKeysAmongTheLetters",
                 "ab\x1b[5~" "c\x1b[3~" "d\x1bOP" "e\x1bOA" "f", "\r", "abcdef", "abcdef"},  // PgUp, Delete, F1, SS3 Up
        KeysCase{"BracketedPaste", "\x1b[200~hello\x1b[201~", "\r", "hello", "hello"},
        KeysCase{"Ss3RightMovesTheSelectorToAbort", "not kept", "\x1bOC\r", "", "not kept"},
        KeysCase{"Ss3RightThenSs3LeftBackToSave", "kept", "\x1bOC\x1bOD\r", "kept", "kept"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
