// CHAIN.TXT, of which the door reads
//   2 handle   3 real name   8 date of the last call   9-10 window columns
//   and rows   11 security level   14 ANSI (1/0)   16 time allowed, seconds
//   21 "KB" (local) or the connect speed   22 COM port (0: local)   23 BBS name
//   27 kilobytes uploaded   28 files uploaded   29 kilobytes downloaded
//   30 files downloaded
// The rest (user number, age, gender, gold, directories, logs) have no
// place in the caller's record.
#include "door/chain_txt.h"

#include "door/drop_file_fields.h"
#include "door/drop_file_record.h"

namespace qova::rt {

namespace {

enum Line {
  kHandle = 2, kRealName, kLastCallDate = 8, kColumns, kRows, kSecurity, kAnsi = 14, kSecondsAllowed = 16,
  kSpeed = 21, kComPort, kBbsName, kKilobytesUp = 27, kFilesUp, kKilobytesDown, kFilesDown,
};

constexpr int64_t kMaxCount = 99999999;

}  // namespace

bool ReadChainTxt(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  const DropFileFields f(lines);
  int64_t columns = 0, rows = 0, security = 0, ansi = 0, seconds = 0, baud = 0, port = 0;
  int64_t kilobytesUp = 0, filesUp = 0, kilobytesDown = 0, filesDown = 0;
  const char* kSide = "a number from 1 to 999";
  if (!f.NeededNumber(kColumns, "screen columns", 1, kMostWindowSide, kSide, &columns, problem) ||
      !f.NeededNumber(kRows, "screen rows", 1, kMostWindowSide, kSide, &rows, problem) ||
      !f.NeededNumber(kSecurity, "security level", 0, 65535, "a level from 0 to 65535", &security, problem) ||
      !f.NeededNumber(kAnsi, "ANSI", 0, 1, "1 (ANSI) or 0", &ansi, problem) ||
      !f.NeededNumber(kSecondsAllowed, "time allowed", 0, 65535 * 60, "seconds from 0 to 3932100", &seconds,
                      problem) ||
      !f.NeededNumber(kComPort, "COM port", 0, 8, "a COM port from 0 (local) to 8", &port, problem))
    return false;
  // "KB" (the keyboard) is a local call's speed.
  if (f.WordOf(kSpeed, {"KB"}) != 0 &&
      !f.Number(kSpeed, "connect speed", 0, kMaxCount, "KB (local) or a speed in bit/s", &baud, problem))
    return false;
  if (!f.Number(kKilobytesUp, "kilobytes uploaded", 0, kMaxCount, "kilobytes", &kilobytesUp, problem) ||
      !f.Number(kFilesUp, "files uploaded", 0, kMaxCount, "a count of files", &filesUp, problem) ||
      !f.Number(kKilobytesDown, "kilobytes downloaded", 0, kMaxCount, "kilobytes", &kilobytesDown, problem) ||
      !f.Number(kFilesDown, "files downloaded", 0, kMaxCount, "a count of files", &filesDown, problem))
    return false;
  if (port != 0 && CallerName(f, kRealName, kHandle).empty())
    return DropFileLineProblem(f, kRealName, "real name", "the caller's name (or a handle on line 2)", problem);

  DropFileCall c;
  c.kind = DropFileKind::kChainTxt;
  c.bbsName = f.Text(kBbsName);
  c.caller = NewDropFileRecord();
  SetComPortLine(&c, static_cast<int>(port), baud);
  c.caller.Set(exitinfo::userName, CallerName(f, kRealName, kHandle));
  c.caller.Set(exitinfo::handle, f.Text(kHandle));
  c.caller.Set(exitinfo::security, static_cast<uint16_t>(security));
  c.caller.Set(exitinfo::lastDate, f.Date(kLastCallDate));
  SetTimeLeft(&c.caller, seconds / 60);
  SetEmulation(&c.caller, ansi == 1 ? Emulation::kAnsi : Emulation::kPlain);
  SetWindow(&c, columns, rows);
  c.caller.Set(exitinfo::uploadsK, static_cast<int32_t>(kilobytesUp));
  c.caller.Set(exitinfo::uploads, static_cast<int32_t>(filesUp));
  c.caller.Set(exitinfo::downloadsK, static_cast<int32_t>(kilobytesDown));
  c.caller.Set(exitinfo::downloads, static_cast<int32_t>(filesDown));
  *call = c;
  return true;
}

}  // namespace qova::rt
