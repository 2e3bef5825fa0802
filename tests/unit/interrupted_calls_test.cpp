// The hosts' one place for interrupted calls and partial transfers.
#include "platform/posix/interrupted_calls.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

using namespace qova::rt;

namespace {

using platform::ReadFully;
using platform::RetryInterrupted;
using platform::RetryInterruptedCode;
using platform::WriteFully;

TEST(InterruptedCalls, RetriedWhileInterruptedOnly) {
  struct Case {
    const char* what;
    int interruptions;  // how many times the call fails with EINTR first
    int finalErrno;     // then fails with this (0: succeeds with 7)
    int result, calls, errnoAfter;
  };
  const Case cases[] = {
      {"succeeds at once", 0, 0, 7, 1, 0},
      {"interrupted twice, then succeeds", 2, 0, 7, 3, 0},
      {"interrupted, then fails otherwise", 1, EACCES, -1, 2, EACCES},
  };
  for (const Case& c : cases) {
    int calls = 0;
    errno = 0;
    const int r = RetryInterrupted([&] {
      ++calls;
      if (calls <= c.interruptions) {
        errno = EINTR;
        return -1;
      }
      if (c.finalErrno != 0) {
        errno = c.finalErrno;
        return -1;
      }
      return 7;
    });
    EXPECT_EQ(r, c.result) << c.what;
    EXPECT_EQ(calls, c.calls) << c.what;
    if (c.errnoAfter != 0) {
      EXPECT_EQ(errno, c.errnoAfter) << c.what;
    }
  }
  int calls = 0;
  EXPECT_EQ(RetryInterruptedCode([&] { return ++calls < 3 ? EINTR : 0; }), 0);
  EXPECT_EQ(calls, 3);
}

TEST(InterruptedCalls, WholeTransfersOverAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text(10000, 'r');
  const platform::Transfer wrote = WriteFully(fds[1], text.data(), text.size());
  EXPECT_EQ(wrote.done, text.size());
  EXPECT_EQ(wrote.error, 0);
  ::close(fds[1]);
  std::string back(text.size() + 100, '\0');
  const platform::Transfer read = ReadFully(fds[0], back.data(), back.size());
  EXPECT_EQ(read.done, text.size());  // the end of the file ends it: no error
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(back.substr(0, read.done), text);
  ::close(fds[0]);
  // A descriptor that cannot be read gives its errno and what came before.
  const platform::Transfer bad = ReadFully(fds[0], back.data(), 1);
  EXPECT_EQ(bad.done, 0u);
  EXPECT_EQ(bad.error, EBADF);
  EXPECT_EQ(platform::CloseOnce(fds[0]), EBADF);
}

// A transfer's rules: a stop once enough bytes moved, and a call made again
// on EAGAIN when `again` says so (here it fills the empty pipe first).
TEST(InterruptedCalls, ATransferStopsAtEnoughAndRetriesWhenAgainSays) {
  const struct {
    const char* what;
    std::size_t enough;
    bool withAgain;
    std::size_t done;
    int error, agains;
  } cases[] = {
      {"no rules: EAGAIN ends it", static_cast<std::size_t>(-1), false, 0, EAGAIN, 0},
      // The five bytes leave it waiting for more, which the second EAGAIN ends.
      {"again: the call is made once more", static_cast<std::size_t>(-1), true, 5, EAGAIN, 2},
      {"enough: stops after the read that reached it", 1, true, 5, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_NONBLOCK), 0);
    int agains = 0;
    platform::TransferRules rules{c.enough, {}};
    if (c.withAgain)
      rules.again = [&] {
        // The first EAGAIN: five bytes come; the next one: give up.
        if (++agains > 1) return false;
        return ::write(fds[1], "hello", 5) == 5;
      };
    char buf[16];
    const platform::Transfer t = ReadFully(fds[0], buf, sizeof buf, {}, rules);
    EXPECT_EQ(t.done, c.done);
    EXPECT_EQ(t.error, c.error);
    EXPECT_EQ(agains, c.agains);
    ::close(fds[0]);
    ::close(fds[1]);
  }
}

}  // namespace
