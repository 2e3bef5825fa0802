// The test host with its serial functions on the host's real serial driver,
// for benchmarks that measure a real line (a socket pair) while the rest of
// the door runs on the test host.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fake/fake_host.h"
#include "platform/linux/serial_driver.h"

using namespace qova::rt;

namespace benchhost {

class DriverHost : public platform::FakeHost {
 public:
  DriverHost(const std::string& root, std::vector<std::string> mappings)
      : FakeHost(root), driver(std::move(mappings)) {}
  uint16_t FossilInit(uint16_t p) override { return driver.Init(p); }
  void FossilDeinit(uint16_t p) override { driver.Deinit(p); }
  uint16_t FossilStatus(uint16_t p) override { return driver.Status(p); }
  void FossilSend(uint16_t p, uint8_t b) override { driver.Send(p, b); }
  std::size_t FossilSendBlock(uint16_t p, const uint8_t* bytes, std::size_t n) override {
    return driver.SendBlock(p, bytes, n);
  }
  uint8_t FossilReceive(uint16_t p) override { return driver.Receive(p); }
  void FossilWaitSent(uint16_t p, unsigned ms) override { driver.WaitSent(p, ms); }
  void FossilPurgeOutput(uint16_t p) override { driver.Purge(p); }
  void FossilBreak(uint16_t p, bool on) override { driver.Break(p, on); }
  void FossilDtr(uint16_t p, bool raise) override { driver.Dtr(p, raise); }
  // Real time: the driver's line does not follow the test host's clock.
  void Delay(unsigned ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  platform::SerialDriver driver;
};

}  // namespace benchhost
