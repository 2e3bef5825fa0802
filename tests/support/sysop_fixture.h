// A fake host on a fresh directory and the door reset, for the tests of the
// sysop's console: the status line, the watchdogs and the hot keys.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"
#include "sysop/hot_keys.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"

using namespace qova::rt;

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
    ResetDoor();
    door.config.Set(config::statusBackground, 7);
    door.config.Set(config::chatForeground, 7);
  }
  ~SysopTest() override {
    platform::InstallHost(nullptr);
    std::filesystem::remove_all(root_);
  }

  // The door as start-up leaves it for a call: console installed, the
  // default hooks and the sysop's keys in place, the count of minutes
  // started, page 1 of the status line shown. A remote caller is on COM1.
  void StartCall(bool local, uint16_t minutes = 60) {
    door.config.Set(config::logFileName, PString("DOOR.LOG"));
    door.exitInfo.Set(exitinfo::timeLimit, minutes);
    door.exitInfo.Set(exitinfo::baud, local ? 0 : 14400);
    door.doorStarted = true;
    door.localOnly = local;
    if (!local) {
      host_.ConnectCaller(0);
      SetPort(0);
      OpenPort();
    }
    InstallDoorConsole();
    SetInactivityCounting(true);
    SetTimeLeftWarning(WarnTimeLeft);
    SetInactivityWarning(WarnInactivity);
    InstallSysopHotKeys();
    comm::SetHotKeysEnabled(true);
    RunWatchdogs();
    ShowStatusPage(11);
  }

  // Runs part of the door; the exit code when it ended the door, -1 when not.
  template <class F>
  static int ExitCodeOf(F&& run) {
    try {
      run();
    } catch (const DoorExit& e) {
      return e.code;
    }
    return -1;
  }

  std::string Log() const {
    std::ifstream in(root_ / "DOOR.LOG", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The local screen as text, rows joined by newlines.
  std::string ScreenText() const {
    std::string all;
    for (int row = 1; row <= 25; ++row) all += Row(row) + "\n";
    return all;
  }
  // The door's text rows, without the status line.
  std::string DoorRows() const {
    std::string all;
    for (int row = 1; row <= 23; ++row) all += Row(row) + "\n";
    return all;
  }
  static int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  std::string Row(int row) const { return host_.RowText(row); }
  // Columns from..to (1-based, inclusive) of a row.
  std::string Cols(int row, int from, int to) const { return Row(row).substr(from - 1, to - from + 1); }
  uint8_t AttrAt(int col, int row) { return host_.Console().Screen().At(col, row).attr; }

  std::filesystem::path root_;
  platform::FakeHost host_;
};

}  // namespace sysoptest
