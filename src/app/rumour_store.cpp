// The rumour store: reading RUMOUR.DAT and adding one rumour to it without
// ever losing another node's rumour or leaving a half-written file.
#include "app/rumour_store.h"

#include <vector>

#include "qova/door.h"

namespace rumour {

namespace {

// RUMOUR.DAT beside the door, and the lock every saving door holds on
// RUMOUR.LCK.
qova::SharedTextFile RumourFile() { return qova::SharedTextFile("RUMOUR.DAT", "RUMOUR.LCK"); }

// The table as the door keeps it: line 1 is always there, so an empty file
// reads as one empty line.
void FillTable(RumourTable& table, const std::vector<std::string>& lines) {
  table.lineCount = 1;
  table.lines[0].clear();
  for (std::size_t i = 0; i < lines.size(); ++i) table.lines[i] = lines[i];
  if (!lines.empty()) table.lineCount = static_cast<int16_t>(lines.size());
}

}  // namespace

std::string RumourFilePath() { return RumourFile().Path(); }

bool CheckRumourStore(std::vector<std::string>* lines) { return RumourFile().Check(lines); }

void LoadRumours(RumourTable& table) { FillTable(table, RumourFile().ReadLines(kMaxRumourLines)); }

void DropOldestRumour(RumourTable& table) {
  for (int i = 0; i + 1 < kMaxRumourLines; ++i) table.lines[i] = table.lines[i + 1];
  table.lineCount = kMaxRumourLines - 1;
}

std::string CentredRumour(const std::string& rumour) {
  const int pad = (kMaxRumourLength - static_cast<int>(rumour.size())) / 2;
  return std::string(pad > 0 ? static_cast<std::size_t>(pad) : 0, ' ') + rumour;
}

void SaveRumours(RumourTable& table, const std::string& newRumour) {
  // Everything that does not depend on the file is ready before the lock.
  const std::string centred = CentredRumour(newRumour);
  // The save reads the file afresh under its lock: another node may have
  // saved since start-up.
  RumourFile().Change(kMaxRumourLines, [&](const std::vector<std::string>& current, qova::NewLines& out) {
    FillTable(table, current);
    if (table.lineCount == kMaxRumourLines) DropOldestRumour(table);
    // An empty line 1 marks an empty file: nothing of it is written back.
    if (!table.lines[0].empty()) {
      out.Write(std::vector<std::string>(table.lines.begin(), table.lines.begin() + table.lineCount));
    }
    out.Write({centred});
  });
}

}  // namespace rumour
