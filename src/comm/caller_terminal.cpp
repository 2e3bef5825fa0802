// Asking the host about the caller's terminal, and saying what it found.
#include "comm/caller_terminal.h"

#include "comm/fossil_port.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

using Found = platform::CallerTerminal::Found;

void FindCallerTerminal(platform::CallerEmulation emulation) {
  door.callerTerminal = platform::CallerTerminal{};
  const uint16_t port = comm::SelectedPort();
  if (port == comm::kNoPort || door.localOnly) return;
  door.callerTerminal = platform::TheLine().FossilFindTerminal(port, emulation);
}

int CallerWindowColumns() { return door.callerTerminal.columns; }

PString CallerTerminalText(const platform::CallerTerminal& t) {
  PString text = t.type.empty() ? PString("no terminal type") : PString(std::string_view(t.type));
  text += ", ";
  text += t.columns == 0 ? PString("no window size") : IntToStr(t.columns) + "x" + IntToStr(t.rows);
  text += ", ";
  const PString codePage = t.utf8 ? "UTF-8" : "CP437";
  switch (t.found) {
    case Found::kTerminalType: text += codePage + " by terminal type"; break;
    case Found::kCursorReport: text += codePage + " by cursor report"; break;
    case Found::kAvatar: text += "CP437 for AVATAR"; break;
    case Found::kNoAnswer: text += "CP437, no answer"; break;
    case Found::kBoardSaid: text += codePage + " as the board's file says"; break;
    case Found::kNotAsked: text += "not asked"; break;
  }
  return text;
}

}  // namespace qova::rt
