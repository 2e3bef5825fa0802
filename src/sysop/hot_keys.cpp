// The sysop's hot keys: extended keys of the local keyboard that act on the
// call instead of reaching the door. The key poll looks a local extended key
// up in this table and runs its handler (with the hot keys and the
// abort keys off meanwhile); keys from the caller never reach the table.
#include "sysop/hot_keys.h"

#include <array>
#include <utility>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "services/activity_log.h"
#include "services/display_file.h"
#include "services/language.h"
#include "services/node_files.h"
#include "services/security_limits.h"
#include "sysop/chat.h"
#include "sysop/status_line.h"
#include "sysop/watchdogs.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

constexpr uint16_t kPromptLockedOut = 37;
constexpr uint16_t kPromptRunningCommand = 473;
constexpr int kNoiseLength = 51;

void RedrawStatusPage() { ShowStatusPage(static_cast<uint8_t>(StatusPage() + 10)); }

// A key straight from the local keyboard, without the poll: the watchdogs
// do not run and the caller's keys wait meanwhile. An extended key is read
// whole and given as 0, so its scan code (Up is 72, "H") never passes for a
// letter or digit the prompt is waiting for.
uint8_t ReadLocalKeyDirect() {
  auto& host = platform::TheHost();
  host.Console().Present(true);  // the sysop sees the prompt just written to the status rows
  uint8_t k = host.Console().LocalReadKey();
  if (k == 0) host.Console().LocalReadKey();
  return k;
}

// Alt-Q: back to the BBS; the exit handler writes the caller's record back.
void QuitToBbs() { EndDoor(0); }

// Alt-H: a local call simply ends; a remote caller is hung up by dropping
// DTR, and the carrier watchdog ends the door at the next poll.
void HangUp() {
  if (door.localOnly) EndDoor(0);
  SetDtr(false);
}

// Alt-J: the command interpreter, the caller told that the sysop has gone.
void DosShell() {
  Write(door.shellLeaveText);
  auto saved = SaveScreen(1, 1, 80, 25);
  ShowStatusPage(10);
  platform::TheConsole().Screen().ClrScr(comm::LocalAttr());
  if (CommandRunner* runner = Upward().commandRunner) runner->Run(door.config.Get(config::shellViaHook) ? "*C*M" : "*C");
  // The whole screen comes back, and with it the status page it showed.
  RestoreScreen(std::move(saved));
  Write(door.shellReturnText);
}

// Alt-L: no more access for this caller. Security 0 and no minutes left go
// back to the BBS in the caller's record.
void LockOut() {
  door.exitInfo.Set(exitinfo::security, 0);
  if (!door.localOnly) PurgeOutput();
  SetAbortKeys(PString());
  // Colour 255 then 7 forces the full attribute out to an ANSI or AVATAR caller.
  Write(std::string_view("`A255:`A7:"));
  DoorClrScr();
  if (DisplayFile("LockOut", PString(), false) != 0) WriteLn(GetPrompt(kPromptLockedOut));
  WriteLogLine("User disconnected after lockout message.");
  WaitOutputSent();
  // Every minute left is taken. Above 32767 minutes the step count wraps,
  // but so do the 16-bit minutes: the limit still ends at 0.
  AdjustTime(static_cast<int16_t>(-static_cast<int32_t>(door.exitInfo.Get(exitinfo::timeLimit))));
  SetDtr(false);
  EndDoor(0);
}

// Alt-N: the caller is (no longer) marked to be the sysop's next.
void ToggleSysopNext() {
  door.exitInfo.Set(exitinfo::sysopNext, !door.exitInfo.Get(exitinfo::sysopNext));
  ShowStatusPage(11);
}

// Alt-O: paging by the paging hours, off, or on.
void PagingOptions() {
  auto& host = platform::TheHost();
  host.Console().SpeakerOff();
  uint8_t saved = comm::LocalAttr();
  comm::SetLocalAttr(StatusColour());
  WriteScreenAt(0, 23, PadRight("Paging options: Paging Hours/Off/oN. (H/O/N)", 80));
  WriteScreenAt(0, 24, Replicate(' ', 80));
  comm::SetLocalAttr(saved);

  static constexpr uint8_t kModes[] = {'H', 'O', 'N'};
  for (;;) {
    uint8_t k = UpCaseChar(ReadLocalKeyDirect());
    if (k == kEsc) break;
    bool chosen = false;
    for (uint8_t mode = 0; mode < 3; ++mode) {
      if (k == kModes[mode]) {
        WritePageStatus(static_cast<uint8_t>(mode + 1));
        chosen = true;
      }
    }
    if (chosen) break;
  }
  RedrawStatusPage();
}

// Alt-S: a new security level typed on the status line. The first digit
// starts a new number; Backspace removes the last digit; Enter applies the
// level with its limits, ESC leaves everything as it was.
void NewSecurity() {
  uint8_t saved = comm::LocalAttr();
  comm::SetLocalAttr(StatusColour());
  uint32_t value = door.exitInfo.Get(exitinfo::security);
  bool first = true;
  WriteScreenAt(0, 24, Replicate(' ', 80));
  uint8_t k = 0;
  do {
    WriteScreenAt(0, 23, PadRight("Enter new security: " + IntToStr(static_cast<int32_t>(value)) + "_", 80));
    do {
      k = ReadLocalKeyDirect();
    } while (k != kBackspace && k != kReturn && k != kEsc && !(k >= '0' && k <= '9'));
    if (first && k != kBackspace && k != kReturn) value = 0;
    if (k == kBackspace) {
      value /= 10;
    } else if (k >= '0' && k <= '9') {
      uint32_t next = value * 10 + (k - '0');
      if (next <= 65535) value = next;  // a level above 65535 cannot be typed
    }
    first = false;
  } while (k != kReturn && k != kEsc);
  if (k == kReturn) ApplySecurityLimits(static_cast<uint16_t>(value));
  RedrawStatusPage();
  comm::SetLocalAttr(saved);
}

// Up: one minute more.
void MinuteMore() {
  AdjustTime(1);
  ShowStatusPage(1);
}

// Down: one minute less, charged as a minute of the clock would be, with
// the caller's warnings and the end of the door at 0.
void MinuteLess() {
  CompleteMinute();
  ShowStatusPage(1);
  RunWatchdogs();
}

bool ExcludedFromNoise(uint32_t ch) {
  // Codes the door itself acts on (^A, ^F, ^K, ^L, ^W, ^X, ^Z, the
  // backquote), XON and XOFF, and the starts of AVATAR commands (^V, ^Y).
  switch (ch) {
    case 1: case 6: case 11: case 12: case 17: case 19: case 22: case 23: case 24: case 25: case 26: case 96:
      return true;
    default:
      return false;
  }
}

uint8_t NoiseChar() {
  auto& host = platform::TheHost();
  uint32_t r;
  do {
    // Up to three draws: most characters come out as controls or spaces.
    r = host.Process().Random(255);
    if (r > 32) r = host.Process().Random(255);
    if (r > 32) r = host.Process().Random(255);
  } while (ExcludedFromNoise(r));
  return static_cast<uint8_t>(r);
}

// Alt-G: line noise on both screens and at the caller.
void LineNoise() {
  PString noise;
  for (int i = 0; i < kNoiseLength; ++i) noise.push_back(NoiseChar());
  Write(noise);
}

// The table's own state: a handler per key, and whether the line noise's
// generator has been seeded (once a run).
struct HotKeyTable {
  std::array<SysopKeyHandler, kHotKeyCount> handlers;
  bool randomSeeded = false;
};

HotKeyTable& State() {
  static HotKeyTable state;
  return state;
}

void SeedLineNoise() {
  if (State().randomSeeded) return;
  auto& host = platform::TheHost();
  platform::DosTime t = host.Clock().Time();
  host.Process().SeedRandom(((t.hour * 60u + t.minute) * 60u + t.second) * 100u + t.hundredths);
  State().randomSeeded = true;
}

}  // namespace

void SetHotKey(uint8_t code, SysopKeyHandler handler) {
  if (code < kHotKeyCount) State().handlers[code] = std::move(handler);
}

const SysopKeyHandler& HotKey(uint8_t code) {
  static const SysopKeyHandler none;
  return code < kHotKeyCount ? State().handlers[code] : none;
}

void ResetHotKeys() { State() = HotKeyTable{}; }

bool SysopHotKeys::Handles(uint8_t k) const { return static_cast<bool>(HotKey(k)); }

void SysopHotKeys::Run(uint8_t k) {
  // A copy: the handler may put another in its own place while it runs.
  const SysopKeyHandler handler = HotKey(k);
  if (handler) handler();
}

void InstallSysopHotKeys() {
  auto& table = State().handlers;
  table.fill(nullptr);
  table[kAltQ] = [] { QuitToBbs(); };
  table[kAltO] = [] { PagingOptions(); };
  table[kAltS] = [] { NewSecurity(); };
  table[kAltG] = [] { LineNoise(); };
  table[kAltH] = [] { HangUp(); };
  table[kAltJ] = [] { DosShell(); };
  table[kAltL] = [] { LockOut(); };
  table[kAltN] = [] { ToggleSysopNext(); };
  table[kUp] = [] { MinuteMore(); };
  table[kDown] = [] { MinuteLess(); };
  for (int k = 1; k <= 10; ++k) table[kAltF1 + k - 1] = [k] { RunSysopCommand(k); };
  InstallChatKey();
  SeedLineNoise();
}

void RunSysopCommand(int k) {
  if (k < 1 || k > 10) return;
  PString command = Trim(door.config.Get(config::SysopMacro(k)));
  if (command.empty() || command.front() == '?') return;
  if (command.front() == '#') {
    DisplayFile(command.substr(1), "sS", true);
    return;
  }
  DoorClrScr();
  WriteLn(GetPrompt(kPromptRunningCommand));
  if (CommandRunner* runner = Upward().commandRunner) runner->Run(command);
}

}  // namespace qova::rt
