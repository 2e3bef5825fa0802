#include "door-node/caller_standing.h"

#include <algorithm>
#include <cstdio>

namespace doornode {

std::string DayOf(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", (t.tm_year + 1900) % 10000, (t.tm_mon + 1) % 100, t.tm_mday % 100);
  return text;
}

std::string MinuteOf(const std::tm& t) {
  char text[16];
  std::snprintf(text, sizeof text, " %02d:%02d", t.tm_hour % 100, t.tm_min % 100);
  return DayOf(t) + text;
}

namespace {

// "YYYY-MM-DD..." as MM-DD-YY; "" when it is not a date.
std::string DropDate(const std::string& day) {
  if (day.size() < 10 || day[4] != '-' || day[7] != '-') return "";
  return day.substr(5, 2) + "-" + day.substr(8, 2) + "-" + day.substr(2, 2);
}

}  // namespace

bool BeginCall(UserRecord& r, const std::tm& now, int perCall, int daily, CallerStanding* s) {
  const std::string today = DayOf(now);
  const int usedToday = r.day == today ? r.minutesToday : 0;
  int left = perCall;
  if (daily > 0) left = std::min(left, daily - usedToday);
  if (left <= 0) return false;
  s->minutesToday = usedToday;
  s->minutesLeft = left;
  s->lastDate = DropDate(r.lastCall);
  if (s->lastDate.empty()) s->lastDate = DropDate(today);
  r.timesOn = std::min(r.timesOn, 2000000000) + 1;
  s->timesOn = r.timesOn;
  r.day = today;
  r.minutesToday = usedToday;
  r.lastCall = MinuteOf(now);
  return true;
}

void EndCallMinutes(UserRecord& r, const std::string& day, int usedToday) {
  if (r.day != day) return;  // a later call began a new day meanwhile
  r.minutesToday = std::clamp(usedToday, r.minutesToday, 24 * 60);
}

}  // namespace doornode
