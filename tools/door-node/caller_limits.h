// The limits door-node puts on callers before they get a node: calls from
// one address at once, connects from one address in a minute, and callers
// logging in at once (a login holds a node and, for SSH, a process, before
// anyone is known). A caller over a limit is told which and let go.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <string>

namespace doornode {

class CallerLimits {
 public:
  using Clock = std::chrono::steady_clock;
  // The most addresses whose connects are remembered (the oldest forgotten first).
  static constexpr std::size_t kMostAddresses = 4096;

  // 0 for perAddress or connectsPerMinute: no such limit.
  CallerLimits(int perAddress, int connectsPerMinute, int logins);

  // What a caller from address who connects now is told when refused, ""
  // when the caller is taken; callsFromAddress and loginsNow count the
  // calls and logins on now. Every connect counts toward the minute's.
  std::string Refusal(const std::string& address, Clock::time_point now, int callsFromAddress, int loginsNow);

 private:
  void Forget(Clock::time_point now);

  int perAddress_, connectsPerMinute_, logins_;
  std::map<std::string, std::deque<Clock::time_point>> connects_;
};

}  // namespace doornode
