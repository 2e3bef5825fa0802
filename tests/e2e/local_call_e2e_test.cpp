// The sysop's own call: the door in a pseudo-terminal as the sysop's
// terminal, a local call (speed 0), the rumour typed at the keyboard. What
// the terminal shows is judged by libvterm; RUMOUR.DAT by its bytes.
#include <gtest/gtest.h>

#include <filesystem>

#include "ra-files/bbstree.h"
#include "support/e2e_door.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

struct LocalCall {
  std::string root = e2e::FreshDir("local");
  bbstree::Tree tree;
  std::string doorDir = root + "/doors/rumour/";

  LocalCall() {
    bbstree::TreeOptions o;
    o.baud = 0;
    o.name = "Sysop";
    tree = bbstree::MakeTree(root + "/bbs", o);
    fs::create_directories(doorDir);
    // The door is one self-contained program: a copy in its own directory runs there.
    fs::copy_file(e2e::BinDir() + "/rumour", doorDir + "rumour");
  }
  ~LocalCall() { fs::remove_all(root); }

  e2e::DoorOptions Options() const {
    e2e::DoorOptions d;
    d.program = doorDir + "rumour";
    d.cwd = tree.nodeDirs[0];
    d.env = {{"RA", tree.raDir}};
    d.sysopTerminal = true;
    return d;
  }
};

TEST(LocalCallE2E, SysopTypesARumourAndSavesIt) {
  LocalCall call;
  e2e::DoorProcess door(call.Options());
  ASSERT_TRUE(door.WaitSysopRow(1, "Qel!Rumour v0.4")) << door.SysopRow(1);
  ASSERT_TRUE(door.WaitSysopRow(18, "Enter Rumour"));
  door.SysopQuiet();
  // The banner and the pattern are on the screen under the title.
  EXPECT_NE(door.SysopRow(4).find('$'), std::string::npos) << door.SysopRow(4);
  EXPECT_EQ(door.SysopRow(23).substr(0, 3), "lQe") << door.SysopRow(23);  // 1760 cells of "Qel" before it
  EXPECT_EQ(door.SysopScreen().Char(80, 23), 'Q');                         // the last cell, no scroll
  // The status line of the caller's page is on the sysop's rows 24 and 25.
  EXPECT_NE(door.SysopRow(24).find("Sysop"), std::string::npos) << door.SysopRow(24);

  door.SysopTypes("abc\r");
  ASSERT_TRUE(door.WaitSysopRow(18, "Save Rumour"));
  ASSERT_TRUE(door.WaitSysopRow(19, "SAVE"));
  door.SysopTypes("\r");
  ASSERT_TRUE(door.WaitSysopText("Another Qel Production", 20000));
  EXPECT_EQ(door.Wait(20000), 0);
  EXPECT_EQ(e2e::ReadFile(call.doorDir + "RUMOUR.DAT"), std::string(28, ' ') + "abc\r\n");
}

}  // namespace
