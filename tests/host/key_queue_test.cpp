// The real host's queue of local keys: bounded, never keeping half an
// extended key, and no key kept after one that was dropped.
#include "platform/linux/key_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qova::rt;

namespace {

using platform::KeyQueue;

std::vector<uint8_t> Drain(KeyQueue& q) {
  std::vector<uint8_t> out;
  while (!q.Empty()) out.push_back(q.Pop());
  return out;
}

TEST(KeyQueue, KeysPastTheLimitAreDroppedWhole) {
  const std::size_t kLimit = KeyQueue::kLimit;
  const struct {
    const char* what;
    std::size_t before;          // plain keys queued first
    std::vector<uint8_t> keys;   // then these
    std::size_t dropped;
    std::vector<uint8_t> tail;   // the last codes kept
  } cases[] = {
      {"room for all", 0, {'a', 0, 72, 'b'}, 0, {'a', 0, 72, 'b'}},
      {"a plain key into the last place", kLimit - 1, {'z', 'y'}, 1, {'x', 'z'}},
      // The extended key does not fit, so neither does the key after it.
      {"an extended key finds one place", kLimit - 1, {0, 80, 'q'}, 3, {'x', 'x'}},
      {"an extended key fills the last two", kLimit - 2, {0, 80, 'q'}, 1, {0, 80}},
      {"full", kLimit, {'a', 0, 59}, 3, {'x', 'x'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    KeyQueue q;
    EXPECT_EQ(q.Append(std::vector<uint8_t>(c.before, 'x')), 0u);
    EXPECT_EQ(q.Append(c.keys), c.dropped);
    EXPECT_LE(q.Size(), kLimit);
    const std::vector<uint8_t> all = Drain(q);
    ASSERT_GE(all.size(), c.tail.size());
    EXPECT_EQ(std::vector<uint8_t>(all.end() - static_cast<std::ptrdiff_t>(c.tail.size()), all.end()), c.tail);
  }
  // A paste of a megabyte: the queue keeps its limit, and takes keys again
  // once the door has read some.
  KeyQueue q;
  EXPECT_EQ(q.Append(std::string(1 << 20, 'p')), (1u << 20) - kLimit);
  EXPECT_EQ(q.Size(), kLimit);
  q.Pop();
  EXPECT_EQ(q.Append(std::string("n")), 0u);
  EXPECT_EQ(q.Size(), kLimit);
}

}  // namespace
