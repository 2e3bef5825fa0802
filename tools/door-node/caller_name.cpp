/*
 * Trims and checks the name a caller gives, and finds names that no call in inUse has by counting
 * a number up until one is free.
 */
#include "door-node/caller_name.h"

namespace doornode {

std::string CleanCallerName(std::string_view text, std::string* problem) {
  problem->clear();
  std::size_t begin = text.find_first_not_of(' ');
  std::size_t end = text.find_last_not_of(' ');
  std::string name = begin == std::string_view::npos ? "" : std::string(text.substr(begin, end - begin + 1));
  if (name.empty()) {
    *problem = "is empty";
  } else if (name.size() > kMaxNameLength) {
    *problem = "is longer than " + std::to_string(kMaxNameLength) + " characters";
  } else {
    for (unsigned char c : name)
      if (c < 32 || c > 126) *problem = "has a character other than printable ASCII";
  }
  // The trimmed name is returned even when problem is set, so look at problem first.
  return name;
}

std::string UnusedName(const std::string& wanted, const std::set<std::string>& inUse) {
  if (!inUse.contains(wanted)) return wanted;
  for (int n = 2;; ++n) {
    std::string suffix = " " + std::to_string(n);
    // A 35-character name is cut to 33 before " 2" and to 32 before " 10"; the number itself is
    // kept whole.
    std::string name = wanted.substr(0, kMaxNameLength - suffix.size()) + suffix;
    if (!inUse.contains(name)) return name;
  }
}

std::string DefaultName(int callNumber, const std::set<std::string>& inUse) {
  for (int n = callNumber;; ++n) {
    std::string name = std::string(kDefaultNameBase) + " " + std::to_string(n);
    if (!inUse.contains(name)) return name;
  }
}

}  // namespace doornode
