// The rumour door's screens: the title pattern, the banner, the framed box,
// the SAVE / ABORT buttons, the abort box and the fading credits. All of
// them draw through the door's screen operations and console, so the caller
// and the sysop see the same.
#pragma once

#include <cstdint>
#include <string>

namespace rumour {

// The title: "Qel!Rumour v0.4" and the beta sign (CP437 E1h).
std::string RumourTitle();

// Fills the screen from the home position with the three characters in the
// three colours in turn, one group of three per colour, until the cursor
// stands at column 80 of row 23.
void FillPattern(uint8_t colour1, uint8_t colour2, uint8_t colour3, const std::string& chars);
// The group's name in large letters, eight lines at (16, 4..11).
void DrawBanner();
// The banner's eight lines of 49 characters (for the tests).
const std::string& BannerLine(int k);
// The box on rows 18 to 20, columns 10 to 71, with the title (cut to 12
// characters) in its top border; its field row is blanked.
void DrawTitleBox(const std::string& title);
// The two buttons, the chosen one light grey on red.
void ShowSaveChoice(bool saveHighlighted);
// The abort box with the message centred in it; waits for one key.
void ShowMessageAndWait(const std::string& message);
// One credit line: shown in colour1, then colour2, settling in colour3.
void FlashText(uint8_t col, uint8_t row, uint8_t colour1, uint8_t colour2, uint8_t colour3,
               uint16_t stepMs, const std::string& text);

}  // namespace rumour
