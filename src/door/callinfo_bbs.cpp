// CALLINFO.BBS, of which the door reads
//   1 name   2 speed code   3 calling from   4 security level   5 minutes left
//   6 COLOR or MONO   17 phone number   22 times on   23 lines per page
//   25 uploads   26 downloads   28 LOCAL or REMOTE   29 COM port (COM0: local)
//   30 birth date   35 node
// Line 7, the caller's password, is never read: it reaches no record, log
// or message.
#include "door/callinfo_bbs.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

enum Line {
  kName = 1, kSpeedCode, kLocation, kSecurity, kMinutesLeft, kColour, kPhone = 17, kTimesOn = 22,
  kLinesPerPage, kUploads = 25, kDownloads, kLocalOrRemote = 28, kComPort, kBirthDate, kNode = 35,
};

constexpr int64_t kMaxCount = 99999999;

// The connect speed of each speed code; code 5 is a local call.
constexpr int64_t kSpeedOfCode[] = {2400, 300, 1200, 9600, 19200, 0};

}  // namespace

bool ReadCallInfoBbs(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  int64_t speedCode = 0, security = 0, minutes = 0, timesOn = 0, linesPerPage = 0, uploads = 0, downloads = 0;
  int64_t node = 0;
  int colour = 0, where = 0;
  if (!f.NeededNumber(kSpeedCode, "speed code", 0, 5, "0 to 4 (2400 to 19200 bit/s) or 5 (local)", &speedCode,
                      problem) ||
      !f.NeededNumber(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.NeededNumber(kMinutesLeft, "minutes left", 0, 65535, "minutes from 0 to 65535", &minutes, problem) ||
      !f.Word(kColour, "colour", {"MONO", "COLOR"}, "COLOR or MONO", &colour, problem) ||
      !f.Number(kTimesOn, "times on", 0, kMaxCount, "a count of calls", &timesOn, problem) ||
      !f.Number(kLinesPerPage, "lines per page", 0, 255, "lines from 0 to 255", &linesPerPage, problem) ||
      !f.Number(kUploads, "uploads", 0, kMaxCount, "a count of files", &uploads, problem) ||
      !f.Number(kDownloads, "downloads", 0, kMaxCount, "a count of files", &downloads, problem) ||
      !f.Word(kLocalOrRemote, "local or remote", {"", "LOCAL", "REMOTE"}, "LOCAL or REMOTE", &where, problem) ||
      !f.Number(kNode, "node number", 0, 255, "a node from 1 to 255", &node, problem))
    return false;
  const int port = ComPortOf(f.Raw(kComPort), 8);
  if (port < 0) return DropFileLineProblem(f, kComPort, "COM port", "COM0 (local) to COM8", problem);
  // Any of the three saying so makes the call local.
  const bool local = port == 0 || where == 1 || speedCode == 5;
  if (!local && f.Text(kName).empty())
    return DropFileLineProblem(f, kName, "name", "the caller's name", problem);

  DropFileCall c;
  c.kind = DropFileKind::kCallInfoBbs;
  c.node = node == 0 ? 1 : static_cast<uint8_t>(node);
  c.caller = NewDropFileRecord();
  SetComPortLine(&c, local ? 0 : port, kSpeedOfCode[speedCode]);
  c.caller.Set(exitinfo::userName, f.Text(kName));
  c.caller.Set(exitinfo::location, f.Text(kLocation));
  c.caller.Set(exitinfo::voicePhone, f.Text(kPhone));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  c.caller.Set(exitinfo::timesCalled, static_cast<int32_t>(timesOn));
  c.caller.Set(exitinfo::birthDate, f.Date(kBirthDate));
  SetTimeLeft(&c.caller, minutes);
  SetEmulation(&c.caller, colour == 1 ? Emulation::kAnsi : Emulation::kPlain);
  if (linesPerPage != 0) c.caller.Set(exitinfo::screenLength, static_cast<uint16_t>(linesPerPage));
  c.caller.Set(exitinfo::uploads, static_cast<int32_t>(uploads));
  c.caller.Set(exitinfo::downloads, static_cast<int32_t>(downloads));
  *call = c;
  return true;
}

}  // namespace qova::rt
