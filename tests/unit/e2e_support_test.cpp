// The helpers the end-to-end tests judge with: a wrong one would pass or
// fail every call it looks at.
#include <gtest/gtest.h>

#include <string_view>

#include "support/e2e_door.h"

namespace {

TEST(E2eSupport, IsClockTimeTakesOnlyHoursAndMinutes) {
  struct Case {
    std::string_view text;
    bool clock;
  } cases[] = {
      {"00:00", true},  {"21:15", true},  {"29:59", true},     // the pattern's range
      {"30:00", false}, {"21:60", false}, {"2a:15", false},    // a digit out of place
      {"21.15", false}, {"21:1", false},  {"21:15:00", false},  // separator, length
      {"", false},      {"     ", false},                       // nothing written back
  };
  for (const Case& c : cases) EXPECT_EQ(e2e::IsClockTime(c.text), c.clock) << '"' << c.text << '"';
}

}  // namespace
