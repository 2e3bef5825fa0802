// The local keys waiting for the door (the sysop's terminal's and the
// keyboard seat's), as PC key codes: a character as itself, an extended key
// as 0 and its scan code. Bounded, as a PC's keyboard buffer is: a key that
// finds the queue full is dropped whole (never half an extended key), so a
// sysop's paste or a seat that floods keys while the door does not read
// cannot grow it without end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>

namespace qova::rt {

namespace platform {

class KeyQueue {
 public:
  // The most key codes kept (an extended key counts two).
  static constexpr std::size_t kLimit = 1024;

  // Appends the codes of whole keys, in order, while there is room; from
  // the first key that does not fit on, the keys are dropped (none after a
  // lost key overtakes it). Returns how many codes were dropped.
  template <class Codes>
  std::size_t Append(const Codes& codes) {
    auto it = codes.begin();
    while (it != codes.end()) {
      // An extended key is its 0 and the scan code after it.
      const auto size = static_cast<std::ptrdiff_t>(*it == 0 && std::next(it) != codes.end() ? 2 : 1);
      if (codes_.size() + static_cast<std::size_t>(size) > kLimit) break;
      codes_.insert(codes_.end(), it, std::next(it, size));
      std::advance(it, size);
    }
    return static_cast<std::size_t>(std::distance(it, codes.end()));
  }
  bool Empty() const { return codes_.empty(); }
  std::size_t Size() const { return codes_.size(); }
  // The next code; the queue must not be empty.
  uint8_t Pop() {
    const uint8_t code = codes_.front();
    codes_.pop_front();
    return code;
  }

 private:
  std::deque<uint8_t> codes_;
};

}  // namespace platform

}  // namespace qova::rt
