// The kinds of caller a widget is judged for: the emulations that can be
// drawn on by position, on a CP437 and a UTF-8 line, as gtest parameters.
#pragma once

#include <gtest/gtest.h>

#include "qova/door.h"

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

}  // namespace caller_lines
