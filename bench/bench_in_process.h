// What the in-process benchmarks share: the texts they show, the door's
// state for an ANSI caller on the test host, the best time of rounds.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <string>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "platform/fake/fake_host.h"

using namespace qova::rt;

namespace bench {

// A bulletin heavy with the door's colour codes, CP437 lines and shades.
inline std::string BulletinText(std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i) {
    s += "`F" + std::to_string(1 + i % 15) + ":Bulletin " + std::to_string(i) + "`F7: the quick brown fox ";
    s += "\xc4\xc4\xc4 jumps over the lazy dog \xb0\xb1\xb2\r\n";
  }
  s.resize(size);
  return s;
}

// ANSI art: rows of 80 cells of CP437 blocks and shades, the colour
// changed (an SGR sequence) after every run of minRun..maxRun cells, the
// runs' lengths cycling through that range; each row ends with a reset and
// CR LF. With runs of 1-4 cells this is the dense colour of drawn art.
inline std::string AnsiArtText(std::size_t size, int minRun, int maxRun) {
  static const char kCells[] = "\xb0\xb1\xb2\xdb\xdc\xdd\xde\xdf";
  std::string s;
  unsigned step = 0;
  while (s.size() < size) {
    for (int cell = 0; cell < 80;) {
      const unsigned colour = step * 7 % 16;
      s += "\x1b[" + std::string(colour >= 8 ? "1;" : "0;") + std::to_string(30 + colour % 8) + "m";
      const int run = std::min(80 - cell, minRun + static_cast<int>(step % static_cast<unsigned>(maxRun - minRun + 1)));
      for (int i = 0; i < run; ++i) s += kCells[(step + static_cast<unsigned>(i)) % 8];
      cell += run;
      ++step;
    }
    s += "\x1b[0m\r\n";
  }
  s.resize(size);
  return s;
}

// Plain text: lines of words and nothing else, no code and no CP437 glyph.
inline std::string PlainText(std::size_t size) {
  std::string s;
  for (int i = 0; s.size() < size; ++i)
    s += "Line " + std::to_string(i) + " of the plain text: the quick brown fox jumps over the lazy dog.\r\n";
  s.resize(size);
  return s;
}

// A sysop's ANSI screen: boxes drawn in CP437, a few colour sequences a line.
inline std::string AnsiScreenText(std::size_t size) {
  std::string s;
  const std::string bar(76, '\xcd');
  for (int i = 0; s.size() < size; ++i) {
    if (i % 20 == 0) s += "\x1b[1;34m\xc9" + bar + "\xbb\x1b[0m\r\n";
    s += "\x1b[1;34m\xba\x1b[1;33m  News item " + std::to_string(i) +
         "\x1b[0;37m: the sysop has put new files up in the upload area   \x1b[1;34m\xba\x1b[0m\r\n";
  }
  s.resize(size);
  return s;
}

// A started door with an ANSI caller on COM1 of the test host, 600 minutes
// left, no status line; the caller's port not yet opened, the console not
// yet installed.
inline void PrepareAnsiCaller(platform::FakeHost& host) {
  ResetDoor();
  door.doorStarted = true;
  door.localOnly = false;
  door.ansi = true;
  SetPort(0);
  door.exitInfo.Set(exitinfo::statusLine, 10);
  door.exitInfo.Set(exitinfo::timeLimit, 600);
  host.ConnectCaller(0);
}

// Seconds of the best of `rounds` runs of f, the caller's bytes cleared
// before each; with waitSent each run ends when the line has taken every byte.
template <typename F>
double BestSeconds(platform::FakeHost& host, int rounds, bool waitSent, F f) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    host.ClearSent();
    auto start = std::chrono::steady_clock::now();
    f();
    if (waitSent) WaitOutputSent();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace bench
