// Caller codes (^F and one character): the caller's record, yes/no texts of
// its option bits, and the names of the caller's file and message groups.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "core/call_facts.h"
#include "platform/host.h"
#include "services/date_format.h"
#include "services/language.h"
#include "sysop/code_texts.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace sysop {
namespace {

constexpr uint16_t kPromptYes = 117;         // "ON "
constexpr uint16_t kPromptNo = 118;          // "OFF"
constexpr uint16_t kPromptDateFormats = 476;  // + dateFormat
constexpr uint16_t kPromptNobody = 489;
constexpr uint16_t kPromptSexes = 651;  // + sex
constexpr int64_t kGroupRecord = 153;
constexpr std::size_t kGroupNameOffset = 2;

PString YesNo(bool on) { return GetPrompt(on ? kPromptYes : kPromptNo); }

bool Bit(uint8_t byte, int bit) { return (byte >> bit) & 1; }

PString RecordDate(records::Text field) { return FormatDate(door.exitInfo.Get(field), 0); }

// a div (b + 1), as signed 32-bit numbers. A stored count of -1 would make
// the divisor 0: that case divides by 1, as for a caller with no uploads.
// Worked in 64 bits so that no record value can overflow the division.
PString Ratio(int32_t a, int32_t b) {
  int64_t divisor = static_cast<int64_t>(b) + 1;
  if (divisor == 0) divisor = 1;
  int64_t q = static_cast<int64_t>(a) / divisor;
  if (q > INT32_MAX) q = INT32_MAX;
  return IntToStr(static_cast<int32_t>(q));
}

// The name of group g from letter + "GROUPS.RA": the file in the start
// directory, else in the Remote Access directory. Group g is record g - 1
// with g unsigned 16-bit, so group 0 asks for record 65535 (which a real
// group file does not have). Any failure gives the empty text.
PString GroupName(char letter, uint16_t g) {
  auto& host = platform::TheHost();
  const PString name = PString::Char(static_cast<uint8_t>(letter)) + PString("GROUPS.RA");
  int handle = -1;
  bool open = false;
  for (const PString& dir : {door.startDirSlash, door.raPath}) {
    if (host.Files().OpenFile((dir + name).str(), platform::Access::kRead, platform::Share::kDenyWrite, &handle) ==
        platform::dos_error::kOk) {
      open = true;
      break;
    }
  }
  if (!open) return {};
  const uint16_t record = static_cast<uint16_t>(g - 1);
  std::array<uint8_t, kGroupRecord> rec{};
  std::size_t got = 0;
  bool read = host.Files().SeekFile(handle, record * kGroupRecord) == platform::dos_error::kOk &&
              host.Files().ReadFile(handle, rec.data(), rec.size(), &got) == platform::dos_error::kOk &&
              got == rec.size();
  host.Files().CloseFile(handle);
  if (!read) return {};
  // The name's length byte, cut to what the record holds after it.
  std::size_t n = rec[kGroupNameOffset];
  n = std::min(n, rec.size() - kGroupNameOffset - 1);
  return PString::FromBytes(rec.data() + kGroupNameOffset + 1, n);
}

}  // namespace

PString CallerCodeText(uint8_t u) {
  const auto& ei = door.exitInfo;
  const uint8_t attr = ei.Get(exitinfo::attribute);
  const uint8_t attr2 = ei.Get(exitinfo::attribute2);
  switch (u) {
    case 'A': return ei.Get(exitinfo::userName);
    case 'W': {
      PString full = ei.Get(exitinfo::userName);
      std::size_t space = full.find(' ');
      return space == PString::npos ? full : full.substr(0, space);
    }
    case 'B': return ei.Get(exitinfo::location);
    case '$': return ei.Get(exitinfo::address1);
    case '%': return ei.Get(exitinfo::address2);
    case '&': return ei.Get(exitinfo::address3);
    case '3': return ei.Get(exitinfo::handle);
    case ']': return ei.Get(exitinfo::comment);
    case 'C': return "Unknown";
    case 'D': return ei.Get(exitinfo::dataPhone);
    case 'E': return ei.Get(exitinfo::voicePhone);
    case 'G': return ei.Get(exitinfo::lastTime);
    case 'F': return RecordDate(exitinfo::lastDate);
    case '4': return RecordDate(exitinfo::firstDate);
    case '5': return RecordDate(exitinfo::birthDate);
    case '6': return RecordDate(exitinfo::shownDate);
    case 'H':
    case 'I':
    case 'J':
    case 'K': return FlagString(ei.Get(exitinfo::flags, u - 'H'));
    case 'L': return IntToStr(ei.Get(exitinfo::credit));
    case 'M': return IntToStr(ei.Get(exitinfo::msgsPosted));
    case 'N': return IntToStr(ei.Get(exitinfo::lastRead));
    case 'O': return IntToStr(ei.Get(exitinfo::security));
    case 'P': return IntToStr(ei.Get(exitinfo::timesCalled));
    case 'Q': return IntToStr(ei.Get(exitinfo::uploads));
    case 'R': return IntToStr(ei.Get(exitinfo::uploadsK));
    case 'S': return IntToStr(ei.Get(exitinfo::downloads));
    case 'T': return IntToStr(ei.Get(exitinfo::downloadsK));
    case '?': return Ratio(ei.Get(exitinfo::downloads), ei.Get(exitinfo::uploads));
    case '@': return Ratio(ei.Get(exitinfo::downloadsK), ei.Get(exitinfo::uploadsK));
    case 'U': return IntToStr(ei.Get(exitinfo::elapsed));
    case 'V': return IntToStr(ei.Get(exitinfo::screenLength));
    case '[': return IntToStr(ei.Get(exitinfo::downloadLimit));
    case '*': return IntToStr(ei.Get(exitinfo::fileGroup));
    case '+': return IntToStr(ei.Get(exitinfo::msgGroup));
    case '#': return GroupName('F', ei.Get(exitinfo::fileGroup));
    case ')': return GroupName('M', ei.Get(exitinfo::msgGroup));
    case '!': return PString::Char(ei.Get(exitinfo::defaultProtocol));
    case '\'': return GetPrompt(static_cast<uint16_t>(kPromptSexes + ei.Get(exitinfo::sex)));
    case '<': return GetPrompt(static_cast<uint16_t>(kPromptDateFormats + ei.Get(exitinfo::dateFormat)));
    case '=': return YesNo(!ei.Get(exitinfo::forwardTo).empty());
    case '>': {
      PString to = ei.Get(exitinfo::forwardTo);
      return to.empty() ? GetPrompt(kPromptNobody) : to;
    }
    case 'X': return YesNo(Bit(attr, 3));
    case 'Y': return YesNo(Bit(attr, 2));
    case 'Z': return YesNo(Bit(attr, 1));
    case '0': return YesNo(Bit(attr, 6));
    case '1': return YesNo(Bit(attr, 7));
    case '2': return YesNo(Bit(attr2, 0));
    case '8': return YesNo(Bit(attr2, 1));
    case ';': return YesNo(Bit(attr2, 2));
    case '(': return YesNo(Bit(attr2, 7));
    case '\\': return LanguageName();
    default: return {};
  }
}

}  // namespace sysop

}  // namespace qova::rt
