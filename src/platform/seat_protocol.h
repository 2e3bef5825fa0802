// The messages between a door and the sysop's seat (door-sysop) on the seat
// socket. docs/seat-protocol.md describes them for a person.
//
// Every message is a type byte, a 16-bit little-endian payload length and
// the payload. Each type has a largest payload; a reader that meets an
// unknown type or a longer payload stops for good (the peer is dropped),
// so a hostile peer can cost at most one message's worth of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/local_screen.h"

namespace qova::rt {

namespace platform::seat {

// From the seat to the door.
inline constexpr uint8_t kAttach = 'A';  // take the keyboard (or watch, when another seat has it)
inline constexpr uint8_t kWatch = 'W';   // watch only
inline constexpr uint8_t kAsk = 'L';     // the call's facts, then the door closes the connection
inline constexpr uint8_t kKeys = 'K';    // PC key codes typed at the seat (an extended key: 0, scan code)
// From the door to the seat.
inline constexpr uint8_t kFacts = 'F';   // the call's facts (SeatFacts, tab-separated)
inline constexpr uint8_t kRole = 'R';    // 1 byte: 1 the seat has the keyboard, 0 it watches
inline constexpr uint8_t kScreen = 'S';  // the whole local screen (see AppendScreen)
inline constexpr uint8_t kRows = 'D';    // rows of the local screen that changed, and the cursor (see AppendRows)
inline constexpr uint8_t kEnded = 'E';   // 4 bytes: the door's exit code, little-endian

inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxKeys = 64;
inline constexpr std::size_t kMaxFacts = 512;
// 80 x 25 cells of (character, attribute), then cursor column, row, and 1
// when the cursor shows.
inline constexpr std::size_t kScreenPayload = kScreenCols * kScreenRows * 2 + 3;
// The first row (1-based) and how many rows follow, their cells row by
// row, then the cursor as in a screen message.
inline constexpr std::size_t kRowBytes = kScreenCols * 2;
inline constexpr std::size_t kMaxRowsPayload = 2 + kScreenRows * kRowBytes + 3;

// The facts of a call a seat's list shows.
struct Facts {
  int node = 0;
  std::string caller;
  int minutesLeft = 0;
  std::string activity;  // what the door says it is doing
};

struct Message {
  uint8_t type = 0;
  std::vector<uint8_t> payload;
};

// Appends one message to out.
void Append(std::vector<uint8_t>& out, uint8_t type, const uint8_t* payload, std::size_t n);
void AppendScreen(std::vector<uint8_t>& out, const LocalScreen& screen);
// What a seat that was sent `shown` needs to see screen, whose cells are
// `cells` (screen.Cells()): the rows from the first that differs to the last
// that does, and the cursor (none of them when only the cursor moved).
void AppendRows(std::vector<uint8_t>& out, const LocalScreen::CellArray& shown, const LocalScreen::CellArray& cells,
                const LocalScreen& screen);
void AppendFacts(std::vector<uint8_t>& out, const Facts& facts);
void AppendEnded(std::vector<uint8_t>& out, int exitCode);

// Reads a screen message's payload into screen (cells, cursor, cursor shape);
// false when it has the wrong size.
bool ReadScreen(const std::vector<uint8_t>& payload, LocalScreen& screen);
// Puts a rows message's rows and cursor on screen; false (screen unchanged)
// when its rows do not lie on the screen or its size does not fit them.
bool ReadRows(const std::vector<uint8_t>& payload, LocalScreen& screen);
bool ReadFacts(const std::vector<uint8_t>& payload, Facts* facts);
bool ReadEnded(const std::vector<uint8_t>& payload, int* exitCode);

// Which side a reader reads: the door reads the seat's messages, the seat the door's.
enum class From { kSeat, kDoor };

// A bounded collector of messages from a byte stream that arrives in
// pieces of any size.
class Reader {
 public:
  explicit Reader(From from) : from_(from) {}
  // Takes n bytes; complete messages are appended to out. False (for good)
  // once the stream holds a message the side never sends.
  bool Feed(const uint8_t* bytes, std::size_t n, std::vector<Message>& out);
  bool Broken() const { return broken_; }
  // True while part of a message waits for the rest.
  bool Partial() const { return !pending_.empty(); }

 private:
  std::size_t Limit(uint8_t type) const;
  From from_;
  bool broken_ = false;
  std::vector<uint8_t> pending_;
};

}  // namespace platform::seat

}  // namespace qova::rt
