// The call among the BBS's nodes: paging the sysop, who is on the other
// nodes, and messages to them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qova/door.h"

namespace qova {

// ---- Paging the sysop --------------------------------------------------------

// When paging is allowed: minutes of the day, from (inclusive) to
// (exclusive); to before from runs across midnight; from equal to to: all
// day.
struct PageHours {
  int fromMinute = 0, toMinute = 24 * 60;
  bool Allows(int minuteOfDay) const;
};

// The door's own paging hours for this call (after StartDoor) on top of
// the BBS's (nothing: the BBS's alone). DoorConfig::Apply sets them from
// PageHours.
void SetPageHours(std::optional<PageHours> hours);

// How many times a caller may page the sysop in one call: the kit's rule.
inline constexpr int kMostPagesPerCall = 3;

enum class PageOutcome {
  Chatted,      // the sysop answered: the chat ran and has ended
  NotAnswered,  // the wait ended; the caller's wish to chat stays recorded
  Cancelled,    // the caller pressed ESC while waiting
  NotNow,       // paging is off now (the BBS's switch and hours, the door's hours)
  TooMany,      // the caller paged kMostPagesPerCall times already
};

// Pages the sysop for the caller. Paging must be allowed now: by the BBS's
// paging switch and paging hours (PAGESTAT.RA and CONFIG.RA, as the status
// line's [PAGE ON] shows it) and by the door's own hours (SetPageHours),
// and the caller may page kMostPagesPerCall times a call; otherwise the
// caller is told so in a line. A page records the caller's wish to chat
// (the status line shows [WANTS CHAT]), writes "Paged the sysop: REASON"
// to the activity log, makes "Paging the sysop" the node's activity (what
// other nodes and the sysop's seat see) and shows the caller "Paging the
// sysop..." with the seconds left counting down, the local console
// sounding once a second. The sysop answers with Alt-C: the chat runs
// (as Alt-C's always does, or started here when the door took Alt-C with
// SetChatKey(false)), and PageSysop returns when it ends. ESC from the
// caller gives up; after waitSeconds (1 to 600) the caller is told the
// sysop did not answer. The node's activity is put back afterwards.
PageOutcome PageSysop(std::string_view reason, int waitSeconds = 30);

// ---- The other nodes -------------------------------------------------------------

// One caller on line, as the BBS's who-is-on file (USERON.BBS) has them.
struct NodeCaller {
  int node = 0;
  std::string name{};      // the caller's name
  std::string handle{};    // the alias, "" when none
  std::string location{};
  std::string doing{};     // the node's activity text, or the BBS's status text
};

// Every caller on line now, this call's caller too, in the file's order (at
// most 255); none when the BBS keeps no USERON.BBS. Names and texts are
// other callers': write them with WriteText.
std::vector<NodeCaller> WhoIsOn();

// Leaves a message for the caller on another node: the node's message file
// (NODEn.RA in the BBS's node files' directory) gets, in one append under
// its lock, the line "Message from NAME (node N):", the text's lines (each
// "\n" a line; control bytes dropped, each line cut to 78 characters, at
// most 10 lines) and "Press Enter", which waits there; the door on that node
// shows it at its next clear screen and deletes the file. False when node
// is not 1 to 255 or this node, or the file cannot be written.
bool SendNodeMessage(int node, std::string_view text);

}  // namespace qova
