// Paging the sysop: the caller waits, counting down, while the local
// console sounds; the sysop's Alt-C answers with a chat.
#include <algorithm>
#include <string>

#include "kit/door_end.h"
#include "kit/paging_reset.h"
#include "platform/host.h"
#include "qova/door.h"
#include "qova/node.h"
#include "services/node_files.h"
#include "sysop/chat.h"

namespace qova {

namespace {

// The pages of this call and the door's own hours.
struct Paging {
  std::optional<PageHours> hours;
  int pages = 0;
};
Paging& ThePaging() {
  static Paging paging;
  return paging;
}

bool AllowedNow() {
  if (!rt::PagingAllowed()) return false;
  const std::optional<PageHours>& hours = ThePaging().hours;
  if (!hours) return true;
  const rt::platform::DosTime now = rt::platform::TheClock().Time();
  return hours->Allows(now.hour * 60 + now.minute);
}

// The seconds left, written over the ones before (three places).
void ShowSecondsLeft(int seconds, bool first) {
  std::string count = std::to_string(seconds);
  count.insert(0, 3 - std::min<std::size_t>(3, count.size()), ' ');
  Write((first ? std::string() : std::string("\b\b\b")) + count);
}

}  // namespace

bool PageHours::Allows(int minuteOfDay) const {
  if (fromMinute == toMinute) return true;
  if (fromMinute < toMinute) return minuteOfDay >= fromMinute && minuteOfDay < toMinute;
  return minuteOfDay >= fromMinute || minuteOfDay < toMinute;
}

void SetPageHours(std::optional<PageHours> hours) { ThePaging().hours = hours; }

PageOutcome PageSysop(std::string_view reason, int waitSeconds) {
  rt::kit::CallGoesOn();
  Paging& paging = ThePaging();
  if (!AllowedNow()) {
    WriteLine("The sysop cannot be paged now.");
    return PageOutcome::NotNow;
  }
  if (paging.pages >= kMostPagesPerCall) {
    WriteLine("You have paged the sysop " + std::to_string(kMostPagesPerCall) + " times this call already.");
    return PageOutcome::TooMany;
  }
  ++paging.pages;
  rt::SetChatWish(true);
  WriteLog("Paged the sysop: " + std::string(reason.substr(0, 60)));
  const rt::PString activity = rt::NodeActivity();
  rt::WriteUserDoes(rt::PString("Paging the sysop"));
  struct PutBack {
    rt::PString activity;
    ~PutBack() { rt::WriteUserDoes(activity); }
  } putBack{activity};

  Write("Paging the sysop... ");
  const int seconds = std::clamp(waitSeconds, 1, 600);
  for (int left = seconds; left > 0; --left) {
    ShowSecondsLeft(left, left == seconds);
    rt::platform::TheConsole().Beep();
    if (const std::optional<Key> key = ReadKeyFor(1000)) {
      if (key->fromSysop && key->Is(ExtendedKey::AltC)) RunChat();  // the door took Alt-C for itself
      if (key->Is(kEscape) && !key->fromSysop) {
        WriteLine();
        return PageOutcome::Cancelled;
      }
    }
    // A chat that ran (from the sysop's Alt-C inside the wait) cleared the wish.
    if (!rt::ChatWished()) return PageOutcome::Chatted;
  }
  WriteLine();
  WriteLine("The sysop did not answer. Your wish to chat is noted.");
  return PageOutcome::NotAnswered;
}

void rt::kit::ForgetPages() { ThePaging() = {}; }

}  // namespace qova
