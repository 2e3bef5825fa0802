#include "door-node/caller_limits.h"

namespace doornode {

namespace {

constexpr auto kMinute = std::chrono::minutes(1);

}  // namespace

CallerLimits::CallerLimits(int perAddress, int connectsPerMinute, int logins)
    : perAddress_(perAddress), connectsPerMinute_(connectsPerMinute), logins_(logins) {}

void CallerLimits::Forget(Clock::time_point now) {
  for (auto it = connects_.begin(); it != connects_.end();) {
    while (!it->second.empty() && now - it->second.front() >= kMinute) it->second.pop_front();
    it = it->second.empty() ? connects_.erase(it) : std::next(it);
  }
}

std::string CallerLimits::Refusal(const std::string& address, Clock::time_point now, int callsFromAddress,
                                  int loginsNow) {
  if (connectsPerMinute_ > 0) {
    if (connects_.size() >= kMostAddresses && !connects_.contains(address)) Forget(now);
    if (connects_.size() >= kMostAddresses) connects_.erase(connects_.begin());
    auto& times = connects_[address];
    while (!times.empty() && now - times.front() >= kMinute) times.pop_front();
    // A refused connect counts too: a caller who keeps trying stays refused.
    if (times.size() < static_cast<std::size_t>(connectsPerMinute_) + 1) times.push_back(now);
    if (times.size() > static_cast<std::size_t>(connectsPerMinute_))
      return "Too many calls from your address this minute, call again later.";
  }
  if (perAddress_ > 0 && callsFromAddress >= perAddress_)
    return "Too many calls from your address at once, call again later.";
  if (loginsNow >= logins_) return "Too many callers are logging in, call again in a moment.";
  return "";
}

}  // namespace doornode
