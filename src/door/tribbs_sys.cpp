// TRIBBS.SYS, of which the door reads
//   2 name   4 security level   6 ANSI (Y/N)   7 minutes left   8 phone number
//   9 calling from   10 birth date   11 node   12 COM port (0: local)
//   13 connect speed   17 BBS name
// Line 3, the caller's password, is never read: it reaches no record, log
// or message.
#include "door/tribbs_sys.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

enum Line {
  kName = 2, kSecurity = 4, kAnsi = 6, kMinutesLeft, kPhone, kLocation, kBirthDate, kNode, kComPort, kSpeed,
  kBbsName = 17,
};

}  // namespace

bool ReadTriBbsSys(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  int64_t security = 0, minutes = 0, node = 0, port = 0, baud = 0;
  int ansi = 0;
  if (!f.NeededNumber(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.Word(kAnsi, "ANSI", {"N", "Y"}, "Y or N", &ansi, problem) ||
      !f.NeededNumber(kMinutesLeft, "minutes left", 0, 65535, "minutes from 0 to 65535", &minutes, problem) ||
      !f.Number(kNode, "node number", 0, 255, "a node from 1 to 255", &node, problem) ||
      !f.NeededNumber(kComPort, "COM port", 0, 8, "a COM port from 0 (local) to 8", &port, problem) ||
      !f.Number(kSpeed, "connect speed", 0, 99999999, "a speed in bit/s", &baud, problem))
    return false;
  if (port != 0 && f.Text(kName).empty())
    return DropFileLineProblem(f, kName, "name", "the caller's name", problem);

  DropFileCall c;
  c.kind = DropFileKind::kTriBbsSys;
  c.node = node == 0 ? 1 : static_cast<uint8_t>(node);
  c.bbsName = f.Text(kBbsName);
  c.caller = NewDropFileRecord();
  SetComPortLine(&c, static_cast<int>(port), baud);
  c.caller.Set(exitinfo::userName, f.Text(kName));
  c.caller.Set(exitinfo::location, f.Text(kLocation));
  c.caller.Set(exitinfo::voicePhone, f.Text(kPhone));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  c.caller.Set(exitinfo::birthDate, f.Date(kBirthDate));
  SetTimeLeft(&c.caller, minutes);
  SetEmulation(&c.caller, ansi == 1 ? Emulation::kAnsi : Emulation::kPlain);
  *call = c;
  return true;
}

}  // namespace qova::rt
