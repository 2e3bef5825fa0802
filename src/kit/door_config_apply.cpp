// A door's keyword file put in place for the call.
#include "comm/terminal.h"
#include "kit/door_end.h"
#include "qova/config.h"
#include "qova/door.h"
#include "services/activity_log.h"
#include "sysop/watchdogs.h"

namespace qova {

// Works from the settings of the last Read, so call it after that. A setting that is zero, empty
// or unset changes nothing.
void DoorConfig::Apply() const {
  rt::kit::CallGoesOn();
  const DoorSettings& s = settings_;
  if (s.maxMinutes > 0) {
    const int left = CurrentCaller().minutesLeft;
    // Only ever shortens the call: with a limit of 60, a caller with 90 minutes gets -30, and one
    // with 45 keeps them.
    if (left > s.maxMinutes) rt::AdjustTime(static_cast<int16_t>(s.maxMinutes - left));
  }
  if (s.inactivityMinutes > 0) {
    const int most = s.inactivityMinutes;
    // The limit is captured by value because the hook runs after this function has returned.
    SetInactivityHook([most](std::uint16_t idle) { return idle >= most; });
  }
  if (s.emulation) {
    rt::SetEmulation(*s.emulation == Emulation::Avatar ? rt::Emulation::kAvatar
                     : *s.emulation == Emulation::Ansi ? rt::Emulation::kAnsi
                                                       : rt::Emulation::kPlain);
  }
  if (!s.logFile.empty()) {
    // A name alone lives in the door's directory.
    rt::SetDoorLogFile(rt::PString(s.logFile.find('/') == std::string::npos ? DoorDirectory() + s.logFile : s.logFile));
  }
  if (s.pageHours) SetPageHours(s.pageHours);
  for (const DoorSettings::HotKey& hotKey : s.hotKeys) {
    // Copied into the key's action, which may run when this DoorConfig no longer exists.
    const std::string command = hotKey.command;
    SetSysopHotKey(hotKey.key, [command] { RunProgram(command); });
  }
}

}  // namespace qova
