// System calls from exec to the title's last byte: strace -f over a door
// started as a BBS starts it (headless, a plain socket pair), counting the
// calls from its exec up to the last write of the title screen to the line;
// beside the floor, `cat` of the same bytes to the same kind of line, exec
// to exit, under the same trace.
//   bench_title_syscalls [--list]   (--list also prints the door's calls, one a line, with
//   the time since its exec: under the trace, so the times show order, not cost)
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_support.h"

namespace {

bool IsLineWrite(const e2e::SyscallEvent& e) {
  return (e.name == "write" || e.name == "sendto" || e.name == "writev" || e.name == "sendmsg") &&
         e.args.rfind("3,", 0) == 0;
}

std::string MostFrequent(const std::vector<e2e::SyscallEvent>& events) {
  std::vector<std::pair<int, std::string>> byCount;
  for (const auto& [name, n] : e2e::CountByName(events)) byCount.push_back({n, name});
  std::sort(byCount.rbegin(), byCount.rend());
  std::string out;
  for (std::size_t i = 0; i < byCount.size() && i < 10; ++i)
    out += (i ? ", " : "") + byCount[i].second + " " + std::to_string(byCount[i].first);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool list = argc > 1 && std::string(argv[1]) == "--list";
  return bench::Main("bench_title_syscalls", [list] {
    const std::string dir = bench::TempDir("title-syscalls");
    std::vector<e2e::SyscallEvent> door;
    std::string title;
    {
      bench::EntryCall call(e2e::StraceCommand(dir + "/door.trace"), 500);
      const double shown = bench::EpochSeconds();
      title = call.caller.Data();
      call.End();
      std::vector<e2e::SyscallEvent> all = e2e::ReadStraceFile(dir + "/door.trace");
      std::size_t first = 0, last = 0;
      while (first < all.size() && all[first].name != "execve") ++first;
      for (std::size_t i = first; i < all.size() && all[i].time <= shown; ++i)
        if (IsLineWrite(all[i])) last = i;
      if (first == all.size() || last == 0) throw std::runtime_error("no exec or no title in the trace");
      door.assign(all.begin() + static_cast<long>(first), all.begin() + static_cast<long>(last) + 1);
    }
    std::vector<e2e::SyscallEvent> floor;
    {
      std::ofstream(dir + "/title", std::ios::binary) << title;
      bench::LineChild cat({"sh", "-c", "exec cat \"$0\" >&3", dir + "/title"},
                           e2e::StraceCommand(dir + "/cat.trace"));
      cat.caller.WaitClosed();
      cat.End();
      std::vector<e2e::SyscallEvent> all = e2e::ReadStraceFile(dir + "/cat.trace");
      // From cat's own exec (the shell's is before it).
      std::size_t first = all.size();
      for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].name == "execve" && all[i].args.find("cat") != std::string::npos) first = i;
      if (first < all.size()) floor.assign(all.begin() + static_cast<long>(first), all.end());
    }
    std::filesystem::remove_all(dir);
    if (list)
      for (const auto& e : door)
        std::printf("  +%.3f ms %s(%.60s) = %s\n", (e.time - door.front().time) * 1e3, e.name.c_str(), e.args.c_str(),
                    e.result.c_str());
    std::printf("system calls from exec to the title's last byte (strace -f, plain socket pair, %zu bytes), %s\n",
                title.size(), bench::LoadAverage().c_str());
    std::printf("  door: %zu: %s\n", door.size(), MostFrequent(door).c_str());
    std::printf("  cat of the same bytes, exec to exit: %zu: %s\n", floor.size(), MostFrequent(floor).c_str());
    bench::TableLine("system calls from exec to the title's last byte", std::to_string(door.size()),
                     "cat " + std::to_string(floor.size()),
                     floor.empty() ? 0.0 : static_cast<double>(door.size()) / static_cast<double>(floor.size()),
                     "under 80");
  });
}
