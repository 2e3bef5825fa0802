// A fake host on a fresh directory and the door reset, for the tests of the
// sysop's console: the status line, the watchdogs and the hot keys.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "door/door_state.h"
#include "platform/fake/fake_host.h"

namespace sysoptest {

inline std::filesystem::path FreshDir(const std::string& tag) {
  std::random_device rd;
  auto p = std::filesystem::temp_directory_path() /
           ("sysop-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::remove_all(p);
  std::filesystem::create_directories(p);
  return p;
}

// The status colours as start-up leaves them without CONFIG.RA: black on
// light grey, the chat marker blinking light grey on black.
inline constexpr uint8_t kStatusAttr = 0x70;
inline constexpr uint8_t kChatAttr = 0x87;

class SysopTest : public ::testing::Test {
 protected:
  SysopTest() : root_(FreshDir("t")), host_(root_.string()) {
    platform::InstallHost(&host_);
    door = DoorState{};
    door.config.Set(config::statusBackground, 7);
    door.config.Set(config::chatForeground, 7);
  }
  ~SysopTest() override {
    platform::InstallHost(nullptr);
    std::filesystem::remove_all(root_);
  }

  std::string Row(int row) const { return host_.RowText(row); }
  // Columns from..to (1-based, inclusive) of a row.
  std::string Cols(int row, int from, int to) const { return Row(row).substr(from - 1, to - from + 1); }
  uint8_t AttrAt(int col, int row) { return host_.Screen().At(col, row).attr; }

  std::filesystem::path root_;
  platform::FakeHost host_;
};

}  // namespace sysoptest
