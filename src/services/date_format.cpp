// Dates in the caller's format and flag sets as rows of marks.
#include "services/date_format.h"

#include "core/call_facts.h"
#include "services/language.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The month names are prompts 384..395, January first.
constexpr uint16_t kMonthNamePrompts = 383;
constexpr uint8_t kMonthNameFormat = 4;

uint8_t FieldValue(const PString& date, std::size_t pos) {
  return static_cast<uint8_t>(StrToInt(date.substr(pos, 2)));
}

}  // namespace

// The date is MM-DD-YY: month, day and year two characters each, with
// separators at the third and sixth characters that are never checked and
// that format 4 copies as they are.
PString FormatDate(const PString& date, uint8_t format) {
  const PString d = date.substr(0, 8);
  const uint8_t month = FieldValue(d, 0);
  const uint8_t day = FieldValue(d, 3);
  const uint8_t year = FieldValue(d, 6);
  // The day is not checked against the month's length.
  if (month < 1 || month > 12 || day < 1 || day > 31 || year > 99) return PString("Invalid  ");

  if (format == 0) format = door.exitInfo.Get(exitinfo::dateFormat);
  if (format < 1 || format > 4) format = kMonthNameFormat;

  const PString mm = d.substr(0, 2), dd = d.substr(3, 2), yy = d.substr(6, 2);
  switch (format) {
    case 1: return dd + '-' + mm + '-' + yy + ' ';
    case 2: return mm + '-' + dd + '-' + yy + ' ';
    case 3: return yy + '-' + mm + '-' + dd + ' ';
    default: return d.substr(3, 3) + GetPrompt(kMonthNamePrompts + month) + d.substr(5, 3);
  }
}

// Flag 1 (bit 0) is the leftmost mark.
PString FlagString(uint8_t flags) {
  PString marks;
  for (; flags != 0; flags >>= 1) marks += (flags & 1) ? 'X' : '-';
  return PadRightWith(marks, 8, '-');
}

}  // namespace qova::rt
