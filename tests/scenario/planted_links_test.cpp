// Symbolic links planted where the door creates or rewrites a file: the
// whole door runs on the fake host (real files below the test's root), and
// the file a link points at is never written, truncated or created.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/rumour_door.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;
using namespace rumour;

namespace {

namespace fs = std::filesystem;

constexpr char kVictimText[] = "the sysop's own file: nobody else writes here\r\n";
const std::string kAltO = std::string("\0\x18", 2);

class PlantedLinks : public bbstest::BbsTest {
 protected:
  void SetUp() override {
    bbstree::TreeOptions o;
    o.statusPage = 10;
    o.multiNode = true;  // USERDOES.1 is written
    MakeTree(o);
  }
  std::string DoorDir() const { return (root_ / "doors" / "rumour").string() + "/"; }
  std::string Victim() const { return (root_ / "victim.txt").string(); }

  // Keys typed one after another, a second apart, from two seconds on.
  void Type(const std::vector<std::string>& keys) {
    uint64_t at = host_.ElapsedMs() + 2000;
    for (const std::string& k : keys) {
      host_.LocalKeysAt(at, std::vector<uint8_t>(k.begin(), k.end()));
      at += 1000;
    }
  }
};

TEST_F(PlantedLinks, TheFileALinkPointsAtIsNeverWritten) {
  const struct {
    const char* name;
    std::string link;                 // where the link is planted
    bool victimExists;                // false: a dangling link, the victim must not appear
    std::vector<std::string> keys;    // what the sysop types on the local call
  } cases[] = {
      {"RUMOUR.TMP, on a save", DoorDir() + "RUMOUR.TMP", true, {"a rumour\r", "\r"}},
      {"a missing RUMOUR.DAT being created", DoorDir() + "RUMOUR.DAT", false, {"\r", "q"}},
      {"USERDOES.1 at start-up", tree_.raDir + "UserDoes.1", true, {"\r", "q"}},
      {"PAGESTAT.RA by the sysop's paging key", tree_.pageStatFile, true, {kAltO, "N", "\r", "q"}},
      {"EXITINFO.BBS written back", tree_.exitInfoFile, true, {"\r", "q"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(Victim());
    if (c.victimExists) bbstest::WriteFile(Victim(), kVictimText);
    fs::remove(c.link);
    fs::create_symlink(Victim(), c.link);
    ResetDoor();
    host_.SetTimeLimitMs(host_.ElapsedMs() + 60000);
    Type(c.keys);
    RunDoorProgram(RunRumourDoor);
    if (c.victimExists) {
      const std::string now = bbstest::ReadFile(Victim());
      EXPECT_TRUE(now == kVictimText) << "the victim now holds " << now.size() << " bytes: "
                                      << now.substr(0, 40);
    } else {
      EXPECT_FALSE(fs::exists(Victim())) << "the door created the file the link points at";
    }
    fs::remove(c.link);
  }
}

}  // namespace
