// The AVATAR commands as the format defines them, written from its command
// list, not from the door's code: the tests that judge AVATAR bytes measure
// the door against this table, so a fault in the door's own table cannot
// hide in a test's copy of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace qova::test::judge::avatar_format {

inline constexpr uint8_t kClearScreen = 12;  // ^L, alone
inline constexpr uint8_t kRepeatChar = 25;   // ^Y, the character, the count
inline constexpr uint8_t kLeadIn = 22;       // ^V, then a command byte and its arguments

// The commands after ^V: the command byte and how many argument bytes follow it.
struct Command {
  uint8_t code;
  std::size_t arguments;
  const char* name;
};
inline constexpr Command kCommands[] = {
    {1, 1, "set attribute (attribute)"},
    {2, 0, "blink on"},
    {3, 0, "cursor up"},
    {4, 0, "cursor down"},
    {5, 0, "cursor left"},
    {6, 0, "cursor right"},
    {7, 0, "clear to end of line"},
    {8, 2, "cursor to (row, column)"},
    {9, 0, "insert mode on"},
    {10, 5, "scroll area up (lines, top row, left column, bottom row, right column)"},
    {11, 5, "scroll area down (lines, top row, left column, bottom row, right column)"},
    {12, 3, "clear area (attribute, rows, columns)"},
    {13, 4, "fill area (attribute, character, rows, columns)"},
    {14, 0, "delete character"},
    // Its arguments are a length n, n bytes of pattern and a count: n + 2.
    {25, 2, "repeat pattern (n, n bytes, count)"},
};
inline constexpr uint8_t kRepeatPattern = 25;

// The command that has code after ^V, if the format has one.
inline std::optional<Command> Find(uint8_t code) {
  for (const Command& c : kCommands)
    if (c.code == code) return c;
  return std::nullopt;
}

// The whole length of the command at the start of bytes: what is there may
// be only its start (then the length still tells how many to wait for, as
// far as known: a ^V alone counts 2, a repeat pattern without its length 3).
// 0 when bytes do not start a command.
inline std::size_t CommandLength(const std::string& bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<uint8_t>(bytes[0]);
  if (lead == kClearScreen) return 1;
  if (lead == kRepeatChar) return 3;
  if (lead != kLeadIn) return 0;
  if (bytes.size() < 2) return 2;
  const std::optional<Command> c = Find(static_cast<uint8_t>(bytes[1]));
  if (!c) return 0;
  if (c->code != kRepeatPattern) return 2 + c->arguments;
  if (bytes.size() < 3) return 3;
  return 2 + c->arguments + static_cast<uint8_t>(bytes[2]);
}

}  // namespace qova::test::judge::avatar_format
