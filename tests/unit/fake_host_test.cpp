// The test host itself: its clock, its scripted keys and caller, its files.
// Every other test stands on these behaving as a PC and a modem line would.
#include "platform/fake/fake_host.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

using namespace qova::rt;

namespace fs = std::filesystem;
using platform::Access;
using platform::FakeHost;
using platform::Share;
namespace dos_error = platform::dos_error;

namespace {

// The random number in the name keeps test runs side by side out of each other's files. The path
// is only cleared, not created: making the directory is left to FakeHost, which
// FilesLiveBelowTheRootWhateverTheirCase checks.
fs::path FreshDir(const std::string& tag) {
  std::random_device rd;
  fs::path p = fs::temp_directory_path() / ("fakehost-" + tag + "-" + std::to_string(rd()));
  fs::remove_all(p);
  return p;
}

// Each test gets a new root path and loses the whole tree afterwards, so files one test leaves
// cannot satisfy another. Tests build their own FakeHost on dir_, some of them two on the same
// root.
class FakeHostTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = FreshDir("t"); }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

// Reads past the fake straight from the real disk, so a test sees what was truly written. Binary
// mode keeps \r\n pairs as they are on every platform; a file that cannot be opened gives an empty
// string.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// ---- Clock -------------------------------------------------------------------

TEST_F(FakeHostTest, StartsAtNoonOnAWednesdayInMarch1996) {
  FakeHost host(dir_.string());
  platform::DosDate d = host.Clock().Date();
  EXPECT_EQ(d.year, 1996);
  EXPECT_EQ(d.month, 3);
  EXPECT_EQ(d.day, 6);
  // Weekdays count from Sunday as 0, so Wednesday is 3. Later tests lean on this start: noon falls
  // exactly on a tick, which makes their tick sums come out without a remainder.
  EXPECT_EQ(d.weekday, 3);
  platform::DosTime t = host.Clock().Time();
  EXPECT_EQ(t.hour, 12);
  EXPECT_EQ(t.minute, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 0);
}

// The tick count is the share of the day gone by, rounded down. With 1573040 ticks in a day, an
// hour is 65543.3 and gives 65543, and a minute is 1092.4 and gives 1092. Multiplying a rounded 18
// ticks a second would drift: it gives 64800 for the hour.
TEST_F(FakeHostTest, TicksFollowThePcClockFromMidnight) {
  struct Case {
    uint8_t h, m, s, hs;
    uint32_t ticks;
  } cases[] = {
      {0, 0, 0, 0, 0},
      {0, 0, 1, 0, 18},         // 18.2 ticks a second
      {0, 1, 0, 0, 1092},       // a minute
      {1, 0, 0, 0, 65543},      // an hour
      {12, 0, 0, 0, 786520},    // noon
      {23, 59, 59, 99, 1573039} // the last tick of the day
  };
  FakeHost host(dir_.string());
  for (const Case& c : cases) {
    host.SetClock(c.h, c.m, c.s, c.hs);
    EXPECT_EQ(host.Clock().Ticks(), c.ticks) << int(c.h) << ":" << int(c.m) << ":" << int(c.s) << "." << int(c.hs);
    // Ticks restart at midnight, so a count equal to kTicksPerDay must not appear; code that
    // measures across midnight adds kTicksPerDay and relies on this.
    EXPECT_LT(host.Clock().Ticks(), platform::kTicksPerDay);
  }
}

TEST_F(FakeHostTest, DelayMovesTimeWithHundredths) {
  FakeHost host(dir_.string());
  uint32_t before = host.Clock().Ticks();
  host.Clock().Delay(1234);
  EXPECT_EQ(host.ElapsedMs(), 1234u);
  platform::DosTime t = host.Clock().Time();
  EXPECT_EQ(t.second, 1);
  // 1234 ms is 1 s and 23.4 hundredths, and the fraction is cut off, not rounded up. The ticks are
  // cut the same way: 1.234 x 18.2 is 22.5, which counts as 22.
  EXPECT_EQ(t.hundredths, 23);
  EXPECT_EQ(host.Clock().Ticks() - before, 22u);  // 1.234 s of 18.2 ticks
  host.Clock().Delay(60000);
  // The delays add up: 1.234 s and 60 s make 12:01:01.23, so the minute carries over.
  EXPECT_EQ(host.Clock().Time().minute, 1);
}

TEST_F(FakeHostTest, MidnightWrapsToTheNextDay) {
  struct Case {
    uint16_t y;
    uint8_t m, d, wd;
    uint16_t ny;
    uint8_t nm, nd, nwd;
  } cases[] = {
      {1996, 3, 6, 3, 1996, 3, 7, 4},
      {1996, 2, 28, 3, 1996, 2, 29, 4},  // leap year
      {1997, 2, 28, 5, 1997, 3, 1, 6},
      {2100, 2, 28, 0, 2100, 3, 1, 1},   // century, not a leap year
      {2000, 2, 28, 1, 2000, 2, 29, 2},  // four hundred, leap
      {1996, 12, 31, 2, 1997, 1, 1, 3},
      {1996, 4, 30, 6, 1996, 5, 1, 0},   // Saturday to Sunday
  };
  // The weekday is stepped on from the one SetDate was given, not worked out from the date. The 30
  // April row depends on that: it sets 6 whatever the calendar says, and expects the wrap from 6
  // to 0.
  for (const Case& c : cases) {
    FakeHost host(dir_.string());
    host.SetDate(c.y, c.m, c.d, c.wd);
    host.SetClock(23, 59, 59, 90);
    // 150 ms from 23:59:59.90 ends at 00:00:00.05. That is 0.9 of a tick, so the count is still 0
    // while the hundredths already read 5.
    host.Clock().Delay(150);
    platform::DosDate d = host.Clock().Date();
    EXPECT_EQ(d.year, c.ny) << c.y << "-" << int(c.m) << "-" << int(c.d);
    EXPECT_EQ(d.month, c.nm) << c.y << "-" << int(c.m) << "-" << int(c.d);
    EXPECT_EQ(d.day, c.nd) << c.y << "-" << int(c.m) << "-" << int(c.d);
    EXPECT_EQ(d.weekday, c.nwd) << c.y << "-" << int(c.m) << "-" << int(c.d);
    EXPECT_EQ(host.Clock().Ticks(), 0u);  // 0.05 s after midnight
    EXPECT_EQ(host.Clock().Time().hundredths, 5);
  }
}

// Scripted times are milliseconds on the ElapsedMs scale, not counted from the call that sets
// them. Each event here is placed before the next tick would end the wait, so the exact time
// reached shows which of the two woke the host. After the first tick at 55 ms the next is due near
// 110, and the key at 75 comes first.
TEST_F(FakeHostTest, TimeSliceSleepsATickOrUntilTheNextScriptedEvent) {
  FakeHost host(dir_.string());
  host.Clock().ReleaseTimeSlice();
  EXPECT_EQ(host.ElapsedMs(), 55u);  // nothing scripted: one tick
  host.LocalKeysAt(75, {'x'});
  host.Clock().ReleaseTimeSlice();
  EXPECT_EQ(host.ElapsedMs(), 75u);  // woken by the key
  EXPECT_TRUE(host.Console().LocalKeyPressed());
  host.ConnectCaller(0);
  host.CallerBytesAt(100, "y");
  host.Clock().ReleaseTimeSlice();
  EXPECT_EQ(host.ElapsedMs(), 100u);  // woken by the caller
  host.DropCarrierAt(110);
  host.Clock().ReleaseTimeSlice();
  EXPECT_EQ(host.ElapsedMs(), 110u);  // woken by the carrier going
  host.RequestStopAt(130);
  EXPECT_FALSE(host.Clock().StopRequested());
  host.Clock().ReleaseTimeSlice();
  EXPECT_EQ(host.ElapsedMs(), 130u);
  EXPECT_TRUE(host.Clock().StopRequested());
}

// A wait of several ticks ends where a door waiting one tick at a time
// would have woken: after the same steps of the clock, or at a key.
TEST_F(FakeHostTest, ALongerTimeSliceEndsWhereOneTickWaitsWouldWake) {
  struct Case {
    uint32_t ticks;
    uint64_t keyAtMs;  // 0: no key
    uint8_t hour, minute, second, hundredths;
  };
  // The rows cover waits that begin on a tick (noon) and between ticks (09:30:15.37), a key at 500
  // ms that cuts short a wait of about 1100 ms, and 7 ticks, some 384 ms, begun 200 ms before
  // midnight so that the count wraps on the way.
  const Case cases[] = {
      {2, 0, 12, 0, 0, 0},     {20, 0, 12, 0, 0, 0},   {1092, 0, 12, 0, 0, 0},
      {20, 500, 12, 0, 0, 0},  {7, 0, 23, 59, 59, 80}, {1092, 0, 9, 30, 15, 37},
  };
  for (const Case& c : cases) {
    FakeHost longer(dir_.string());
    FakeHost oneTick(dir_.string());
    for (FakeHost* h : {&longer, &oneTick}) {
      h->SetClock(c.hour, c.minute, c.second, c.hundredths);
      if (c.keyAtMs != 0) h->LocalKeysAt(c.keyAtMs, {'k'});
    }
    longer.ReleaseTimeSlice(c.ticks);
    uint32_t passed = 0;
    uint32_t last = oneTick.Ticks();
    // Progress is measured by the change in the tick count, not by the number of waits. The key
    // test ends the loop early, as the single long wait is expected to end.
    while (passed < c.ticks && !oneTick.LocalKeyPressed()) {
      oneTick.ReleaseTimeSlice();
      const uint32_t now = oneTick.Ticks();
      // A count lower than the last one means midnight has passed. From last = 1573038 to now = 1
      // the sum is 1 + (1573040 - 1573038) = 3 ticks.
      passed += now >= last ? now - last : now + (platform::kTicksPerDay - last);
      last = now;
    }
    EXPECT_EQ(longer.ElapsedMs(), oneTick.ElapsedMs()) << c.ticks << " ticks, key at " << c.keyAtMs;
    EXPECT_EQ(longer.Ticks(), oneTick.Ticks()) << c.ticks << " ticks, key at " << c.keyAtMs;
  }
}

// Simulated time makes an endless wait loop spin without end, so the host throws once its clock
// passes the limit. A test whose door waits for something unscripted then fails instead of
// blocking the run.
TEST_F(FakeHostTest, WaitingPastTheLimitThrowsInsteadOfHanging) {
  FakeHost host(dir_.string());
  host.SetTimeLimitMs(1000);
  EXPECT_THROW(
      {
        for (;;) host.Clock().ReleaseTimeSlice();
      },
      platform::FakeHostTimeout);
  EXPECT_GT(host.ElapsedMs(), 1000u);
  // The clock moves a tick at a time, so the overshoot stays under one tick: 18 ticks are about
  // 989 ms, and the 19th reaches about 1044 and throws.
  EXPECT_LT(host.ElapsedMs(), 1100u);

  FakeHost idle(dir_.string());
  idle.SetTimeLimitMs(5000);
  EXPECT_THROW(idle.LocalReadKey(), platform::FakeHostTimeout);  // no key ever comes
  // The first wait has used up the clock to its limit, so the second needs a higher one. The
  // caller must be connected as well: without a carrier FossilReceive returns 0 at once and would
  // never reach the limit.
  idle.SetTimeLimitMs(10000);
  idle.ConnectCaller(0);
  EXPECT_THROW(idle.FossilReceive(0), platform::FakeHostTimeout);  // caller silent, carrier up
}

// ---- Local keys ------------------------------------------------------------------

TEST_F(FakeHostTest, LocalKeysArriveWhenTheClockReachesThem) {
  FakeHost host(dir_.string());
  host.LocalKeysAt(500, {'a', 'b'});
  host.LocalKeysAt(200, {'c'});
  host.LocalKeysAt(500, {'d'});  // same time: after the earlier script
  EXPECT_FALSE(host.Console().LocalKeyPressed());
  host.Clock().Delay(199);
  EXPECT_FALSE(host.Console().LocalKeyPressed());
  host.Clock().Delay(1);
  EXPECT_TRUE(host.Console().LocalKeyPressed());
  EXPECT_EQ(host.Console().LocalReadKey(), 'c');
  EXPECT_FALSE(host.Console().LocalKeyPressed());
  // With no key ready, LocalReadKey moves the clock on to the next scripted one instead of
  // failing. The keys due at the same moment then come without further waiting, so the time stays
  // at 500.
  EXPECT_EQ(host.Console().LocalReadKey(), 'a');  // waits for it
  EXPECT_EQ(host.ElapsedMs(), 500u);
  EXPECT_EQ(host.Console().LocalReadKey(), 'b');
  EXPECT_EQ(host.Console().LocalReadKey(), 'd');
  EXPECT_EQ(host.ElapsedMs(), 500u);

  host.TypeLocal("hi");
  // An extended key arrives as two reads, a 0 and then its code, as DOS programs expect. A reader
  // that stops after the 0 would take the code for an ordinary key.
  host.LocalExtendedKey(72);
  std::vector<uint8_t> got;
  while (host.Console().LocalKeyPressed()) got.push_back(host.Console().LocalReadKey());
  EXPECT_EQ(got, (std::vector<uint8_t>{'h', 'i', 0, 72}));
}

// ---- The caller's line -------------------------------------------------------------

TEST_F(FakeHostTest, DriverInitialisesOnlyOnTheConnectedPort) {
  FakeHost host(dir_.string());
  EXPECT_EQ(host.Line().FossilInit(0), 0);  // nobody connected
  host.ConnectCaller(1);
  EXPECT_EQ(host.Line().FossilInit(0), 0);
  EXPECT_EQ(host.Line().FossilInit(1), platform::kFossilSignature);
  host.Line().FossilDeinit(1);
  // Failed attempts count too: one before the caller connected, one on the wrong port and one that
  // succeeded.
  EXPECT_EQ(host.InitCount(), 3);
  EXPECT_EQ(host.DeinitCount(), 1);
  EXPECT_EQ(host.Line().FossilStatus(0), 0);  // not the caller's port
  // Calls on a port without a caller are included: three inits, one deinit and one status. Tests
  // that demand zero FossilCalls for a local call depend on this.
  EXPECT_EQ(host.FossilCalls(), 5);
}

// The carrier is judged by the host's clock at each call, so nothing has to be run for it to drop;
// the clock only has to reach 300.
TEST_F(FakeHostTest, CarrierDropsAtItsTimeAndSendingStops) {
  FakeHost host(dir_.string());
  host.ConnectCaller(0);
  host.DropCarrierAt(300);
  uint16_t s = host.Line().FossilStatus(0);
  EXPECT_TRUE(s & platform::kStatusCarrier);
  EXPECT_TRUE(s & platform::kStatusTxEmpty);
  EXPECT_FALSE(s & platform::kStatusDataReady);
  host.Line().FossilSend(0, 'A');
  host.Line().FossilSend(1, 'X');  // another port: nobody there
  while (host.Line().FossilStatus(0) & platform::kStatusCarrier) host.Clock().ReleaseTimeSlice();
  // The drop itself ends the last time slice. Whole ticks alone would go from 275 to 330 ms.
  EXPECT_EQ(host.ElapsedMs(), 300u);
  EXPECT_FALSE(host.Carrier());
  host.Line().FossilSend(0, 'B');  // no carrier: dropped
  EXPECT_EQ(host.Sent(), "A");
  EXPECT_EQ(host.Line().FossilReceive(0), 0);  // returns at once without carrier
  EXPECT_EQ(host.ElapsedMs(), 300u);
  host.ClearSent();
  EXPECT_EQ(host.Sent(), "");
}

// A blocking receive moves the clock to the moment the next byte is due. Bytes scripted together
// are ready together, so k is waiting as soon as o has been read.
TEST_F(FakeHostTest, ReceiveWaitsForTheCallersBytes) {
  FakeHost host(dir_.string());
  host.ConnectCaller(0);
  host.CallerBytesAt(250, "ok");
  EXPECT_FALSE(host.Line().FossilStatus(0) & platform::kStatusDataReady);
  EXPECT_EQ(host.Line().FossilReceive(0), 'o');
  EXPECT_EQ(host.ElapsedMs(), 250u);
  EXPECT_TRUE(host.Line().FossilStatus(0) & platform::kStatusDataReady);
  EXPECT_EQ(host.Line().FossilReceive(0), 'k');
  EXPECT_FALSE(host.Line().FossilStatus(0) & platform::kStatusDataReady);
  // Waiting for a byte that never comes ends when the carrier does.
  host.DropCarrierAt(400);
  // A 0 can therefore mean a lost carrier and not a byte received; a caller has to look at the
  // carrier bit to tell them apart.
  EXPECT_EQ(host.Line().FossilReceive(0), 0);
  EXPECT_EQ(host.ElapsedMs(), 400u);
}

// Only the lowering of DTR ends the call, and raising it again does not bring the carrier back.
// The counters follow one direction each: starting a break counts and ending it does not, and DTR
// counts when lowered, not when raised.
TEST_F(FakeHostTest, LoweringDtrHangsUpAndControlsAreCounted) {
  FakeHost host(dir_.string());
  host.ConnectCaller(0);
  host.Line().FossilBreak(0, true);
  host.Line().FossilBreak(0, false);
  host.Line().FossilPurgeOutput(0);
  host.Line().FossilDtr(0, true);
  EXPECT_TRUE(host.Carrier());
  host.Line().FossilDtr(0, false);
  EXPECT_FALSE(host.Carrier());
  EXPECT_FALSE(host.Line().FossilStatus(0) & platform::kStatusCarrier);
  host.Line().FossilDtr(0, true);  // the caller is gone for good
  EXPECT_FALSE(host.Carrier());
  EXPECT_EQ(host.BreaksStarted(), 1);
  EXPECT_EQ(host.Purges(), 1);
  EXPECT_EQ(host.DtrLowered(), 1);
}

TEST_F(FakeHostTest, FullTransmitBufferWaitsTickByTickForRoom) {
  FakeHost host(dir_.string());
  host.ConnectCaller(0);
  // The buffer holds 4 bytes and drains 2 a tick. Sending to a full buffer waits until a tick has
  // made room.
  host.SetTransmitBuffer(4, 2);
  for (char c : std::string("0123")) host.Line().FossilSend(0, c);
  EXPECT_EQ(host.ElapsedMs(), 0u);  // room for all four
  EXPECT_EQ(host.TransmitQueued(), 4u);
  EXPECT_FALSE(host.Line().FossilStatus(0) & platform::kStatusTxEmpty);
  for (char c : std::string("456789")) host.Line().FossilSend(0, c);
  // Sent lists bytes once they are accepted, before they leave the buffer: all ten are here while
  // four are still queued. TransmitQueued is what tells whether the line has finished.
  EXPECT_EQ(host.Sent(), "0123456789");
  // Six more bytes at two a tick: three ticks of waiting (3 x 54.9 ms).
  EXPECT_EQ(host.ElapsedMs(), 165u);
  EXPECT_EQ(host.TransmitQueued(), 4u);
  host.Clock().Delay(110);  // two more ticks drain the rest
  EXPECT_EQ(host.TransmitQueued(), 0u);
  EXPECT_TRUE(host.Line().FossilStatus(0) & platform::kStatusTxEmpty);

  for (char c : std::string("abc")) host.Line().FossilSend(0, c);
  host.Line().FossilPurgeOutput(0);
  EXPECT_EQ(host.TransmitQueued(), 0u);

  // A full buffer that never drains ends its wait when the carrier drops.
  host.SetTransmitBuffer(1, 0);
  host.Line().FossilSend(0, 'x');
  // With a drain of 0 no tick makes room, so only the carrier's end frees the sender. The byte y
  // is then dropped, which leaves x as the last one sent.
  host.DropCarrierAt(host.ElapsedMs() + 200);
  host.Line().FossilSend(0, 'y');
  EXPECT_FALSE(host.Carrier());
  EXPECT_EQ(host.Sent().back(), 'x');
}

// ---- Files --------------------------------------------------------------------------

TEST_F(FakeHostTest, FilesLiveBelowTheRootWhateverTheirCase) {
  FakeHost host(dir_.string());
  EXPECT_TRUE(fs::is_directory(dir_));  // made by the host
  EXPECT_EQ(host.Files().CurrentDir(), dir_.string());
  fs::create_directories(dir_ / "Ra" / "Node1");
  { std::ofstream(dir_ / "Ra" / "Config.ra") << "cfg"; }
  host.SetEnv("DOOR_DRIVE_C", dir_.string());

  int h = -1;
  ASSERT_EQ(host.Files().OpenFile("C:\\RA\\CONFIG.RA", Access::kRead, Share::kDenyWrite, &h), dos_error::kOk);
  char buf[8];
  std::size_t got = 0;
  ASSERT_EQ(host.Files().ReadFile(h, buf, sizeof buf, &got), dos_error::kOk);
  EXPECT_EQ(std::string(buf, got), "cfg");
  // The end of the file is not an error: the call succeeds and reports 0 bytes, so a read loop
  // must test the count as well as the result.
  EXPECT_EQ(host.Files().ReadFile(h, buf, sizeof buf, &got), dos_error::kOk);
  EXPECT_EQ(got, 0u);  // end of file
  EXPECT_EQ(host.Files().CloseFile(h), dos_error::kOk);

  // Relative to the current directory, which the fake keeps for itself.
  ASSERT_EQ(host.Files().ChangeDir("ra/NODE1"), dos_error::kOk);
  EXPECT_EQ(host.Files().CurrentDir(), (dir_ / "Ra" / "Node1").string());
  EXPECT_TRUE(host.Files().FileExists("..\\config.RA"));
  ASSERT_EQ(host.Files().CreateFile("DORINFO1.DEF", &h), dos_error::kOk);
  EXPECT_EQ(host.Files().WriteFile(h, "x", 1), dos_error::kOk);
  EXPECT_EQ(host.Files().CloseFile(h), dos_error::kOk);
  EXPECT_TRUE(fs::exists(dir_ / "Ra" / "Node1" / "DORINFO1.DEF"));
  EXPECT_EQ(host.Files().HostPath("dorinfo1.def"), (dir_ / "Ra" / "Node1" / "DORINFO1.DEF").string());

  // A missing file and a missing directory give different DOS errors, and the door ends with that
  // number when it treats the failure as fatal.
  EXPECT_EQ(host.Files().OpenFile("C:\\RA\\MISSING.RA", Access::kRead, Share::kCompat, &h), dos_error::kFileNotFound);
  EXPECT_EQ(host.Files().OpenFile("C:\\NODIR\\CONFIG.RA", Access::kRead, Share::kCompat, &h), dos_error::kPathNotFound);
  EXPECT_EQ(host.Files().ChangeDir("nowhere"), dos_error::kPathNotFound);
  // A failed ChangeDir leaves the current directory where it was, so relative names keep their
  // meaning.
  EXPECT_EQ(host.Files().CurrentDir(), (dir_ / "Ra" / "Node1").string());
}

// Sharing is enforced between handles of one host, and the differing case of the two names does
// not hide that they are the same file. A refused open leaves the handle variable untouched, which
// is why b is still -1.
TEST_F(FakeHostTest, ShareModesHoldBetweenHandles) {
  FakeHost host(dir_.string());
  { std::ofstream(dir_ / "RUMOUR.DAT") << "x"; }
  int a = -1, b = -1;
  ASSERT_EQ(host.Files().OpenFile("rumour.dat", Access::kRead, Share::kDenyAll, &a), dos_error::kOk);
  EXPECT_EQ(host.Files().OpenFile("RUMOUR.DAT", Access::kRead, Share::kDenyWrite, &b), dos_error::kSharingViolation);
  EXPECT_EQ(b, -1);
  host.Files().CloseFile(a);
  EXPECT_EQ(host.Files().OpenFile("RUMOUR.DAT", Access::kRead, Share::kDenyWrite, &b), dos_error::kOk);
  EXPECT_EQ(host.Files().CloseFile(b), dos_error::kOk);
  EXPECT_EQ(host.Files().CloseFile(b), dos_error::kInvalidHandle);  // closed already
}

TEST_F(FakeHostTest, WriteFaultSwitchFailsTheNthWriteAndAllAfter) {
  FakeHost host(dir_.string());
  int h = -1;
  ASSERT_EQ(host.Files().CreateFile("OUT.TXT", &h), dos_error::kOk);
  // The number is the first write to fail, counted from this call: with 2, one write succeeds and
  // the next fails. 0 turns the switch off, and 1 fails the very next write.
  host.FailWritesAfter(2);
  EXPECT_EQ(host.Files().WriteFile(h, "a", 1), dos_error::kOk);
  EXPECT_EQ(host.Files().WriteFile(h, "b", 1), dos_error::kDiskWriteError);
  EXPECT_EQ(host.Files().WriteFile(h, "c", 1), dos_error::kDiskWriteError);
  host.FailWritesAfter(0);
  EXPECT_EQ(host.Files().WriteFile(h, "d", 1), dos_error::kOk);
  host.FailWritesAfter(1, dos_error::kAccessDenied);
  EXPECT_EQ(host.Files().WriteFile(h, "e", 1), dos_error::kAccessDenied);
  host.Files().CloseFile(h);
  EXPECT_EQ(ReadAll(dir_ / "OUT.TXT"), "ad");  // failed writes left nothing

  // The switch set above has not been turned off, yet both appends succeed: it acts on WriteFile,
  // not on AppendToFile. The first append also creates the file, and the second finds it under
  // another case.
  EXPECT_EQ(host.Files().AppendToFile("LOG.TXT", "one\r\n", 5), dos_error::kOk);
  EXPECT_EQ(host.Files().AppendToFile("log.txt", "two\r\n", 5), dos_error::kOk);
  EXPECT_EQ(ReadAll(dir_ / "LOG.TXT"), "one\r\ntwo\r\n");
}

// A file another process makes while the door works on is seen once the
// door has waited (a delay, a time slice, a key), run a program, or the
// test says another process acted; not before, whatever the test's pace.
TEST_F(FakeHostTest, AFileMadeElsewhereIsSeenAfterTheDoorWaits) {
  const struct {
    const char* what;
    std::function<void(FakeHost&)> wait;
  } cases[] = {
      {"a delay", [](FakeHost& h) { h.Delay(1); }},
      {"a time slice", [](FakeHost& h) { h.ReleaseTimeSlice(1); }},
      {"a child program", [](FakeHost& h) { h.RunChild(platform::ChildCommand{}); }},
      {"another process acts", [](FakeHost& h) { h.OtherProcessActs(); }},
  };
  fs::create_directories(dir_);
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakeHost host(dir_.string());
    // Every case needs a name of its own, because the files of earlier cases stay in the shared
    // directory and would be found before the wait.
    const std::string name = "NODE" + std::to_string(++n) + ".RA";
    // This first lookup matters: it makes the host read the directory, so the next one is answered
    // from what it remembers.
    EXPECT_FALSE(host.Files().FileExists(name));
    std::ofstream(dir_ / name) << "msg";
    EXPECT_FALSE(host.Files().FileExists(name));  // the directory was looked at just now
    c.wait(host);
    EXPECT_TRUE(host.Files().FileExists(name));
  }
}

// ---- Process and small things ----------------------------------------------------------

TEST_F(FakeHostTest, ChildrenAreRecordedAndRunByTheCallback) {
  FakeHost host(dir_.string());
  platform::ChildCommand cmd{"C:\\DOORS\\X.EXE", {"a b", "c"}, false};
  EXPECT_TRUE(host.Process().RunChild(cmd));  // no callback: started
  // The callback's answer becomes the result of RunChild. A refused child is recorded all the
  // same, so Children lists attempts, not successes.
  host.onChild = [](const platform::ChildCommand& c) { return c.program != "BAD.EXE"; };
  EXPECT_FALSE(host.Process().RunChild({"BAD.EXE", {}, false}));
  ASSERT_EQ(host.Children().size(), 2u);
  EXPECT_EQ(host.Children()[0].args, (std::vector<std::string>{"a b", "c"}));
  EXPECT_EQ(host.Children()[1].program, "BAD.EXE");
}

TEST_F(FakeHostTest, EnvironmentIsTheTestsOwn) {
  FakeHost host(dir_.string());
  // The real environment is not passed through: PATH is normally set in the process running the
  // tests, but is absent here. A developer's own settings therefore cannot change a result.
  EXPECT_FALSE(host.Process().GetEnv("PATH").has_value());
  host.SetEnv("RA", "C:\\RA");
  EXPECT_EQ(host.Process().GetEnv("RA"), "C:\\RA");
  host.UnsetEnv("RA");
  EXPECT_FALSE(host.Process().GetEnv("RA").has_value());
}

// Equal seeds give equal sequences, so a test with random choices repeats exactly. The bound
// itself is excluded, and a bound of 0 gives 0 instead of dividing by zero.
TEST_F(FakeHostTest, RandomIsRepeatableAndBelowItsBound) {
  FakeHost a(dir_.string()), b(dir_.string());
  a.SeedRandom(42);
  b.SeedRandom(42);
  std::vector<int> seen(10);
  for (int i = 0; i < 1000; ++i) {
    uint32_t r = a.Random(10);
    // An ASSERT and not an EXPECT, because r indexes seen two lines on and a value of 10 or more
    // would write outside it.
    ASSERT_LT(r, 10u);
    ASSERT_EQ(r, b.Random(10));
    ++seen[r];
  }
  // 1000 draws over 10 values average 100 each, so 50 is a loose floor. With the seed fixed the
  // counts do not vary between runs.
  for (int n : seen) EXPECT_GT(n, 50);  // every value comes up
  EXPECT_EQ(a.Random(0), 0u);
}

TEST_F(FakeHostTest, RowTextAndEchoShowWhatTheDoorWrote) {
  FakeHost host(dir_.string());
  // Column first, then row, both from 1: column 3 leaves two blanks before the text in row 2.
  host.Console().Screen().GotoXY(3, 2);
  const uint8_t text[] = {'H', 'i', 0xDB};
  host.Console().Screen().Write(text, 3, 0x1F);
  std::string row = host.RowText(2);
  ASSERT_EQ(row.size(), 80u);
  // RowText gives one raw byte for each cell, with no conversion to UTF-8, so DBh stays a single
  // byte and the row is always 80 long.
  EXPECT_EQ(row.substr(0, 6), "  Hi\xDB ");
  EXPECT_EQ(host.Console().Screen().At(3, 2).attr, 0x1F);
  host.Console().EchoLocal(text, 2);
  // Echoed holds only what went through EchoLocal; the text written to the screen above, with its
  // third byte, is not part of it.
  EXPECT_EQ(host.Echoed(), "Hi");
}

}  // namespace
