/*
 * Applies the door's messages to a view of its seat and formats the node list. Feed passes raw
 * bytes to the reader and lets each complete message update the screen, role or ending, which the
 * accessors then report.
 */
#include "door-sysop/seat_view.h"

#include <vector>

#include "platform/cp437.h"

namespace doorsysop {

namespace seat = platform::seat;

bool SeatView::Feed(const uint8_t* bytes, std::size_t n) {
  std::vector<seat::Message> messages;
  const bool good = reader_.Feed(bytes, n, messages);
  // Messages the reader handed over are applied even when it returned false; those after the
  // door's end are ignored.
  for (const seat::Message& m : messages) {
    if (ended_) break;
    if (m.type == seat::kRole && m.payload.size() == 1) {
      keyboard_ = m.payload[0] == 1;
      // Set by each role message, even one that repeats the current role.
      role_known_ = role_changed_ = true;
    } else if (m.type == seat::kScreen) {
      seat::ReadScreen(m.payload, screen_);
    } else if (m.type == seat::kRows) {
      seat::ReadRows(m.payload, screen_);
    } else if (m.type == seat::kEnded) {
      ended_ = seat::ReadEnded(m.payload, &exit_code_);
    }
  }
  return good;
}

bool SeatView::TakeRoleChanged() {
  const bool changed = role_changed_;
  role_changed_ = false;
  return changed;
}

namespace {

// text as glyphs, padded with spaces to width columns (one glyph is one column).
std::string Column(const std::string& cp437, std::size_t width) {
  std::string shown = platform::Cp437Glyphs(cp437);
  // Padding counts the CP437 bytes, since a glyph may take several bytes in shown. "Bob" in 30
  // columns gets 27 spaces; longer text is not cut.
  if (cp437.size() < width) shown.append(width - cp437.size(), ' ');
  return shown;
}

std::string Right(const std::string& ascii, std::size_t width) {
  return ascii.size() < width ? std::string(width - ascii.size(), ' ') + ascii : ascii;
}

}  // namespace

std::string ListHeading() { return Column("Node", 5) + " " + Column("Caller", 30) + " " + Right("Left", 5) + "  Doing\n"; }

std::string ListLine(const seat::Facts& facts) {
  return Column(std::to_string(facts.node), 5) + " " + Column(facts.caller, 30) + " " +
         Right(std::to_string(facts.minutesLeft), 5) + "  " + platform::Cp437Glyphs(facts.activity) + "\n";
}

}  // namespace doorsysop
