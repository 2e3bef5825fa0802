// door-node follows the doors' activity log (QOVA.LOG beside the door for a
// DOOR32.SYS call) only when it is a regular file: a FIFO made in its place
// with mkfifo, before door-node starts or while it runs, never stops it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <string>

#include "support/demo_bbs.h"

namespace {

struct FifoCase {
  const char* label;
  bool beforeStart;
};

void PrintTo(const FifoCase& c, std::ostream* os) { *os << c.label; }

class LogFifo : public ::testing::TestWithParam<FifoCase> {};

// The caller is asked for a name and meets the door; door-node says once
// that it shows nothing of the log, and SIGTERM ends it.
TEST_P(LogFifo, DoorNodeServesOnAndStops) {
  const FifoCase& c = GetParam();
  const auto fifo = [](e2e::DemoBbs& bbs) {
    const std::string log = bbs.Root() + "/bin/QOVA.LOG";
    ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0) << log;
  };
  e2e::DemoBbs bbs({"--drop", "door32"}, c.beforeStart ? fifo : std::function<void(e2e::DemoBbs&)>{});
  ASSERT_TRUE(bbs.WaitOutput("listening on")) << bbs.Errors();
  if (!c.beforeStart) fifo(bbs);
  {
    e2e::TelnetCaller caller(bbs.Port());
    ASSERT_TRUE(e2e::AnswerNamePrompt(caller)) << caller.Data();
    EXPECT_TRUE(caller.WaitFor("Enter Rumour")) << bbs.Errors();
  }
  EXPECT_TRUE(bbs.WaitOutput("ended")) << bbs.Output();
  EXPECT_EQ(bbs.Stop(), 0);
  const std::string says = "door-node: the activity log " + bbs.Root() + "/bin/QOVA.LOG is not a regular file";
  const std::string errors = bbs.Errors();
  const std::size_t at = errors.find(says);
  EXPECT_NE(at, std::string::npos) << errors;
  EXPECT_EQ(errors.find(says, at + 1), std::string::npos) << "said more than once:\n" << errors;
}

INSTANTIATE_TEST_SUITE_P(DoorNodeLogE2E, LogFifo,
                         ::testing::Values(FifoCase{"made_before_start", true}, FifoCase{"made_while_serving", false}),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
