#include "support/syscall_trace.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unordered_map>

namespace e2e {

std::string ProgramOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (!dir.empty() && ::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

std::vector<std::string> StraceCommand(const std::string& path) {
  // -qq: no "attached"/"exited" chatter; -s 64 keeps lines short.
  return {ProgramOnPath("strace"), "-f", "-qq", "-ttt", "-s", "64", "-o", path, "--"};
}

namespace {

// "<pid> <time> <rest>"; false for a line that is not of that shape.
bool SplitLine(const std::string& line, pid_t* pid, double* time, std::string* rest) {
  char* end = nullptr;
  long p = std::strtol(line.c_str(), &end, 10);
  if (end == line.c_str() || *end != ' ') return false;
  while (*end == ' ') ++end;
  char* timeEnd = nullptr;
  double t = std::strtod(end, &timeEnd);
  if (timeEnd == end || *timeEnd != ' ') return false;
  *pid = static_cast<pid_t>(p);
  *time = t;
  *rest = std::string(timeEnd + 1);
  return true;
}

// Where a finished call's arguments end: the ')' before the last " = "
// that follows one (strace pads a short call with spaces up to a column
// before its " = "); *resultAt is where the result begins. npos when the
// text has none.
std::size_t EndOfCall(const std::string& text, std::size_t* resultAt) {
  for (std::size_t eq = text.rfind(" = "); eq != std::string::npos && eq > 0; eq = text.rfind(" = ", eq - 1)) {
    const std::size_t close = text.find_last_not_of(' ', eq);
    if (close != std::string::npos && text[close] == ')') {
      *resultAt = eq + 3;
      return close;
    }
  }
  return std::string::npos;
}

// The result of a finished call's line ("?" when it shows none).
std::string ResultOf(const std::string& text) {
  std::size_t at = 0;
  if (EndOfCall(text, &at) == std::string::npos) return "?";
  return text.substr(at);
}

}  // namespace

std::vector<SyscallEvent> ReadStraceFile(const std::string& path) {
  std::vector<SyscallEvent> events;
  std::unordered_map<pid_t, std::size_t> unfinished;  // pid -> index of its open call
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    SyscallEvent e;
    std::string rest;
    if (!SplitLine(line, &e.pid, &e.time, &rest)) continue;
    if (rest.rfind("---", 0) == 0 || rest.rfind("+++", 0) == 0) continue;
    if (rest.rfind("<... ", 0) == 0) {
      auto open = unfinished.find(e.pid);
      if (open == unfinished.end()) continue;
      std::size_t close = rest.find(" resumed>");
      SyscallEvent& begun = events[open->second];
      std::size_t resultAt = 0;
      if (close != std::string::npos) begun.args += rest.substr(close + 9, EndOfCall(rest, &resultAt) - close - 9);
      begun.result = ResultOf(rest);
      unfinished.erase(open);
      continue;
    }
    std::size_t paren = rest.find('(');
    if (paren == std::string::npos || paren == 0) continue;
    e.name = rest.substr(0, paren);
    const bool split = rest.size() >= 16 && rest.compare(rest.size() - 16, 16, "<unfinished ...>") == 0;
    if (split) {
      e.args = rest.substr(paren + 1, rest.size() - 16 - paren - 1);
      e.result = "?";
      unfinished[e.pid] = events.size();
    } else {
      std::size_t resultAt = 0;
      const std::size_t end = EndOfCall(rest, &resultAt);
      e.args = end == std::string::npos ? rest.substr(paren + 1) : rest.substr(paren + 1, end - paren - 1);
      e.result = ResultOf(rest);
    }
    events.push_back(std::move(e));
  }
  return events;
}

std::map<std::string, int> CountByName(const std::vector<SyscallEvent>& events,
                                       const std::function<bool(const SyscallEvent&)>& keep) {
  std::map<std::string, int> counts;
  for (const SyscallEvent& e : events)
    if (!keep || keep(e)) ++counts[e.name];
  return counts;
}

int CountIf(const std::vector<SyscallEvent>& events, const std::function<bool(const SyscallEvent&)>& keep) {
  int n = 0;
  for (const SyscallEvent& e : events)
    if (keep(e)) ++n;
  return n;
}

}  // namespace e2e
