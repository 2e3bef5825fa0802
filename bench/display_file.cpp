// A text file shown to a caller: a 4 MB text shown with ShowTextFile by a
// door built on the kit (show_file_door), started as a BBS starts it
// (headless, a plain socket pair), bytes per second from the first to the
// last byte that reached the caller; beside the floor, a C program writing
// the same bytes the door sent to the same kind of line in 4 KB write()s.
// Rounds alternate. Each door round also gives the processor time the door
// used (user and system, its start-up included): the door's own cost, which
// the caller's pace and the other work on the machine move less than the
// rate. The texts, each a row of the table:
//   bulletin   lines with the door's colour codes and CP437 characters
//   utf8-art   ANSI art (a colour every 8-16 cells) to a UTF-8 caller
//   dense-art  ANSI art with a colour every 1-4 cells, to a CP437 caller
//   plain      plain text, no code and no CP437 glyph
//   bench_display_file [rounds] [TEXT | all] [wrapper...]    (default 3 rounds, all)
// With a wrapper (a profiler, say `valgrind --tool=callgrind`) each door
// round runs the door under it; the rates are then the wrapper's.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"
#include "bench_in_process.h"

namespace {

constexpr std::size_t kTextSize = 4 << 20;

// Reads the line until it closes, as fast as a caller can (one blocking
// read of up to 256 KB at a time, nothing else): MB/s from the first byte
// to the last, the bytes kept when keep is given.
double Drain(int fd, std::size_t* bytes, std::string* keep) {
  static char buf[256 << 10];
  *bytes = 0;
  bench::Clock::time_point first{}, last{};
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) {
    last = bench::Clock::now();
    if (*bytes == 0) first = last;
    *bytes += static_cast<std::size_t>(n);
    if (keep) keep->append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return static_cast<double>(*bytes) / (1 << 20) / (bench::Ms(last - first) / 1000.0);
}

// The processor time a child used, user and system, in milliseconds.
double CpuMs(const rusage& usage) {
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The door's round: its rate and the bytes it sent; cpuMs gets the
// processor time the door used, its start-up included.
double DoorRound(const std::string& file, const std::string& line, const std::vector<std::string>& wrapper,
                 std::string* sent, double* cpuMs) {
  bench::CallOptions options;
  options.door = "show_file_door";
  options.wrapper = wrapper;
  options.telnet = false;
  options.env = {{"BENCH_TEXT_FILE", file}, {"DOOR_COM1", line}};
  bench::DirectCall call(options);
  std::size_t bytes = 0;
  sent->clear();
  const double rate = Drain(call.callerFd, &bytes, sent);
  rusage usage{};
  const int code = bench::Reap(call.pid, &usage);
  *cpuMs = CpuMs(usage);
  if (code != 0 || bytes < kTextSize / 2)
    throw std::runtime_error("the door showed " + std::to_string(bytes) + " bytes, exit code " + std::to_string(code));
  return rate;
}

double FloorRound(const std::string& file) {
  auto [childEnd, callerEnd] = bench::SocketPair();
  pid_t pid = bench::Spawn({bench::BenchDir() + "/floor_write_blocks", file}, "", {}, childEnd);
  ::close(childEnd);
  std::size_t bytes = 0;
  const double rate = Drain(callerEnd, &bytes, nullptr);
  bench::Reap(pid);
  return rate;
}

// One text of the table: its name, how it is made, the caller's line, the row.
struct Text {
  const char* name;
  std::string (*make)(std::size_t);
  const char* line;  // DOOR_COM1
  const char* what;
  const char* aim;
};

const Text kTexts[] = {
    {"bulletin", bench::BulletinText, "fd:3", "text file shown to a caller (ShowTextFile, 4 MB, socketpair)",
     "0.10 (stretch 0.25)"},
    {"utf8-art", [](std::size_t n) { return bench::AnsiArtText(n, 8, 16); }, "fd:3,utf8",
     "ANSI art to a UTF-8 caller (4 MB, a colour every 8-16 cells)", "0.5"},
    {"dense-art", [](std::size_t n) { return bench::AnsiArtText(n, 1, 4); }, "fd:3",
     "dense colour art to a CP437 caller (4 MB, a colour every 1-4 cells)", "0.5"},
    {"plain", bench::PlainText, "fd:3", "plain text to a CP437 caller (4 MB)", "0.6"},
};

void Measure(const Text& text, int rounds, const std::vector<std::string>& wrapper) {
  const std::string dir = bench::TempDir("display");
  std::ofstream(dir + "/BULLETIN.ASC", std::ios::binary) << text.make(kTextSize);
  std::vector<double> door, floor, cpu;
  std::string sent;
  for (int i = 0; i < rounds; ++i) {
    double cpuMs = 0;
    door.push_back(DoorRound(dir + "/BULLETIN.ASC", text.line, wrapper, &sent, &cpuMs));
    cpu.push_back(cpuMs);
    std::ofstream(dir + "/sent", std::ios::binary) << sent;
    floor.push_back(FloorRound(dir + "/sent"));
    std::printf("%s round %d: door %.2f MB/s (processor %.1f ms), 4 KB writes %.1f MB/s (%zu bytes on the line)\n",
                text.name, i + 1, door.back(), cpu.back(), floor.back(), sent.size());
  }
  std::filesystem::remove_all(dir);
  const double d = bench::Median(door), f = bench::Median(floor);
  std::printf("%s (4 MB, DOOR_COM1=%s), door processor time %.1f ms (median), %s\n", text.name, text.line,
              bench::Median(cpu), bench::LoadAverage().c_str());
  bench::TableLine(text.what, bench::Format("%.2f MB/s", d) + bench::Format(", %.1f ms CPU", bench::Median(cpu)),
                   bench::Format("4 KB write()s %.0f MB/s", f), d / f, text.aim);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  std::string which = argc > 2 ? argv[2] : "all";
  const bool named = which == "all" || std::any_of(std::begin(kTexts), std::end(kTexts),
                                                   [&](const Text& t) { return which == t.name; });
  // An argument that names no text starts the wrapper.
  const int wrapperFrom = named ? 3 : 2;
  if (!named) which = "all";
  const std::vector<std::string> wrapper(argv + std::min(argc, wrapperFrom), argv + argc);
  try {
    for (const Text& text : kTexts)
      if (which == "all" || which == text.name) Measure(text, rounds, wrapper);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_display_file: %s\n", e.what());
    return 1;
  }
  return 0;
}
