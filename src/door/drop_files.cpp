// The caller's drop files. EXITINFO.BBS is read at start-up and after a
// shell, and written back (the existing file only, deny-all, record 0) at the
// end and before a child program; DORINFO1.DEF gives the COM port.
#include "door/drop_files.h"

#include "comm/door_console.h"
#include "core/bbs_file_io.h"
#include "core/clock_text.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/start_door.h"
#include "services/activity_log.h"
#include "services/node_files.h"
#include "util/text_utils.h"

namespace qova::rt {

using platform::Access;
using platform::Share;

void TakeTerminalFromRecord() {
  door.ansi = (door.exitInfo.Get(exitinfo::attribute) & exitinfo::kAttrAnsi) != 0;
  door.avatar = (door.exitInfo.Get(exitinfo::attribute2) & exitinfo::kAttr2Avatar) != 0;
}

void ReadExitInfo() {
  if (door.bbsKind != kBbsRemoteAccess && !door.exitInfoWritten) return;
  bbsfiles::File h;
  if (int error = h.Open(door.exitInfoPath, Access::kRead, Share::kDenyWrite); error != platform::dos_error::kOk) {
    WriteLn(PString("\xFE Error opening EXITINFO.BBS! (READ)"));
    TellBbsWhyStopping(door.exitInfoPath + " cannot be opened (DOS error " + IntToStr(error) + ")");
    EndDoor(0);
  }
  // A short file leaves the rest of the image as it was (zero at start-up,
  // the values before a shell afterwards).
  bbsfiles::ReadUpTo(h, door.exitInfo.data(), exitinfo::kSize);
  h.Close();
  if (door.exitInfo.Get(exitinfo::timeLimit) == 0) door.exitInfo.Set(exitinfo::timeLimit, 1);
  TakeTerminalFromRecord();
  door.exitInfoLoaded = true;
}

void WriteExitInfo() {
  // A board's DOOR32.SYS or DOOR.SYS is never read back: nothing to write.
  if (door.bbsKind == kBbsDropFile) return;
  if (!door.exitInfoLoaded) EndDoor(0);
  bbsfiles::File h;
  // The BBS made the file; the door only ever rewrites it.
  if (const int error = h.Open(door.exitInfoPath, Access::kReadWrite, Share::kDenyAll);
      error != platform::dos_error::kOk) {
    WriteLn(PString("Error while opening: ") + door.exitInfoPath + PString(" (Write)"));
    WriteLn(PString("Please check this out and run again."));
    Write(PString("\x07\x07\x07"));
    // The caller's line is gone by now and a headless door's screen is seen
    // by nobody: the BBS's log and the activity log are told as well, for
    // the BBS goes on with the record as it was before the call.
    const PString why = error == platform::dos_error::kSharingViolation
                            ? PString("another process holds a lock on it")
                            : PString("DOS error ") + IntToStr(error);
    const PString reason = door.exitInfoPath + " was not written back (" + why + ")";
    TellBbsWhyStopping(reason);
    WriteLogLine(reason);
    EndDoor(0);
  }
  door.exitInfo.Set(exitinfo::timeOfCreation, TimeString(false, false));
  // Record 0 only: anything a longer file has past it stays as it was.
  CheckIo(platform::TheFiles().SeekFile(h.Handle(), 0));
  CheckIo(platform::TheFiles().WriteFile(h.Handle(), door.exitInfo.data(), exitinfo::kSize));
  h.Close();
  door.exitInfoWritten = true;
}

void ReadDorInfo() {
  PString dir = door.config.Get(config::multiNode) ? door.startDirSlash : door.raPath;
  bbsfiles::File h;
  if (bbsfiles::OpenFirst({dir + "DorInfo1.Def"}, Access::kRead, Share::kDenyWrite, &h)) {
    bbsfiles::LineReader reader(h);
    PString line;
    for (int i = 0; i < 4; ++i) {
      if (!reader.ReadLine(&line, 80)) line.clear();
    }
    // "COMn": the fourth character is the port digit. A line too short to
    // have one means no port (COM 0).
    door.comPort = line.size() >= 4 ? static_cast<uint8_t>(line[3] - 48) : 0;
    h.Close();
  }
  FindUserOnRecord();
}

}  // namespace qova::rt
