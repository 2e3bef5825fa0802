// An independent judge of what a caller's terminal shows: the test host's
// libvterm screen (kit-test/judge/terminal_screen.h), under the name the
// tests know it by.
#pragma once

#include "kit-test/judge/terminal_screen.h"

namespace vtjudge {
using qova::test::judge::TerminalScreen;
}  // namespace vtjudge
