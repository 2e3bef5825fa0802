// A fake host on a fresh directory with the door reset, for the tests of the
// console path: the text API, key input and the local renderers. Helpers put
// the door in the state start-up leaves it in (console installed, a caller
// on COM1 or a local call).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"
#include "support/sysop_fixture.h"  // FreshDir

using namespace qova::rt;

namespace consoletest {

inline std::string ReadText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ConsoleTest : public ::testing::Test {
 protected:
  ConsoleTest() : root_(sysoptest::FreshDir("console")), host_(root_.string()) {
    platform::InstallHost(&host_);
    ResetDoor();
    // No status line: the door's window is the whole screen.
    door.exitInfo.Set(exitinfo::statusLine, 10);
    comm::SetHotKeysEnabled(true);
    host_.SetTimeLimitMs(10 * 60 * 1000);
  }
  ~ConsoleTest() override {
    platform::InstallHost(nullptr);
    std::filesystem::remove_all(root_);
  }

  // The door started for a caller on COM1 (ANSI unless told otherwise),
  // console installed.
  void StartCaller(bool ansi = true, bool avatar = false) {
    door.doorStarted = true;
    door.localOnly = false;
    SetPort(0);
    door.ansi = ansi;
    door.avatar = avatar;
    host_.ConnectCaller(0);
    InstallDoorConsole();
  }
  // The door started for a local call (no port), console installed.
  void StartLocal() {
    door.doorStarted = true;
    door.localOnly = true;
    InstallDoorConsole();
  }

  platform::LocalScreen& Scr() { return host_.Console().Screen(); }
  std::string Row(int row) { return host_.RowText(row); }
  // Row text without its trailing spaces.
  std::string RowTrimmed(int row) {
    std::string s = host_.RowText(row);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }

  std::filesystem::path root_;
  platform::FakeHost host_;
};

}  // namespace consoletest
