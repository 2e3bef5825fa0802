// The one-liner wall: the wall's heading (a text file of the sysop's, with
// control codes), the last lines of WALL.DAT, the kit's lightbar menu, a
// line read from the caller and added to the wall for every node.
#include "wall_door.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <qova/door.h>
#include <qova/widgets.h>

namespace {

constexpr std::size_t kWallLines = 15;   // the lines the wall keeps and shows
constexpr int kLineLength = 60;          // the longest line a caller may add
constexpr int kFirstWallRow = 4;

qova::SharedTextFile Wall() { return qova::SharedTextFile("WALL.DAT", "WALL.LCK"); }

// The wall's lines on rows 4 to 18, each row cleared first.
void ShowWallLines() {
  const std::vector<std::string> lines = Wall().ReadLines(kWallLines);
  for (std::size_t i = 0; i < kWallLines; ++i) {
    qova::MoveCursor(1, kFirstWallRow + static_cast<int>(i));
    qova::ClearToEndOfLine();
    if (i >= lines.size()) continue;
    qova::SetForeground(i % 2 == 0 ? 11 : 3);
    // Callers wrote it (their names from the BBS's files too): shown as
    // text, never acted on as codes.
    qova::WriteText(lines[i]);
  }
  if (lines.empty()) {
    qova::MoveCursor(1, kFirstWallRow);
    qova::SetForeground(8);
    qova::Write("The wall is bare: be the first to write on it.");
  }
}

void ShowWall() {
  qova::ClearScreen();
  // The sysop's heading: WALLHEAD.ANS, .AVT or .ASC beside the door, or the door's own.
  if (qova::ShowTextFile("WALLHEAD", {}, false).how == qova::TextFileEnd::How::NotFound) {
    qova::SetForeground(14);
    qova::Write("`c:The One-Liner Wall");
  }
  ShowWallLines();
}

// Adds line to the wall, the oldest line dropped when it is full.
void AddToWall(const std::string& line) {
  Wall().Change(kWallLines, [&](const std::vector<std::string>& current, qova::NewLines& out) {
    const std::size_t keep = std::min(current.size(), kWallLines - 1);
    std::vector<std::string> lines(current.end() - static_cast<std::ptrdiff_t>(keep), current.end());
    lines.push_back(line);
    out.Write(lines);
  });
}

// The menu on row 21, the kit's lightbar: Left and Right move, Enter
// chooses; W and Q choose at once. A plain caller chooses from a list.
enum class Choice { Write, Quit };

Choice ChooseFromMenu() {
  const std::optional<int> chosen = qova::LightbarMenu({
      .items = {{" Write on the wall ", 'W', 25, 21}, {" Quit ", 'Q', 47, 21}},
      .escapeCancels = false,
  });
  return chosen == 1 ? Choice::Quit : Choice::Write;
}

void WriteOnTheWall() {
  qova::MoveCursor(1, 23);
  qova::ClearToEndOfLine();
  qova::SetForeground(10);
  qova::Write("Your line: ");
  qova::SetForeground(15);
  const std::string text = qova::ReadLine(kLineLength);
  if (text.empty()) return;
  AddToWall(qova::CurrentCaller().name + ": " + text);
  qova::WriteLog("Wrote on the wall");
}

// The wall's own warning: the minutes left on row 24 from five minutes on.
void WarnMinutesLeft(std::uint16_t minutesLeft) {
  if (minutesLeft == 0 || minutesLeft > 5) return;
  qova::MoveCursor(1, 24);
  qova::SetForeground(12);
  qova::Write("The wall closes for you in " + std::to_string(minutesLeft) + " minute" +
              (minutesLeft == 1 ? "" : "s") + ".");
}

// The sysop's Alt-W: the wall's newest line is wiped (a line that should
// not be there), and the wall's lines shown again.
void WipeNewestLine() {
  Wall().Change(kWallLines, [](const std::vector<std::string>& current, qova::NewLines& out) {
    out.Write(std::vector<std::string>(current.begin(), current.end() - (current.empty() ? 0 : 1)));
  });
  qova::WriteLog("The sysop wiped the wall's newest line");
  ShowWallLines();
}

}  // namespace

void RunWallDoor() {
  qova::StartDoor();
  qova::SetTimeLeftHook(WarnMinutesLeft);
  qova::SetSysopHotKey(qova::ExtendedKey::AltW, WipeNewestLine);
  for (;;) {
    ShowWall();
    if (ChooseFromMenu() == Choice::Quit) break;
    WriteOnTheWall();
  }
  qova::ClearScreen();
  qova::SetForeground(7);
  qova::WriteLine("Back to the BBS...");
}
