// Many titles at once through door-node: N callers (default 200) connect to
// a door-node of N nodes at the same moment, each on a thread of its own
// that times its connect to the title's last byte; against one call alone
// on the same door-node. The worst of the many is what a caller meets when
// every node is called at once: no title waits for another call's start.
//   bench_title_many [callers]
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"

namespace {

using bench::Clock;

double OneTitleMs(int port) {
  const auto start = Clock::now();
  bench::Caller caller(bench::Connect(port));
  if (!caller.WaitFor("Enter Rumour", 0, 120000)) return -1;
  caller.WaitQuiet(300, 20000);
  return bench::Ms(caller.LastByte() - start);
}

}  // namespace

int main(int argc, char** argv) {
  ::signal(SIGPIPE, SIG_IGN);
  const int callers = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 250) : 200;
  try {
    bench::Node node({"--nodes", std::to_string(callers), "--logins", std::to_string(callers)});
    std::vector<double> alone;
    for (int i = 0; i < 5; ++i) {
      alone.push_back(OneTitleMs(node.Port()));
      node.WaitEnded(i + 1);
    }
    std::vector<double> many(static_cast<std::size_t>(callers), -1);
    {
      std::vector<std::thread> threads;
      for (int i = 0; i < callers; ++i) threads.emplace_back([&, i] { many[i] = OneTitleMs(node.Port()); });
      for (std::thread& t : threads) t.join();
    }
    const int missing = static_cast<int>(std::count(many.begin(), many.end(), -1.0));
    node.WaitEnded(5 + callers);
    const double one = bench::Median(alone), worst = bench::Percentile(many, 1);
    std::printf("%d titles at once through door-node, %s: worst %.1f ms, median %.1f ms (%d without a title);"
                " one call alone %.2f ms (median of 5)\n",
                callers, bench::LoadAverage().c_str(), worst, bench::Median(many), missing, one);
    bench::TableLine("the worst of " + std::to_string(callers) + " titles at once through door-node",
                     bench::Format("%.1f ms", worst), bench::Format("one call alone %.2f ms", one), worst / one, "-");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_title_many: %s\n", e.what());
    return 1;
  }
  return 0;
}
