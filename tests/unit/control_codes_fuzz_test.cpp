// Random bytes through the control-code filter and through the whole
// console (AVATAR filter, control codes, the caller's port, the local
// renderer): nothing may crash, no collector may grow past its limit, and
// every call must come back. Seeds are fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <random>
#include <string>

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "support/door_screen_fixture.h"
#include "sysop/control_codes.h"
#include "sysop/control_code_state.h"
#include "services/display_file.h"

using namespace qova::rt;

namespace {

// Pieces that make codes more likely than plain random bytes would.
const std::array<std::string, 26> kDictionary = {
    "`", "``", "`F", "`g", "`D", "`X", "`A", "`C:", "14", "-3", "+2", ",", ":", "\x0b", "\x06",
    "\x0b[", "\x0b]", "\x0b!", "|", "\x18", "\x01", "\x17", "\x16\x19", "\x16\x08", "\x19", "\x1b[",
};

class ControlCodesFuzz : public screentest::DoorScreenTest, public ::testing::WithParamInterface<uint32_t> {
 protected:
  ControlCodesFuzz() : rng_(GetParam()) {
    StartCaller(Emulation::kAnsi);
    door.localOnly = true;  // ^K X must not end the run by hanging up
    door.exitInfo.Set(exitinfo::timeLimit, 60000);
    host_.SetTimeLimitMs(48ull * 3600 * 1000);
    // Commands run a fake child: the caller's record goes out and comes back.
    door.startDir = PString(root_.string());
    door.exitInfoPath = PString((root_ / "EXITINFO.BBS").string());
    door.exitInfoLoaded = true;
    std::ofstream(root_ / "EXITINFO.BBS", std::ios::binary)
        .write(reinterpret_cast<const char*>(door.exitInfo.data()), exitinfo::kSize);
    door.config.Set(config::commandCodesAllowed, GetParam() % 2 == 0);
    host_.onChild = [](const platform::ChildCommand&) { return true; };
  }

  std::string Chunk(std::size_t n) {
    std::string s;
    while (s.size() < n) {
      if (rng_() % 3 == 0) {
        s += kDictionary[rng_() % kDictionary.size()];
      } else {
        s += static_cast<char>(rng_() % 256);
      }
    }
    return s;
  }
  // ^A waits for Enter: one is waiting for each ^A about to be written.
  void EnterFor(const std::string& s) {
    for (char c : s)
      if (c == 1) host_.TypeLocal("\r");
  }
  void CheckLimits() {
    const auto& s = sysop::ControlCodeStateForTest();
    ASSERT_LE(s.codeBuffer.size(), sysop::kCodeBufferLimit);
    ASSERT_LE(s.fileNameCollector.text.size(), sysop::kTextCollectorLimit);
    ASSERT_LE(s.commandCollector.text.size(), sysop::kTextCollectorLimit);
    ASSERT_LT(s.colourCollector.text.size(), s.colourCollector.armed ? 2u : 3u);
    ASSERT_LT(s.promptCollector.text.size(), s.promptCollector.armed ? 3u : 4u);
    ASSERT_LE(DisplayDepth(), kMaxDisplayDepth);
  }

  void WholeConsole(bool noRepeatPattern);

  std::mt19937 rng_;
};

TEST_P(ControlCodesFuzz, FilterAlone) {
  for (int i = 0; i < 300; ++i) {
    std::string s = Chunk(200);
    EnterFor(s);
    for (char c : s) {
      ASSERT_NO_THROW(ControlCodeFilter(static_cast<uint8_t>(c)));
      CheckLimits();
    }
  }
}

// Random writes through the console; with noRepeatPattern, ^Y bytes are left
// out, so no AVATAR repeat-pattern command (^V ^Y) can form.
void ControlCodesFuzz::WholeConsole(bool noRepeatPattern) {
  for (int i = 0; i < 300; ++i) {
    std::string s = Chunk(1 + rng_() % 300);
    if (noRepeatPattern) std::erase(s, '\x19');
    // A repeated pattern repeats its ^A waits too, more than the Enters typed
    // for them: with patterns the waits are left to the runs without them.
    if (!noRepeatPattern) std::erase(s, '\x01');
    EnterFor(s);
    ASSERT_NO_THROW(Write(std::string_view(s)));
    CheckLimits();
    ASSERT_GE(Scr().CursorCol(), 1);
    ASSERT_LE(Scr().CursorCol(), 80);
    ASSERT_GE(Scr().CursorRow(), 1);
    ASSERT_LE(Scr().CursorRow(), 25);
  }
}

TEST_P(ControlCodesFuzz, WholeConsoleWithoutRepeatPatterns) { WholeConsole(true); }

TEST_P(ControlCodesFuzz, WholeConsole) {
  WholeConsole(false);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ControlCodesFuzz, ::testing::Values(1u, 2u, 7u, 12345u));

}  // namespace
