// System codes (^K and one character): the BBS's own figures, the clock and
// the message base files MSGINFO.BBS and USERS.BBS.
#include <array>
#include <string>

#include "core/clock_text.h"
#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "services/date_format.h"
#include "services/language.h"
#include "sysop/code_texts.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace sysop {
namespace {

constexpr uint16_t kPromptSunday = 251;  // 251..257: Sunday..Saturday
constexpr std::size_t kMsgInfoRecord = 6;
constexpr int64_t kUserRecord = 1016;

// Opens a file of the message base for reading, deny-write; false when it
// cannot be opened. Once it is open every error on it is fatal.
bool OpenMessageBaseFile(const char* name, bbsfiles::File* file) {
  PString path = AddBackslash(door.config.Get(config::msgBasePath)) + PString(name);
  return file->Open(path, platform::Access::kRead, platform::Share::kDenyWrite) == platform::dos_error::kOk;
}

// Word i (0 lowest, 1 highest, 2 total) of MSGINFO.BBS's first record;
// "0" when the file cannot be opened. A record shorter than its 6 bytes is
// a read error.
PString MsgInfoWord(int i) {
  bbsfiles::File file;
  if (!OpenMessageBaseFile("MsgInfo.Bbs", &file)) return "0";
  std::array<uint8_t, kMsgInfoRecord> rec{};
  std::size_t got = 0;
  CheckIo(platform::TheFiles().ReadFile(file.Handle(), rec.data(), rec.size(), &got));
  if (got < rec.size()) RunError(platform::dos_error::kDiskReadError);
  file.Close();
  return IntToStr(rec[2 * i] | (rec[2 * i + 1] << 8));
}

// Whole user records in USERS.BBS; "0" when it cannot be opened.
PString UserCount() {
  bbsfiles::File file;
  if (!OpenMessageBaseFile("Users.Bbs", &file)) return "0";
  int64_t size = 0;
  CheckIo(platform::TheFiles().FileSize(file.Handle(), &size));
  file.Close();
  return IntToStr(static_cast<int32_t>(size / kUserRecord));
}

PString WeekdayName() { return GetPrompt(static_cast<uint16_t>(kPromptSunday + platform::TheClock().Date().weekday)); }

}  // namespace

PString SystemCodeText(uint8_t u) {
  const auto& ei = door.exitInfo;
  switch (u) {
    case '1': return IntToStr(ei.Get(exitinfo::msgArea));
    case '2': return IntToStr(ei.Get(exitinfo::fileArea));
    case 'A': return IntToStr(ei.Get(exitinfo::totalCalls));
    case 'B': return ei.Get(exitinfo::lastCaller);
    case 'C': return MsgInfoWord(2);
    case 'D': return MsgInfoWord(0);
    case 'E': return MsgInfoWord(1);
    case 'F': return IntToStr(ei.Get(exitinfo::shownCount));
    case 'G': return WeekdayName();
    case 'S': return WeekdayName().substr(0, 3);
    case 'H': return UserCount();
    case 'I': return TimeString(false, false);
    case 'J': return FormatDate(DateString(), 0);
    case 'M': return IntToStr(ei.Get(exitinfo::elapsed));
    case 'N':
    case 'P': return "00";
    case 'O': return IntToStr(ei.Get(exitinfo::timeLimit));
    case 'R': return IntToStr(ei.Get(exitinfo::baud));
    case 'V': return ei.Get(exitinfo::eventStartTime);
    case 'W': return PadLeftWith(IntToStr(door.nodeNumber), 2, '0');
    default: return {};
  }
}

}  // namespace sysop

}  // namespace qova::rt
