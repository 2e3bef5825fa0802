// The steps of finding out the caller's terminal (see terminal_probe.h).
#include "platform/linux/terminal_probe.h"

#include <algorithm>

namespace qova::rt {

namespace platform {

namespace {

// What the probe keeps of the bytes that come back to its question: a
// report is a dozen bytes; a caller sending more is not answering.
constexpr std::size_t kMaxCollected = 256;

using Found = CallerTerminal::Found;

// Waits until done() or the clock reaches until; false when the caller went.
template <class Done>
bool WaitUntil(ProbeLine& line, uint64_t until, Done done) {
  while (!done()) {
    const uint64_t now = line.NowMs();
    if (now >= until) return true;
    if (!line.Wait(static_cast<int>(until - now))) return false;
  }
  return true;
}

// Waits for the telnet client's answers; false when the caller went.
bool HearTelnetAnswers(ProbeLine& line, uint64_t start, bool windowSaid) {
  const uint64_t until = start + TerminalProbe::kTelnetMs;
  const TelnetTerminalAnswers& a = line.Answers();
  if (!WaitUntil(line, until, [&] { return a.typeSettled; })) return false;
  if (windowSaid) return true;  // the size was not asked for
  // The size usually comes with the type; once the type is known it gets
  // only a little longer (a client that agreed to NAWS before the door
  // started says nothing more about it).
  const uint64_t sizeUntil = std::min(until, line.NowMs() + TerminalProbe::kAfterTypeMs);
  return WaitUntil(line, sizeUntil, [&] { return a.sizeSettled; });
}

CallerTerminal ByType(CallerTerminal t) {
  t.found = t.type.empty() ? Found::kNoAnswer : Found::kTerminalType;
  t.utf8 = NamesUnixTerminal(t.type);
  return t;
}

}  // namespace

ProbeOutcome TerminalProbe::Run(ProbeLine& line, CallerEmulation emulation, const TerminalSaid& said) {
  const uint64_t start = line.NowMs();
  ProbeOutcome out;
  CallerTerminal& t = out.terminal;
  t.found = Found::kNoAnswer;
  bool here = true;
  if (line.AskTelnet()) here = HearTelnetAnswers(line, start, said.window);
  const TelnetTerminalAnswers& a = line.Answers();
  t.type = a.type;
  t.columns = a.columns;
  t.rows = a.rows;
  if (said.codePage != TerminalSaid::CodePage::kNotSaid) {
    t.found = Found::kBoardSaid;
    t.utf8 = said.codePage == TerminalSaid::CodePage::kUtf8;
    return out;
  }
  if (!here) return out;

  if (emulation == CallerEmulation::kAvatar) {
    t.found = Found::kAvatar;
    return out;
  }
  if (NamesCp437Terminal(t.type)) {
    t.found = Found::kTerminalType;
    return out;
  }
  if (emulation == CallerEmulation::kPlain) {
    out.terminal = ByType(t);
    return out;
  }

  const std::size_t typedAhead = line.Received();
  line.Write(kAsk);
  std::string collected;
  auto collect = [&] {
    const std::string got = line.TakeReceivedAfter(typedAhead);
    collected.append(got, 0, kMaxCollected - std::min(collected.size(), kMaxCollected));
  };
  std::optional<CursorReport> report;
  here = WaitUntil(line, start + kBudgetMs, [&] {
    collect();
    report = FindCursorReport(collected);
    return report.has_value();
  });
  if (here) line.Write(kErase);
  collect();
  // The report's row is the one the probe drew on; the column past the
  // first one is how far the character moved the cursor.
  if (report && report->row == 1 && report->column >= 2) {
    t.found = Found::kCursorReport;
    t.utf8 = report->column == 2;
  } else {
    out.terminal = ByType(t);
    out.reportMayFollow = here && collected.find('\x1b') == std::string::npos;
  }
  return out;
}

}  // namespace platform

}  // namespace qova::rt
