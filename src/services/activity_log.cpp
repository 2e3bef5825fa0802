// The BBS's activity log: one line appended per event, in the BBS's own
// line format, with the file opened and closed for every line.
#include "services/activity_log.h"

#include <string>

#include "core/clock_text.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "services/date_format.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The door's own log, when its configuration names one.
struct DoorLog {
  PString name;
};
DoorLog& TheDoorLog() {
  static DoorLog log;
  return log;
}

}  // namespace

void SetDoorLogFile(const PString& name) { TheDoorLog().name = name; }

// The configured log name, upper-cased (the door's own as it is given),
// with its first "*N" replaced by the node number (so a shared name can
// give each node a log of its own).
PString ActivityLogPath() {
  PString name = TheDoorLog().name.empty() ? UpperCase(door.config.Get(config::logFileName)) : TheDoorLog().name;
  for (std::size_t i = 0; i + 1 < name.size(); ++i) {
    if (name[i] == '*' && name[i + 1] == 'N') {
      name.erase(i, 2);
      name.insert(i, IntToStr(door.nodeNumber));
      break;
    }
  }
  return name;
}

namespace {

bool IsControlByte(uint8_t b) { return b < 0x20 || b == 0x7F; }

}  // namespace

void WriteLogLine(const PString& text) {
  const PString name = ActivityLogPath();
  // No log configured: the line is dropped rather than written to a file
  // with an empty name.
  if (name.empty()) return;

  std::string line = "> ";
  if (!door.config.Get(config::shortLogLines)) {
    // Day and month name ("05-Mar"), whatever date format the caller uses.
    line += FormatDate(DateString(), 4).substr(0, 6).view();
    line += ' ';
    line += TimeString(true, false).view();
    line += " RA";
    line += PadLeftWith(IntToStr(door.nodeNumber), 2, '0').view();
    line += ' ';
  } else {
    line += TimeString(true, false).view();
    line += "  ";
  }
  // The text often carries a caller's or a BBS's words: a control byte in
  // it would act on the terminal of whoever reads the log (or end the line
  // early), so each becomes a '?'.
  for (char c : text.view()) line += IsControlByte(static_cast<uint8_t>(c)) ? '?' : c;
  line += "\r\n";
  // One write in append mode, so lines from several nodes never interleave.
  // Any failure is dropped: the log must never stop the door.
  (void)platform::TheFiles().AppendToFile(name.str(), line.data(), line.size());
}

}  // namespace qova::rt
