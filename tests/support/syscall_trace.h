// System calls a program made, as `strace -f -ttt -o FILE` recorded them:
// for tests that hold the door to a count of calls or wake-ups (a count,
// never a time), and for the benchmarks that report them.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct SyscallEvent {
  pid_t pid = 0;
  double time = 0;     // seconds since the epoch, when the call was entered
  std::string name;    // "read", "poll", ...
  std::string args;    // the text between the parentheses, as strace shows it
  std::string result;  // the text after " = " ("1", "-1 EAGAIN (...)", "?")
};

// The full path of a program found on PATH; "" when there is none.
std::string ProgramOnPath(const std::string& name);

// The argument list that runs a program under strace with its trace in path,
// strace named by its full path ("" when it is not installed); append the
// program and its arguments (strace follows its children).
std::vector<std::string> StraceCommand(const std::string& path);

// The calls of a trace file, in the order they were entered (a call strace
// split into "unfinished" and "resumed" lines is one event). Signals and
// exits are not events. An unreadable file gives none.
std::vector<SyscallEvent> ReadStraceFile(const std::string& path);

// How many events of each name pass the filter (all when none is given).
std::map<std::string, int> CountByName(const std::vector<SyscallEvent>& events,
                                       const std::function<bool(const SyscallEvent&)>& keep = {});

// The events that pass the filter.
int CountIf(const std::vector<SyscallEvent>& events, const std::function<bool(const SyscallEvent&)>& keep);

}  // namespace e2e
