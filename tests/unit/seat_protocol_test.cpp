// The facts a door sends a seat's list: four tab-separated fields, the
// node and the minutes as numbers that fit; anything else is refused
// rather than read as some number.
#include "platform/seat_protocol.h"

#include "platform/local_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qova::rt;

namespace {

namespace seat = platform::seat;

TEST(SeatFacts, OnlyFourFieldsWithSmallNumbersAreRead) {
  struct Case {
    std::string text;
    bool read;
    int node = 0, minutes = 0;
  } cases[] = {
      {"1\tAnn\t60\tRumour", true, 1, 60},
      {"250\t\t-5\t", true, 250, -5},
      {"999999\tAnn\t999999\tx", true, 999999, 999999},
      {"9999999\tAnn\t60\tx", false},            // seven digits
      {"1\tAnn\t99999999999999999999\tx", false},  // would overflow an int
      {"1x\tAnn\t60\tx", false},
      {"\tAnn\t60\tx", false},
      {"1\tAnn\t-\tx", false},
      {"1\tAnn\t60", false},
      {"1\tAnn\t60\tx\ty", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::vector<uint8_t> payload(c.text.begin(), c.text.end());
    seat::Facts facts;
    ASSERT_EQ(seat::ReadFacts(payload, &facts), c.read);
    if (!c.read) continue;
    EXPECT_EQ(facts.node, c.node);
    EXPECT_EQ(facts.minutesLeft, c.minutes);
  }
  // What a door sends reads back as it was (a tab in a text becomes a space).
  seat::Facts sent;
  sent.node = 3;
  sent.caller = "Ann\tOther";
  sent.minutesLeft = 42;
  sent.activity = "In the door";
  std::vector<uint8_t> message;
  seat::AppendFacts(message, sent);
  seat::Facts got;
  ASSERT_TRUE(seat::ReadFacts(std::vector<uint8_t>(message.begin() + seat::kHeaderSize, message.end()), &got));
  EXPECT_EQ(got.node, 3);
  EXPECT_EQ(got.caller, "Ann Other");
  EXPECT_EQ(got.minutesLeft, 42);
  EXPECT_EQ(got.activity, "In the door");
}

// A screen with row r (1-based) written as text, in attribute attr.
void WriteRow(platform::LocalScreen& screen, int row, const std::string& text, uint8_t attr) {
  screen.SetCursorAbsolute(1, row);
  screen.Write(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int>(text.size()), attr);
}

std::vector<uint8_t> Payload(const std::vector<uint8_t>& message) {
  return std::vector<uint8_t>(message.begin() + seat::kHeaderSize, message.end());
}

// What a seat was sent, then the door's screen after a change: the rows
// message carries the rows from the first changed to the last changed and
// the cursor, and put over the seat's copy gives the door's screen.
TEST(SeatRows, CarryTheChangedRowsAndTheCursorAndRebuildTheScreen) {
  struct Case {
    const char* what;
    std::vector<int> rows;  // rows the change writes
    int first, count;       // what the message must carry
  } cases[] = {
      {"only the cursor moved", {}, 1, 0},
      {"one row in the middle", {12}, 12, 1},
      {"the first row", {1}, 1, 1},
      {"the last row", {25}, 25, 1},
      {"two rows apart: the span between", {3, 7}, 3, 5},
      {"every row", {1, 25}, 1, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::LocalScreen shown;
    for (int r = 1; r <= platform::kScreenRows; ++r) WriteRow(shown, r, "row " + std::to_string(r), 0x07);
    platform::LocalScreen now;
    now.SetCells(shown.Cells());
    for (int r : c.rows) WriteRow(now, r, "changed", 0x1E);
    now.SetCursorAbsolute(40, 9);
    now.SetCursorShape(platform::kCursorHidden);

    std::vector<uint8_t> message;
    seat::AppendRows(message, shown.Cells(), now.Cells(), now);
    ASSERT_EQ(message[0], seat::kRows);
    const std::vector<uint8_t> payload = Payload(message);
    EXPECT_EQ(payload[0], c.first);
    EXPECT_EQ(payload[1], c.count);
    EXPECT_EQ(payload.size(), 2 + static_cast<std::size_t>(c.count) * seat::kRowBytes + 3);

    platform::LocalScreen seat;
    seat.SetCells(shown.Cells());
    ASSERT_TRUE(seat::ReadRows(payload, seat));
    EXPECT_TRUE(seat.Cells() == now.Cells());
    EXPECT_EQ(seat.CursorCol(), 40);
    EXPECT_EQ(seat.CursorRow(), 9);
    EXPECT_EQ(seat.CursorShape(), platform::kCursorHidden);
  }
}

TEST(SeatRows, RowsOffTheScreenOrAWrongSizeAreRefusedAndChangeNothing) {
  auto rows = [](uint8_t first, uint8_t count, std::size_t cells) {
    std::vector<uint8_t> p{first, count};
    p.resize(2 + cells * 2, 'x');
    p.insert(p.end(), {1, 1, 1});
    return p;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
  } cases[] = {
      {"row 0", rows(0, 1, 80)},
      {"past row 25", rows(25, 2, 160)},
      {"a count larger than the cells", rows(1, 2, 80)},
      {"cells without a count", rows(1, 0, 80)},
      {"too short for a cursor", {1, 0, 1}},
  };
  for (const Case& c : cases) {
    platform::LocalScreen screen;
    const auto before = screen.Cells();
    EXPECT_FALSE(seat::ReadRows(c.payload, screen)) << c.what;
    EXPECT_TRUE(screen.Cells() == before) << c.what;
  }
  // A reader of the door's side takes a rows message up to the whole screen, no more.
  for (std::size_t size : {seat::kMaxRowsPayload, seat::kMaxRowsPayload + 1}) {
    std::vector<uint8_t> message;
    const std::vector<uint8_t> payload(size, 0);
    seat::Append(message, seat::kRows, payload.data(), payload.size());
    seat::Reader reader(seat::From::kDoor);
    std::vector<seat::Message> got;
    EXPECT_EQ(reader.Feed(message.data(), message.size(), got), size == seat::kMaxRowsPayload) << size;
  }
}

}  // namespace
