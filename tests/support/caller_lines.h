// The kinds of caller a widget is judged for (the emulations that can be
// drawn on by position, on a CP437 and a UTF-8 line, as gtest parameters),
// and a caller's keys as a script.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "qova/door.h"
#include "qova/test.h"

namespace caller_lines {

struct Line {
  const char* name;
  qova::Emulation emulation;
  bool utf8;
};

inline auto DrawableLines() {
  return testing::Values(Line{"Ansi", qova::Emulation::Ansi, false}, Line{"AnsiUtf8", qova::Emulation::Ansi, true},
                         Line{"Avatar", qova::Emulation::Avatar, false},
                         Line{"AvatarUtf8", qova::Emulation::Avatar, true});
}

inline std::string LineName(const testing::TestParamInfo<Line>& info) { return info.param.name; }

// One key of a script: text as typed, or an extended key of the caller's.
struct Press {
  std::string text;
  std::optional<qova::ExtendedKey> key;
  Press(const char* typed) : text(typed) {}  // NOLINT: a script reads as text
  Press(qova::ExtendedKey k) : key(k) {}     // NOLINT
};

// The caller presses keys 300 ms apart from 1000 ms on.
inline void Play(qova::test::TestBbs& bbs, const std::vector<Press>& keys) {
  std::uint64_t at = 1000;
  for (const Press& p : keys) {
    if (p.key) {
      bbs.CallerPressesAt(at, *p.key);
    } else {
      bbs.CallerTypesAt(at, p.text);
    }
    at += 300;
  }
}

}  // namespace caller_lines
