// A door's own configuration file: a small keyword file the sysop edits,
// one "Keyword = value" a line, read with the system's INI parser (libinih).
// A ';' or '#' at the start of a line, or a ';' after a blank, begins a
// comment; keywords are the same in any case; a line that starts with a
// blank continues the line above (and so gives its keyword twice). The
// kit's keywords:
//   DoorName = Rumour Mill       the door's name as the sysop calls it
//   LogFile = /srv/bbs/door.log  the door's own activity log instead of
//                                the BBS's ("*N" the node number; a name
//                                alone in the door's directory)
//   MaxMinutes = 30              the most minutes of a call in the door
//                                (1 to 1440; the BBS's time when less)
//   InactivityMinutes = 5        idle minutes that end the call (1 to 240)
//   PageHours = 08:00-22:30      when the caller may page the sysop (the
//                                end may be before the start: overnight;
//                                "24:00" ends at midnight)
//   Emulation = ANSI             ANSI, AVATAR or PLAIN whatever the BBS says
//   HotKey = AltW /srv/bbs/bin/wipe *N
//                                a sysop's key (AltA to AltZ, AltF1 to
//                                AltF10) and the command it runs
//                                (RunProgram's template); one line per key
// and the door's own keywords (AddKeyword). Any other keyword, a keyword
// given twice, a bad value, a keyword in a [section], a line that is not a
// keyword line (only the first such line is told) and a line of more than
// 198 characters are errors, each told with the file and its line.
#pragma once

#include <climits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qova/door.h"
#include "qova/node.h"

namespace qova {

// The kit's keywords as read; what the file does not give stays as here.
struct DoorSettings {
  std::string doorName{};
  std::string logFile{};
  int maxMinutes = 0;         // 0: the BBS's time
  int inactivityMinutes = 0;  // 0: the kit's own rule
  std::optional<PageHours> pageHours{};
  std::optional<Emulation> emulation{};
  struct HotKey {
    ExtendedKey key;
    std::string command;
  };
  std::vector<HotKey> hotKeys{};
};

// One keyword of the door's own.
struct ConfigKeyword {
  enum class Kind { Text, Number, YesNo };
  std::string name{};  // letters and digits, as the sysop writes it
  Kind kind = Kind::Text;
  std::string defaultValue{};  // when the file does not give it
  // A Number's range; a YesNo takes Yes or No (also True/False, On/Off, 1/0).
  int minimum = INT_MIN, maximum = INT_MAX;
};

class DoorConfig {
 public:
  // Declares a keyword of the door's own, before Read.
  void AddKeyword(const ConfigKeyword& keyword);

  // Reads the file (a name alone is looked for in the door's directory; it
  // may be called before StartDoor, as in the door's --check) and says
  // whether it was read without an error. Read again, it starts afresh.
  bool Read(const std::string& path);
  // Every error of the last Read as "FILE:LINE: what is wrong" (a file that
  // cannot be read: "FILE: not found" or its reason; one of more than 64 KiB
  // is not read), in line order.
  const std::vector<std::string>& Errors() const { return errors_; }

  const DoorSettings& Settings() const { return settings_; }
  // A door keyword's value as read, or its default. A name never declared
  // throws std::invalid_argument.
  std::string Text(std::string_view name) const;
  int Number(std::string_view name) const;
  bool YesNo(std::string_view name) const;

  // What the last Read found, for the door's --check: "FILE:" then one line
  // per keyword given ("  MaxMinutes = 30"), then the errors.
  std::vector<std::string> Report() const;

  // Puts the kit's keywords in place for the call, after StartDoor: the
  // call's time cut to MaxMinutes, the inactivity cut-off (InactivityMinutes,
  // without a warning), the forced emulation, the log file, the hot keys
  // and the paging hours (SetPageHours).
  void Apply() const;

 private:
  struct Given {
    int line;
    std::string name, value;
  };
  std::string path_{};
  std::vector<ConfigKeyword> keywords_{};
  std::vector<Given> given_{};
  std::vector<std::string> errors_{};
  DoorSettings settings_{};
};

}  // namespace qova
