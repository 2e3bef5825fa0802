// Finding out the caller's terminal on a line mapped with `auto`: the
// terminal probe run over an open line's buffers.
#include "platform/linux/serial_line.h"

#include <algorithm>
#include <cstring>

#include "platform/linux/terminal_probe.h"

namespace qova::rt {

namespace platform {

namespace {

// The terminal probe's view of an open line: raw bytes out, door bytes in.
class LineUnderProbe : public ProbeLine {
 public:
  LineUnderProbe(SerialDriver::Impl& driver, SerialLine& line) : driver_(driver), line_(line) {}

  bool AskTelnet() override {
    if (!line_.mapping.options.telnet) return false;
    Write(line_.codec.AskTerminal());
    return true;
  }
  void Write(const std::string& bytes) override {
    if (bytes.empty() || !driver_.MakeRoom(line_, bytes.size())) return;
    std::memcpy(line_.tx.data() + line_.txTail, bytes.data(), bytes.size());
    line_.txTail += bytes.size();
    driver_.Flush(line_);
  }
  bool Wait(int ms) override {
    if (!line_.Carrier() || driver_.StopAsked()) return false;
    driver_.WaitLine(line_, ms);
    return line_.Carrier() && !driver_.StopAsked();
  }
  std::size_t Received() override {
    driver_.ReadIn(line_);
    return line_.rxTail - line_.rxHead;
  }
  std::string TakeReceivedAfter(std::size_t keep) override {
    const std::size_t waiting = Received();  // reads in first, which may move the bytes down
    const std::size_t from = line_.rxHead + std::min(keep, waiting);
    std::string got(line_.rx.begin() + static_cast<std::ptrdiff_t>(from),
                    line_.rx.begin() + static_cast<std::ptrdiff_t>(line_.rxTail));
    line_.rxTail = from;
    return got;
  }
  const TelnetTerminalAnswers& Answers() const override { return line_.codec.TerminalAnswers(); }
  uint64_t NowMs() const override { return CoarseMs(); }

 private:
  SerialDriver::Impl& driver_;
  SerialLine& line_;
};

}  // namespace

CallerTerminal SerialDriver::FindTerminal(uint16_t port, CallerEmulation emulation) {
  SerialLine* l = impl_->OpenLine(port);
  if (!l || !l->mapping.options.findTerminal) return CallerTerminal{};
  l->statusStreak = 0;
  LineUnderProbe line(*impl_, *l);
  const ProbeOutcome outcome = TerminalProbe::Run(line, emulation, l->mapping.options.said);
  l->codec.SetUtf8(outcome.terminal.utf8);
  l->lateReportExpected = outcome.reportMayFollow;
  return outcome.terminal;
}

}  // namespace platform

}  // namespace qova::rt
