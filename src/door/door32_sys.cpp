// DOOR32.SYS, line by line:
//   1 comm type (0 local, 1 serial, 2 telnet)   2 comm handle   3 baud rate
//   4 BBS software   5 user record   6 real name   7 handle   8 security
//   9 minutes left   10 emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 max graphics)
//   11 node
#include "door/door32_sys.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

enum Line {
  kCommType = 1, kCommHandle, kBaud, kBbsSoftware, kUserRecord, kRealName, kHandle,
  kSecurity, kTimeLeft, kEmulation, kNode,
};

// RIP and max-graphics terminals understand ANSI; the door draws no RIP.
Emulation EmulationOf(int64_t code) {
  switch (code) {
    case 0: return Emulation::kPlain;
    case 2: return Emulation::kAvatar;
    default: return Emulation::kAnsi;
  }
}

}  // namespace

bool ReadDoor32Sys(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  const char* kCommExpected = "0 (local), 1 (serial) or 2 (telnet)";
  int64_t commType = 0, handle = 0, baud = 0, security = 0, minutes = 0, emulation = 0, node = 0;
  // The comm type is the one line the door cannot guess.
  if (f.Raw(kCommType).empty()) return DropFileLineProblem(f, kCommType, "comm type", kCommExpected, problem);
  if (!f.Number(kCommType, "comm type", 0, 2, kCommExpected, &commType, problem) ||
      !f.Number(kCommHandle, "comm handle", -1, 99999999, "a descriptor number", &handle, problem) ||
      !f.Number(kBaud, "baud rate", 0, 99999999, "a speed in bit/s", &baud, problem) ||
      !f.Number(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.Number(kTimeLeft, "time left", 0, 65535, "minutes from 0 to 65535", &minutes, problem) ||
      !f.Number(kEmulation, "emulation", 0, 4, "0 (ASCII), 1 (ANSI), 2 (AVATAR), 3 (RIP) or 4", &emulation,
                problem) ||
      !f.Number(kNode, "node number", 0, 255, "a node from 1 to 255", &node, problem))
    return false;

  if (commType != 0 && CallerName(f, kRealName, kHandle).empty())
    return DropFileLineProblem(f, kRealName, "real name", "the caller's name (or a handle on line 7)", problem);
  DropFileCall c;
  c.kind = DropFileKind::kDoor32Sys;
  c.line = commType == 0 ? CallerLine::kLocal : commType == 1 ? CallerLine::kSerial : CallerLine::kTelnet;
  c.handle = static_cast<int32_t>(handle);
  // The line is the door's COM1, unless the call is local.
  c.comPort = commType == 0 ? 0 : 1;
  c.node = node == 0 ? 1 : static_cast<uint8_t>(node);
  c.bbsName = f.Text(kBbsSoftware);

  c.caller = NewDropFileRecord();
  // A local call has speed 0 in the record, as EXITINFO.BBS marks one.
  c.caller.Set(exitinfo::baud, commType == 0 ? uint16_t{0} : Saturated16(baud));
  c.caller.Set(exitinfo::userName, CallerName(f, kRealName, kHandle));
  c.caller.Set(exitinfo::handle, f.Text(kHandle));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  SetTimeLeft(&c.caller, minutes);
  SetEmulation(&c.caller, EmulationOf(emulation));
  *call = c;
  return true;
}

}  // namespace qova::rt
