// The date and time texts of the door, read from the host's clock.
#include "core/clock_text.h"

#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// A date or time field: the value in two digits with a leading zero.
PString TwoDigits(int value) { return PadLeftWith(IntToStr(value), 2, '0'); }

}  // namespace

PString DateString() {
  const platform::DosDate d = platform::TheClock().Date();
  return TwoDigits(d.month) + "-" + TwoDigits(d.day) + "-" + TwoDigits(d.year % 100);
}

PString TimeString(bool withSeconds, bool withHundredths) {
  const platform::DosTime t = platform::TheClock().Time();
  PString out = TwoDigits(t.hour) + ":" + TwoDigits(t.minute);
  if (withSeconds) out += ":" + TwoDigits(t.second);
  if (withHundredths) out += "." + TwoDigits(t.hundredths);
  return out;
}

}  // namespace qova::rt
