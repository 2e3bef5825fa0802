// DOORFILE.SR, all of whose lines the door reads:
//   1 name or handle   2 ANSI (1, 0, -1 not known)   3 IBM characters (1, 0,
//   -1 not known)   4 screen rows   5 connect speed   6 COM port (0: local)
//   7 time limit in minutes (-1 not known)   8 real name
#include "door/doorfile_sr.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

enum Line { kHandle = 1, kAnsi, kIbmCharacters, kRows, kSpeed, kComPort, kMinutes, kRealName };

constexpr const char* kYesNoUnknown = "1 (yes), 0 (no) or -1 (not known)";

}  // namespace

bool ReadDoorFileSr(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  int64_t ansi = 0, ibm = 0, rows = 0, baud = 0, port = 0, minutes = 0;
  if (!f.NeededNumber(kAnsi, "ANSI", -1, 1, kYesNoUnknown, &ansi, problem) ||
      !f.NeededNumber(kIbmCharacters, "IBM characters", -1, 1, kYesNoUnknown, &ibm, problem) ||
      !f.NeededNumber(kRows, "screen rows", 1, kMostWindowSide, "a number from 1 to 999", &rows, problem) ||
      !f.Number(kSpeed, "connect speed", 0, 99999999, "a speed in bit/s", &baud, problem) ||
      !f.NeededNumber(kComPort, "COM port", 0, 4, "a COM port from 0 (local) to 4", &port, problem) ||
      !f.NeededNumber(kMinutes, "time limit", -1, 65535, "minutes from 0 to 65535, or -1 (not known)", &minutes,
                      problem))
    return false;
  if (port != 0 && CallerName(f, kRealName, kHandle).empty())
    return DropFileLineProblem(f, kHandle, "name", "the caller's name or handle", problem);

  DropFileCall c;
  c.kind = DropFileKind::kDoorFileSr;
  c.caller = NewDropFileRecord();
  SetComPortLine(&c, static_cast<int>(port), baud);
  c.caller.Set(exitinfo::userName, CallerName(f, kRealName, kHandle));
  c.caller.Set(exitinfo::handle, f.Text(kHandle));
  SetTimeLeft(&c.caller, minutes < 0 ? kUsualMinutes : minutes);
  // A terminal not known to draw ANSI is taken to, as the door's screens
  // need it and nearly every caller's terminal does. The IBM characters
  // line is checked but decides nothing: the line is a COM port, and its
  // DOOR_COM<n> options say how the caller's characters go.
  SetEmulation(&c.caller, ansi == 0 ? Emulation::kPlain : Emulation::kAnsi);
  // The file says only the rows; the columns stay not said.
  SetWindow(&c, 0, rows);
  *call = c;
  return true;
}

}  // namespace qova::rt
