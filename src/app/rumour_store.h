// RUMOUR.DAT: the rumours every node of the BBS shares, one centred line
// each, oldest first, at most 100 of them.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rumour {

inline constexpr int kMaxRumourLines = 100;
inline constexpr int kMaxRumourLength = 60;

// The file's lines as the door reads them: lineCount is 1..100, and a file
// with nothing in it reads as one empty line.
struct RumourTable {
  std::array<std::string, kMaxRumourLines> lines;
  int16_t lineCount = 0;
};

// The file's path: the door's own directory and RUMOUR.DAT.
std::string RumourFilePath();

// For --check: RUMOUR.DAT's path and whether the door can save there. False
// when the door would stop at start-up: no RUMOUR.DAT and no way to create it.
bool CheckRumourStore(std::vector<std::string>* lines);

// Opens RUMOUR.DAT (creating it empty when it is missing) and reads its first
// 100 lines, each cut to 255 characters. Any I/O failure is fatal.
void LoadRumours(RumourTable& table);

// Moves lines 2..100 to 1..99, so that the new rumour makes 100 again.
void DropOldestRumour(RumourTable& table);

// A rumour as stored: (60 - length) div 2 spaces, then the rumour.
std::string CentredRumour(const std::string& rumour);

// Adds the rumour, centred, to the end of RUMOUR.DAT. Several nodes may save
// at once and a door may die mid-save, so the save makes a new temporary
// file beside it (RUMOUR.DAT followed by random letters), then, under the
// lock of RUMOUR.LCK, reads the file afresh into table, drops the oldest
// line of a full file, writes the kept lines and the new one to the new
// file, flushes it and renames it over RUMOUR.DAT. A failed
// step is a fatal I/O error and leaves RUMOUR.DAT as it was.
void SaveRumours(RumourTable& table, const std::string& newRumour);

}  // namespace rumour
