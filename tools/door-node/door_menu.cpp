#include "door-node/door_menu.h"

namespace doornode {

namespace {

std::string Prompt(std::size_t count) { return "Your choice [1-" + std::to_string(count) + "]: "; }

}  // namespace

std::string DoorMenuText(const std::vector<NamedDoor>& doors) {
  std::string t = "\r\nDoors:\r\n";
  for (std::size_t i = 0; i < doors.size(); ++i) t += "  " + std::to_string(i + 1) + "  " + doors[i].name + "\r\n";
  return t + Prompt(doors.size());
}

std::string DoorMenuAgainText(std::size_t count) {
  return "No such door.\r\n" + Prompt(count);
}

std::size_t DoorChoice(const std::string& typed, std::size_t count) {
  if (typed.empty() || typed.size() > 3) return 0;
  std::size_t n = 0;
  for (const char c : typed) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n >= 1 && n <= count ? n : 0;
}

}  // namespace doornode
