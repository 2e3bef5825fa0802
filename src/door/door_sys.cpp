// DOOR.SYS: 52 lines, of which the door reads
//   1 port (COM0: local, COM1: ... COM8:)   2 baud rate   4 node
//   10 name   11 location   12 home phone   13 data phone   15 security
//   16 times on   17 last call date   19 minutes left   20 graphics (GR, NG, RIP, 7E)
//   21 screen length   28 uploads   29 downloads   30 kilobytes downloaded today
//   31 daily kilobyte limit   32 birth date   36 handle
// Line 35, the sysop's name, has no place in the caller's record.
#include "door/door_sys.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

enum Line {
  kPort = 1, kBaud = 2, kNode = 4, kName = 10, kLocation = 11, kHomePhone = 12, kDataPhone = 13,
  kSecurity = 15, kTimesOn = 16, kLastCallDate = 17, kMinutesLeft = 19, kGraphics = 20,
  kScreenLength = 21, kUploads = 28, kDownloads = 29, kKilobytesToday = 30, kDailyKilobytes = 31,
  kBirthDate = 32, kHandle = 36,
};

constexpr int64_t kMaxCount = 99999999;

// GR (ANSI) and RIP draw ANSI, NG and 7E (seven-bit) are plain; an empty
// line is plain. False for anything else.
bool GraphicsOf(const PString& text, Emulation* emulation) {
  const PString g = UpperCase(text);
  if (g == PString("GR") || g == PString("RIP")) {
    *emulation = Emulation::kAnsi;
  } else if (g.empty() || g == PString("NG") || g == PString("7E")) {
    *emulation = Emulation::kPlain;
  } else {
    return false;
  }
  return true;
}

}  // namespace

bool ReadDoorSys(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  const int port = ComPortOf(f.Raw(kPort), 8);
  if (port < 0) return DropFileLineProblem(f, kPort, "port", "COM0: (local) to COM8:", problem);
  Emulation emulation = Emulation::kPlain;
  if (!GraphicsOf(f.Raw(kGraphics), &emulation))
    return DropFileLineProblem(f, kGraphics, "graphics", "GR, NG, RIP or 7E", problem);
  int64_t baud = 0, node = 0, security = 0, timesOn = 0, minutes = 0, screenLength = 0;
  int64_t uploads = 0, downloads = 0, kilobytesToday = 0, dailyKilobytes = 0;
  if (!f.Number(kBaud, "baud rate", 0, kMaxCount, "a speed in bit/s", &baud, problem) ||
      !f.Number(kNode, "node number", 0, 255, "a node from 1 to 255", &node, problem) ||
      !f.Number(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.Number(kTimesOn, "times on", 0, kMaxCount, "a count of calls", &timesOn, problem) ||
      !f.Number(kMinutesLeft, "minutes left", 0, 65535, "minutes from 0 to 65535", &minutes, problem) ||
      !f.Number(kScreenLength, "screen length", 0, 255, "lines from 0 to 255", &screenLength, problem) ||
      !f.Number(kUploads, "uploads", 0, kMaxCount, "a count of files", &uploads, problem) ||
      !f.Number(kDownloads, "downloads", 0, kMaxCount, "a count of files", &downloads, problem) ||
      !f.Number(kKilobytesToday, "kilobytes today", 0, kMaxCount, "kilobytes", &kilobytesToday, problem) ||
      !f.Number(kDailyKilobytes, "daily kilobytes", 0, kMaxCount, "kilobytes", &dailyKilobytes, problem))
    return false;

  if (port != 0 && CallerName(f, kName, kHandle).empty())
    return DropFileLineProblem(f, kName, "name", "the caller's name (or a handle on line 36)", problem);
  DropFileCall c;
  c.kind = DropFileKind::kDoorSys;
  c.line = port == 0 ? CallerLine::kLocal : CallerLine::kSerial;
  c.comPort = static_cast<uint8_t>(port);
  c.node = node == 0 ? 1 : static_cast<uint8_t>(node);

  c.caller = NewDropFileRecord();
  c.caller.Set(exitinfo::baud, port == 0 ? uint16_t{0} : Saturated16(baud));
  c.caller.Set(exitinfo::userName, CallerName(f, kName, kHandle));
  c.caller.Set(exitinfo::location, f.Text(kLocation));
  c.caller.Set(exitinfo::voicePhone, f.Text(kHomePhone));
  c.caller.Set(exitinfo::dataPhone, f.Text(kDataPhone));
  c.caller.Set(exitinfo::handle, f.Text(kHandle));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  c.caller.Set(exitinfo::timesCalled, static_cast<int32_t>(timesOn));
  c.caller.Set(exitinfo::lastDate, f.Date(kLastCallDate));
  c.caller.Set(exitinfo::birthDate, f.Date(kBirthDate));
  SetTimeLeft(&c.caller, minutes);
  SetEmulation(&c.caller, emulation);
  // A board that leaves the screen length out gets the record's 24 lines.
  if (screenLength != 0) c.caller.Set(exitinfo::screenLength, static_cast<uint16_t>(screenLength));
  c.caller.Set(exitinfo::uploads, static_cast<int32_t>(uploads));
  c.caller.Set(exitinfo::downloads, static_cast<int32_t>(downloads));
  // DOOR.SYS has no kilobytes in all; today's are what the status page can show.
  c.caller.Set(exitinfo::downloadsK, static_cast<int32_t>(kilobytesToday));
  c.caller.Set(exitinfo::downloadLimit, Saturated16(dailyKilobytes));
  *call = c;
  return true;
}

}  // namespace qova::rt
