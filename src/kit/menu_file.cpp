// The hot-key menu: a display file, then one key of a set.
#include <cctype>
#include <string>

#include "kit/door_end.h"
#include "qova/door.h"
#include "qova/widgets.h"

namespace qova {

namespace {

// The key of keys that ch stands for, or 0.
unsigned char KeyOf(std::string_view keys, unsigned char ch, bool ignoreCase) {
  for (const char k : keys) {
    const auto key = static_cast<unsigned char>(k);
    if (key == ch || (ignoreCase && key < 128 && ch < 128 && std::toupper(key) == std::toupper(ch))) return key;
  }
  return 0;
}

}  // namespace

unsigned char ShowMenuFile(std::string_view displayFile, std::string_view keys, bool ignoreCase) {
  rt::kit::CallGoesOn();
  if (keys.empty()) return 0;
  // The display stops at a key of the set, in either case when case does
  // not count.
  std::string stopKeys(keys);
  if (ignoreCase) {
    for (const char k : keys) {
      const auto key = static_cast<unsigned char>(k);
      if (key >= 128) continue;
      stopKeys += static_cast<char>(std::tolower(key));
      stopKeys += static_cast<char>(std::toupper(key));
    }
  }
  const TextFileEnd end = ShowTextFile(displayFile, stopKeys, false);
  if (end.how == TextFileEnd::How::StopKey) {
    if (const unsigned char key = KeyOf(keys, end.key, ignoreCase)) return key;
  }
  for (;;) {
    const Key key = ReadKeyPress();
    if (key.extended) continue;
    if (const unsigned char chosen = KeyOf(keys, key.code, ignoreCase)) return chosen;
  }
}

}  // namespace qova
