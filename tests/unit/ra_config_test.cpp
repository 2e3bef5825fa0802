// CONFIG.RA and MODEM.RA at start-up, LIMITS.RA for a security level.
#include "door/door_hooks.h"
#include "door/ra_config.h"

#include <gtest/gtest.h>

#include <random>

#include "core/door_exit.h"
#include "services/security_limits.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

using bbstest::BbsTest;

// Each test starts with a BBS tree on disk and the BBS kind already set to RemoteAccess, so a test
// can tell whether ReadRaConfig kept that kind or dropped it to none.
class RaConfigTest : public BbsTest {
 protected:
  void SetUp() override {
    MakeTree();
    SetDoorPaths();
    door.bbsKind = kBbsRemoteAccess;
  }
  void WriteConfig(const ConfigImage& c) { bbstree::WriteImage(tree_.configFile, c); }
  ConfigImage Config() const {
    return bbstree::MakeConfig({}, tree_.raDir, tree_.raDir + "RA.LOG");
  }
};

TEST_F(RaConfigTest, FoundOnlyInTheRaDirectoryThroughTheRaVariable) {
  door.raPath = PString(tree_.raDir);  // as DetectBbs sets it from RA
  ReadRaConfig();
  EXPECT_TRUE(door.configLoaded);
  EXPECT_TRUE(door.modemLoaded);
  EXPECT_EQ(door.bbsKind, kBbsRemoteAccess);
  EXPECT_EQ(door.raPath, PString(tree_.raDir));
  EXPECT_EQ(door.modem.Get(modem::errorFreeSuffix), PString("ARQ"));
}

TEST_F(RaConfigTest, TheStartDirectoryCopyWinsOverTheRaDirectory) {
  // The value 12 marks the start directory's copy. Its name is written in lower case, so the test
  // also needs a search that ignores case.
  ConfigImage local = Config();
  local.Set(config::statusForeground, 12);
  bbstree::WriteImage(NodeDir(1) + "config.ra", local);
  door.raPath = PString(tree_.raDir);
  ReadRaConfig();
  EXPECT_EQ(door.config.Get(config::statusForeground), 12);
}

TEST_F(RaConfigTest, MissingConfigLeavesTheDefaultsAndAnEmptyRaPath) {
  std::filesystem::remove(tree_.configFile);
  door.raPath = PString(tree_.raDir);
  // Set in memory beforehand: the 7 still there at the end shows that a failed open leaves the
  // config image alone, although the BBS kind and path are cleared.
  door.config.Set(config::statusBackground, 7);
  ReadRaConfig();
  EXPECT_FALSE(door.configLoaded);
  EXPECT_FALSE(door.modemLoaded);
  EXPECT_EQ(door.bbsKind, kBbsNone);
  EXPECT_TRUE(door.raPath.empty());
  EXPECT_EQ(door.config.Get(config::statusBackground), 7);
  EXPECT_NE(host_.Echoed().find("\xFE Error opening CONFIG.RA!"), std::string::npos);
}

// A version of 511 is refused and 512 (0x0200) is the lowest accepted. Refusal still leaves
// configLoaded true, since the file was read; the BBS kind drops to none and MODEM.RA is skipped.
TEST_F(RaConfigTest, VersionBelow512IsRefusedAndModemIsNotRead) {
  struct Case { uint16_t version; uint8_t kind; bool modem; };
  for (Case c : {Case{511, kBbsNone, false}, Case{512, kBbsRemoteAccess, true}, Case{0x0300, kBbsRemoteAccess, true}}) {
    // Keeps modemLoaded and the BBS kind of one case from reaching the next; the paths and the
    // kind have to be set after it.
    ResetDoor();
    SetDoorPaths();
    door.bbsKind = kBbsRemoteAccess;
    ConfigImage cfg = Config();
    cfg.Set(config::versionId, c.version);
    WriteConfig(cfg);
    ReadRaConfig();
    EXPECT_TRUE(door.configLoaded) << c.version;
    EXPECT_EQ(door.bbsKind, c.kind) << c.version;
    EXPECT_EQ(door.modemLoaded, c.modem) << c.version;
  }
}

// The system path gains a closing separator unless it has one, a slash after a path written with
// slashes and a backslash otherwise: /srv/bbs/ra becomes /srv/bbs/ra/ and RA becomes RA\. A
// relative path stays relative in raPath, while exitInfoPath gets the full directory in front.
TEST_F(RaConfigTest, SystemPathBecomesRaPathAndPlacesExitInfo) {
  struct Case { const char* systemPath; bool multiNode; const char* raPath; std::string exitInfo; };
  const std::string node = NodeDir(1);
  const Case cases[] = {
      {"C:\\RA", false, "C:\\RA\\", "C:\\RA\\EXITINFO.BBS"},
      {"C:\\RA\\", false, "C:\\RA\\", "C:\\RA\\EXITINFO.BBS"},
      {"/srv/bbs/ra", false, "/srv/bbs/ra/", "/srv/bbs/ra/EXITINFO.BBS"},
      // A relative system path is made full from the current directory.
      {"RA", false, "RA\\", node + "RA\\EXITINFO.BBS"},
      // Multi-node: EXITINFO.BBS stays where StartDoor put it.
      {"C:\\RA", true, "C:\\RA\\", node + "EXITINFO.BBS"},
  };
  for (const Case& c : cases) {
    ConfigImage cfg = Config();
    cfg.Set(config::systemPath, PString(c.systemPath));
    cfg.Set(config::multiNode, c.multiNode);
    WriteConfig(cfg);
    // ReadRaConfig overwrites both paths, so each case sets them again. raPath must point back at
    // the tree for CONFIG.RA to be found there, and the multi-node case expects exactly the
    // exitInfoPath put here.
    door.exitInfoPath = PString(node + "EXITINFO.BBS");
    door.raPath = PString(tree_.raDir);
    ReadRaConfig();
    EXPECT_EQ(door.raPath, PString(c.raPath)) << c.systemPath;
    EXPECT_EQ(door.exitInfoPath, PString(c.exitInfo)) << c.systemPath;
  }
}

TEST_F(RaConfigTest, ShortConfigKeepsTheDefaultsPastItsEnd) {
  ConfigImage cfg = Config();
  // The system path at offset 1056 lies inside the 1400 bytes kept and comes from the file. The
  // log name and the status background lie past the cut, so the values set in memory below have to
  // survive.
  std::string bytes = bbstest::Bytes(cfg).substr(0, 1400);  // ends before logFileName
  bbstest::WriteFile(tree_.configFile, bytes);
  door.config.Set(config::logFileName, PString("/doors/QOVA.LOG"));
  door.config.Set(config::statusBackground, 7);
  ReadRaConfig();
  EXPECT_TRUE(door.configLoaded);
  EXPECT_EQ(door.config.Get(config::logFileName), PString("/doors/QOVA.LOG"));
  EXPECT_EQ(door.config.Get(config::statusBackground), 7);
  EXPECT_EQ(door.config.Get(config::systemPath), cfg.Get(config::systemPath));
}

TEST_F(RaConfigTest, MissingModemIsReportedAndTheDoorGoesOn) {
  std::filesystem::remove(tree_.modemFile);
  door.raPath = PString(tree_.raDir);
  ReadRaConfig();
  EXPECT_EQ(door.bbsKind, kBbsRemoteAccess);
  EXPECT_FALSE(door.modemLoaded);
  EXPECT_NE(host_.Echoed().find("\xFE Error opening MODEM.RA"), std::string::npos);
}

// Bad files: whatever CONFIG.RA holds, the door reads it without reading
// past the image, and every path it takes from it fits a text.
TEST_F(RaConfigTest, GarbageAndTruncatedConfigImages) {
  std::mt19937 rng(7);
  for (std::size_t len : {0u, 1u, 2u, 1057u, 1300u, 3100u, 6331u, 7000u}) {
    std::string bytes(len, '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    // The version is stored low byte first, so a 2 here makes it 0x0200 to 0x02FF, at least 512.
    if (len >= 2) bytes[1] = 0x02;  // a usable version, so MODEM.RA is read as well
    bbstest::WriteFile(tree_.configFile, bytes);
    bbstest::WriteFile(tree_.modemFile, bytes);
    ResetDoor();
    SetDoorPaths();
    door.bbsKind = kBbsRemoteAccess;
    ReadRaConfig();
    EXPECT_TRUE(door.configLoaded) << len;
    // Bytes of a file beyond the record's size are ignored, hence the smaller length, which also
    // keeps the subtraction below from wrapping. ResetDoor left the image zero, so whatever the
    // file did not reach must still be zero.
    std::size_t covered = std::min<std::size_t>(len, config::kSize);
    EXPECT_EQ(bbstest::Bytes(door.config).substr(0, covered), bytes.substr(0, covered)) << len;
    EXPECT_EQ(bbstest::Bytes(door.config).substr(covered), std::string(config::kSize - covered, '\0')) << len;
  }
}

// ---- LIMITS.RA ---------------------------------------------------------------

class LimitsTest : public RaConfigTest {
 protected:
  void WriteLimits(const std::vector<LimitsImage>& recs) {
    std::string bytes;
    for (const LimitsImage& r : recs) bytes += bbstest::Bytes(r);
    bbstest::WriteFile(tree_.limitsFile, bytes);
  }
  // The base set-up runs first because it makes the tree that raDir names. The 33 and 44 are
  // markers that show whether the limits were touched.
  void SetUp() override {
    RaConfigTest::SetUp();
    door.raPath = PString(tree_.raDir);
    door.exitInfo.Set(exitinfo::timeLimit, 33);
    door.exitInfo.Set(exitinfo::downloadLimit, 44);
    door.exitInfo.Set(exitinfo::security, 20);
  }
};

// The record with the highest level not above the caller's applies, wherever it stands in the
// file. Its minutes less the elapsed time give the time limit, at least 1: level 75 takes the
// level 50 record, where 60 - 45 leaves 15 and 60 - 70 is raised to 1.
TEST_F(LimitsTest, BestRecordTimeRuleAndSpeed) {
  LimitsImage l10 = bbstree::MakeLimits(10, 30, 1, 2);
  LimitsImage l50 = bbstree::MakeLimits(50, 60, 500, 200);
  l50.Set(limits::limit2400, 240);
  LimitsImage l100 = bbstree::MakeLimits(100, 120, 5000, 1000);
  WriteLimits({l100, l10, l50});  // in any order
  struct Case { uint16_t level; int16_t elapsed; uint16_t baud; uint16_t time; uint16_t download; };
  const Case cases[] = {
      {75, 45, 0, 15, 500},       // level 50 applies; local limit
      {75, 60, 38400, 1, 200},    // used up: 1 minute; another speed
      {75, 70, 2400, 1, 240},     // over: 1 minute; that exact speed
      {75, -5, 0, 65, 500},       // negative elapsed counts up
      {5, 0, 0, 1, 0},            // no record applies: zeros, 1 minute
      {100, 0, 19200, 120, 1000}, // exactly a level
      {65535, 100, 300, 20, 1000},
  };
  for (const Case& c : cases) {
    // Elapsed time and speed are read from the exit info, so they have to be in place before the
    // call.
    door.exitInfo.Set(exitinfo::elapsed, c.elapsed);
    door.exitInfo.Set(exitinfo::baud, c.baud);
    ApplySecurityLimits(c.level);
    EXPECT_EQ(door.exitInfo.Get(exitinfo::security), c.level);
    EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), c.time) << c.level << " " << c.elapsed;
    EXPECT_EQ(door.exitInfo.Get(exitinfo::downloadLimit), c.download) << c.level << " " << c.baud;
  }
}

TEST_F(LimitsTest, FirstOfTwoForOneLevelWinsAndLevelZeroIsNeverChosen) {
  // At level 50 two records offer 60 and 90 minutes, and the first is taken. At level 10 just the
  // level 0 record is low enough, yet its 999 minutes are not given: the result is 1 minute and 0
  // download, as with no record.
  WriteLimits({bbstree::MakeLimits(0, 999, 9, 9), bbstree::MakeLimits(50, 60, 1, 1),
               bbstree::MakeLimits(50, 90, 2, 2)});
  ApplySecurityLimits(50);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 60);
  ApplySecurityLimits(10);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 1);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::downloadLimit), 0);
}

TEST_F(LimitsTest, StartDirectoryCopyIsUsedFirst) {
  WriteLimits({bbstree::MakeLimits(50, 60, 1, 1)});
  std::string local = bbstest::Bytes(bbstree::MakeLimits(50, 10, 1, 1));
  bbstest::WriteFile(NodeDir(1) + "LIMITS.RA", local);
  ApplySecurityLimits(50);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 10);
}

// A file without a fitting record would give 1 minute and 0 download; with no file at all, the
// set-up's 33 and 44 stay.
TEST_F(LimitsTest, MissingFileChangesOnlyTheLevel) {
  std::filesystem::remove(tree_.limitsFile);
  ApplySecurityLimits(75);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::security), 75);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), 33);
  EXPECT_EQ(door.exitInfo.Get(exitinfo::downloadLimit), 44);
}

TEST_F(LimitsTest, PartialLastRecordIsAFatalReadError) {
  // One whole 80-byte record and one a byte short. The whole one fits level 75, but the broken
  // tail still raises the error.
  std::string bytes = bbstest::Bytes(bbstree::MakeLimits(50, 60, 1, 1)) + std::string(79, '\x01');
  bbstest::WriteFile(tree_.limitsFile, bytes);
  try {
    ApplySecurityLimits(75);
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, 100);
  }
  // The file was closed on the way out: it can be opened deny-all again.
  int h = -1;
  ASSERT_EQ(host_.Files().OpenFile(tree_.limitsFile, platform::Access::kReadWrite, platform::Share::kDenyAll, &h), 0);
  host_.Files().CloseFile(h);
}

TEST_F(LimitsTest, RandomRecordsFollowTheRule) {
  std::mt19937 rng(3);
  for (int round = 0; round < 20; ++round) {
    std::string bytes(80 * (round % 6), '\0');
    for (char& b : bytes) b = static_cast<char>(rng());
    bbstest::WriteFile(tree_.limitsFile, bytes);
    const uint16_t level = static_cast<uint16_t>(rng());
    // The expected record, found the plain way.
    LimitsImage best;
    for (std::size_t at = 0; at < bytes.size(); at += 80) {
      LimitsImage r;
      std::copy(bytes.begin() + at, bytes.begin() + at + 80, r.Raw().begin());
      // Starting from a zero image, the strict comparison passes over level 0 and keeps the first
      // of equal levels.
      if (r.Get(limits::security) > best.Get(limits::security) && r.Get(limits::security) <= level) best = r;
    }
    door.exitInfo.Set(exitinfo::elapsed, 10);
    door.exitInfo.Set(exitinfo::baud, 0);
    ApplySecurityLimits(level);
    uint16_t daily = best.Get(limits::dailyMinutes);
    // Daily minutes are unsigned, so 65535 has to give 65525 and not count as negative; 10 or
    // fewer give 1.
    EXPECT_EQ(door.exitInfo.Get(exitinfo::timeLimit), daily > 10 ? daily - 10 : 1) << round;
    EXPECT_EQ(door.exitInfo.Get(exitinfo::downloadLimit), best.Get(limits::limitLocal)) << round;
  }
}

}  // namespace
