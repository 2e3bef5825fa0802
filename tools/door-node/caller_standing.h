// What a call's drop files say of a remembered caller, from the record,
// and what the call changes in it: times on, the minutes used today (a new
// day starts at none), the last call's date.
#pragma once

#include <ctime>
#include <string>

#include "door-node/user_file.h"

namespace doornode {

struct CallerStanding {
  int timesOn = 0;         // this call counted
  int minutesToday = 0;    // used before this call
  std::string lastDate;    // the call before this one, MM-DD-YY (today's date for a first call)
  int minutesLeft = 0;     // for this call
};

// "YYYY-MM-DD" and "YYYY-MM-DD HH:MM" of a local time.
std::string DayOf(const std::tm& t);
std::string MinuteOf(const std::tm& t);

// The call begins at now: the record counts it and notes its start;
// perCall is the most one call has, daily the caller's minutes a day (0:
// no daily limit). false, the record unchanged, when today's minutes are
// used up.
bool BeginCall(UserRecord& r, const std::tm& now, int perCall, int daily, CallerStanding* standing);

// The call ended having used the day's minutes up to usedToday (as the
// door's EXITINFO.BBS says, or counted by door-node for drop files never
// written back), on the day it began.
void EndCallMinutes(UserRecord& r, const std::string& day, int usedToday);

}  // namespace doornode
