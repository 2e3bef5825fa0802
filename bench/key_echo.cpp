// A key's echo on a socket pair: the time from a key leaving the caller to
// its echo arriving, the door's rumour entry (a letter and a Backspace in
// turn, so the line stays short) beside the floor, a C echo child that
// reads the byte and writes it back. Rounds alternate door and floor.
//   bench_key_echo [keys-per-round] [rounds]
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_support.h"

namespace {

using bench::Clock;

// Times keys typed one at a time; each waits for its whole echo.
std::vector<double> TypeKeys(bench::Caller& caller, int keys, bool alternate) {
  std::vector<double> times;
  for (int i = 0; i < keys; ++i) {
    const bool letter = !alternate || i % 2 == 0;
    const std::size_t from = caller.Data().size();
    auto sent = Clock::now();
    caller.Send(letter ? "x" : "\b");
    if (!caller.WaitFor(letter ? "x" : "\b \b", from, 5000)) throw std::runtime_error("no echo");
    times.push_back(bench::Ms(caller.LastByte() - sent));
  }
  return times;
}

std::vector<double> DoorRound(int keys) {
  bench::CallOptions plain;
  plain.telnet = false;
  bench::DirectCall call(plain);
  bench::Caller caller(call.callerFd, false);
  if (!caller.WaitFor("Enter Rumour")) throw std::runtime_error("no rumour entry");
  caller.WaitQuiet();
  std::vector<double> times = TypeKeys(caller, keys, true);
  caller.Close();
  bench::Reap(call.pid);
  return times;
}

std::vector<double> FloorRound(int keys) {
  auto [childEnd, callerEnd] = bench::SocketPair();
  pid_t pid = bench::Spawn({bench::BenchDir() + "/floor_echo"}, "", {}, childEnd);
  ::close(childEnd);
  bench::Caller caller(callerEnd, false);
  std::vector<double> times = TypeKeys(caller, keys, false);
  caller.Close();
  bench::Reap(pid);
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int keys = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  try {
    std::vector<double> door, floor, doorMedians, floorMedians;
    for (int r = 0; r < rounds; ++r) {
      std::vector<double> d = DoorRound(keys), f = FloorRound(keys);
      doorMedians.push_back(bench::Median(d));
      floorMedians.push_back(bench::Median(f));
      std::printf("round %d: door median %.4f ms (99th %.4f), C echo child median %.4f ms (99th %.4f)\n", r + 1,
                  doorMedians.back(), bench::Percentile(d, 0.99), floorMedians.back(), bench::Percentile(f, 0.99));
      door.insert(door.end(), d.begin(), d.end());
      floor.insert(floor.end(), f.begin(), f.end());
    }
    const double dm = bench::Median(doorMedians), fm = bench::Median(floorMedians);
    std::printf("key echo on a socket pair, %d keys x %d rounds, %s\n", keys, rounds, bench::LoadAverage().c_str());
    bench::TableLine("key echo, socketpair, median", bench::Format("%.4f ms", dm),
                     bench::Format("C echo child %.4f ms", fm), dm / fm, "1.2");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_key_echo: %s\n", e.what());
    return 1;
  }
  return 0;
}
