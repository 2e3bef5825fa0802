// A key's echo on a socket pair: the time from a key leaving the caller to
// its echo arriving, the door's rumour entry (a letter and a Backspace in
// turn, so the line stays short) beside the floor, a C echo child that
// reads the byte and writes it back. Rounds alternate door and floor.
//   bench_key_echo [keys-per-round] [rounds]
#include <cstdio>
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
  bench::EntryCall door;
  std::vector<double> times = TypeKeys(door.caller, keys, true);
  door.End();
  return times;
}

std::vector<double> FloorRound(int keys) {
  bench::LineChild floor({bench::BenchDir() + "/floor_echo"});
  std::vector<double> times = TypeKeys(floor.caller, keys, false);
  floor.End();
  return times;
}

}  // namespace

int main(int argc, char** argv) {
  const int keys = bench::IntArg(argc, argv, 1, 1000);
  const int rounds = bench::IntArg(argc, argv, 2, 3);
  return bench::Main("bench_key_echo", [&] {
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
  });
}
