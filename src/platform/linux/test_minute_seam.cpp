/*
 * Converts between real time and a faster door clock by the ratio of kRealMinuteMs to minuteMs_.
 * Without an accepted value both conversions return their argument unchanged.
 */
#include "platform/linux/test_minute_seam.h"

#include <charconv>

namespace qova::rt {

namespace platform {
namespace {

constexpr uint64_t kMsPerDay = 24ull * 60 * 60 * 1000;
constexpr uint64_t kShortestMinuteMs = 100;

}  // namespace

TestMinuteSeam::TestMinuteSeam(const std::optional<std::string>& value) {
  if (!value) return;
  uint64_t ms = 0;
  const char* end = value->data() + value->size();
  const auto [at, error] = std::from_chars(value->data(), end, ms);
  // The whole text must be the number: "600x" stops short of end and is refused.
  if (error == std::errc() && at == end && ms >= kShortestMinuteMs && ms <= kRealMinuteMs) minuteMs_ = ms;
}

uint64_t TestMinuteSeam::ClockMsOfDay(uint64_t realMsOfDay) const {
  if (!On()) return realMsOfDay;
  if (!anchor_) anchor_ = realMsOfDay;
  // A reading before the anchor is one past midnight.
  const uint64_t passed = realMsOfDay >= *anchor_ ? realMsOfDay - *anchor_ : realMsOfDay + kMsPerDay - *anchor_;
  // With a minute of 600 ms, 1000 ms passed count as 100000.
  return (*anchor_ + passed * kRealMinuteMs / minuteMs_) % kMsPerDay;
}

uint64_t TestMinuteSeam::RealMs(uint64_t clockMs) const {
  if (!On() || clockMs == 0) return clockMs;
  const uint64_t real = clockMs * minuteMs_ / kRealMinuteMs;
  // A short wait that rounds down to 0 would otherwise not sleep at all.
  return real > 0 ? real : 1;
}

}  // namespace platform

}  // namespace qova::rt
