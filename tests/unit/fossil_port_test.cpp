// The door's port layer on the test host: the tests around each driver
// call (no port, no carrier, local call), the refusal at start-up, the
// drain wait and the break after a purge.
#include "comm/fossil_port.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"

using namespace qova::rt;

namespace fs = std::filesystem;
using platform::FakeHost;

namespace {

constexpr uint64_t kMsPerTick = 55;  // a little over 1000 / 18.2

class FossilPortTest : public ::testing::Test {
 protected:
  FossilPortTest()
      : dir_(fs::temp_directory_path() / ("fossil-port-" + std::to_string(std::random_device{}()))),
        host_(dir_.string()) {
    platform::InstallHost(&host_);
    ResetDoor();
  }
  ~FossilPortTest() override {
    ResetDoor();
    fs::remove_all(dir_);
  }
  // A remote caller on COM1, the port open.
  void OpenCom1() {
    host_.ConnectCaller(0);
    SetPort(0);
    OpenPort();
  }

  fs::path dir_;
  FakeHost host_;
};

TEST_F(FossilPortTest, WithoutAPortEveryOperationDoesNothing) {
  host_.ConnectCaller(0);
  host_.CallerTypes("x");
  ASSERT_EQ(comm::SelectedPort(), comm::kNoPort);  // the state a door starts in

  OpenPort();
  EXPECT_EQ(PortStatus(), 0);
  SendChar('a');
  SendString("hello");
  EXPECT_EQ(ReceiveChar(), 0);
  EXPECT_FALSE(CharWaiting());
  EXPECT_FALSE(CarrierPresent());
  WaitOutputSent();
  door.modemLoaded = true;
  door.modem.Set(modem::breakOnPurge, true);
  PurgeOutput();
  SetDtr(false);
  ClosePort();

  EXPECT_EQ(host_.FossilCalls(), 0);
  EXPECT_EQ(host_.Sent(), "");
  EXPECT_EQ(host_.ElapsedMs(), 0u);
}

TEST_F(FossilPortTest, OpensTheSelectedPortAndReachesTheCaller) {
  OpenCom1();
  EXPECT_EQ(host_.InitCount(), 1);
  EXPECT_TRUE(CarrierPresent());
  EXPECT_FALSE(CharWaiting());

  SendString("Hi\r\n");
  SendChar(7);
  const uint8_t raw[] = {0, 255, 'z'};
  SendBytes(raw, sizeof raw);
  EXPECT_EQ(host_.Sent(), std::string("Hi\r\n\a\0\xFFz", 8));

  host_.CallerTypes("ok");
  EXPECT_TRUE(CharWaiting());
  EXPECT_EQ(ReceiveChar(), 'o');
  EXPECT_EQ(ReceiveChar(), 'k');
  EXPECT_FALSE(CharWaiting());

  ClosePort();
  EXPECT_EQ(host_.DeinitCount(), 1);
}

// Inside a batch the sends reach the driver together, in order, and before
// any other call on the port or any key poll or wait looks at the line.
TEST_F(FossilPortTest, ABatchGathersSendsUntilThePortIsLookedAt) {
  const struct {
    const char* call;
    void (*look)();
  } cases[] = {
      {"carrier", [] { CarrierPresent(); }},      {"data waiting", [] { CharWaiting(); }},
      {"status", [] { PortStatus(); }},           {"key poll", [] { KeyAvailable(); }},
      {"time slice", [] { ReleaseTimeSlice(); }}, {"dtr", [] { SetDtr(true); }},
  };
  OpenCom1();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    host_.ClearSent();
    const int sendsBefore = host_.FossilSendCalls();
    {
      SendBatch batch;
      SendString("ab");
      SendChar('c');
      {
        SendBatch nested;
        SendString("de");
      }
      SendString("fg");
      EXPECT_EQ(host_.Sent(), "abcde") << "a batch hands on what it gathered when it closes";
      EXPECT_EQ(host_.FossilSendCalls() - sendsBefore, 1);
      SendString("hi");
      c.look();
      EXPECT_EQ(host_.Sent(), "abcdefghi");
      EXPECT_EQ(host_.FossilSendCalls() - sendsBefore, 2);
      SendString("j");
    }
    EXPECT_EQ(host_.Sent(), "abcdefghij");
    EXPECT_EQ(host_.FossilSendCalls() - sendsBefore, 3);
  }
}

TEST_F(FossilPortTest, ARefusedPortEndsTheDoorWithTheMessageAndThreeBells) {
  host_.ConnectCaller(0);
  SetPort(1);  // COM2 has no caller: the driver refuses it
  try {
    OpenPort();
    FAIL() << "OpenPort returned after a refusal";
  } catch (const DoorExit& e) {
    EXPECT_EQ(e.code, 0);
  }
  EXPECT_EQ(host_.InitCount(), 1);
  EXPECT_EQ(host_.Echoed(), "Unable to initialize fossil driver!!\r\n\a\a\a");
  EXPECT_EQ(host_.Console().Screen().Bells(), 3u);
}

TEST_F(FossilPortTest, WithoutCarrierNothingIsSentAndTheDrainWaitReturnsAtOnce) {
  OpenCom1();
  host_.SetTransmitBuffer(8, 1);
  SendString("12345678");  // the buffer is full now
  host_.DropCarrier();
  uint64_t before = host_.ElapsedMs();
  int calls = host_.FossilCalls();

  SendString("lost");
  EXPECT_EQ(host_.FossilCalls() - calls, 1);  // one driver call for the run, which drops it
  SendChar('!');
  WaitOutputSent();

  EXPECT_EQ(host_.Sent(), "12345678");
  EXPECT_EQ(host_.ElapsedMs(), before);
  EXPECT_FALSE(CarrierPresent());
}

TEST_F(FossilPortTest, ACallOnTheLocalKeyboardSendsNothing) {
  OpenCom1();
  door.localOnly = true;
  SendString("sysop only");
  SendChar('x');
  EXPECT_EQ(host_.Sent(), "");
}

TEST_F(FossilPortTest, TheDrainWaitReturnsOnlyWhenTheTransmitBufferIsEmpty) {
  OpenCom1();
  host_.SetTransmitBuffer(16, 4);  // four bytes leave per tick
  SendString("0123456789abcdef");
  ASSERT_EQ(host_.TransmitQueued(), 16u);
  ASSERT_EQ(PortStatus() & platform::kStatusTxEmpty, 0);
  uint64_t before = host_.ElapsedMs();

  WaitOutputSent();

  EXPECT_EQ(host_.TransmitQueued(), 0u);
  EXPECT_NE(PortStatus() & platform::kStatusTxEmpty, 0);
  EXPECT_GE(host_.ElapsedMs() - before, 3 * kMsPerTick);  // 16 bytes take 4 ticks to leave
}

TEST_F(FossilPortTest, ACarrierLostWhileSendingCutsTheStringShort) {
  OpenCom1();
  host_.SetTransmitBuffer(4, 1);
  host_.DropCarrierAt(host_.ElapsedMs() + 3 * kMsPerTick);
  const std::string text = "abcdefghijklmnopqrstuvwxyz";

  SendString(PString(text));

  const std::string& sent = host_.Sent();
  EXPECT_GE(sent.size(), 4u);
  EXPECT_LT(sent.size(), text.size());
  EXPECT_EQ(text.substr(0, sent.size()), sent);
}

TEST_F(FossilPortTest, PurgeSendsABreakOnlyWhenTheModemAsksForOne) {
  OpenCom1();
  PurgeOutput();
  EXPECT_EQ(host_.Purges(), 1);
  EXPECT_EQ(host_.BreaksStarted(), 0);
  EXPECT_EQ(host_.ElapsedMs(), 0u);

  door.modemLoaded = true;
  door.modem.Set(modem::breakOnPurge, true);
  PurgeOutput();
  EXPECT_EQ(host_.Purges(), 2);
  EXPECT_EQ(host_.BreaksStarted(), 1);
  EXPECT_EQ(host_.ElapsedMs(), 500u);  // 250 ms of break, 250 ms after it
}

TEST_F(FossilPortTest, LoweringDtrHangsUp) {
  OpenCom1();
  SetDtr(false);
  EXPECT_EQ(host_.DtrLowered(), 1);
  EXPECT_FALSE(CarrierPresent());
  SendString("after");
  EXPECT_EQ(host_.Sent(), "");
}

}  // namespace
