// The door console's line input: the line editor, and the input stream's
// handler that reads a whole line into the console's input buffer, from
// which ReadLn hands out one line at a time.
#include <array>
#include <string_view>

#include "comm/door_console.h"
#include "comm/door_console_state.h"
#include "comm/key_input.h"
#include "core/backquote_codes.h"

namespace qova::rt {

namespace {

using comm::console;
using comm::kConsoleBufferSize;

// A line holds at most 126 characters: with its CR LF it fills the 128-byte
// input buffer exactly. A further printable key is refused (not stored, not
// echoed); BS and CR still work.
constexpr int kMaxLineLength = kConsoleBufferSize - 2;

// The line editor shared by the console's line reader and the local one
// before installation. Typed characters are stored in line (at most 126);
// echo goes through Write, which reaches the screens the console reaches.
// Returns the number of characters typed.
int EditLine(uint8_t* line, bool throughConsole) {
  int count = 0;
  for (;;) {
    uint8_t k = ReadKey();
    if (k == 0) {
      // An extended key adds nothing; the console ends the line on a second
      // byte of 13, as on CR but without a line end.
      if (ReadKey() == 13 && throughConsole) return count;
      continue;
    }
    if (k == 8) {
      if (count > 0) {
        --count;
        Write(std::string_view("\b \b"));
      }
      continue;
    }
    if (k == 13) {
      Write(std::string_view("\r\n"));
      return count;
    }
    if (k < 32 || count >= kMaxLineLength) continue;
    // The control-code filter shows a doubled backquote as one.
    const char echo[2] = {static_cast<char>(k), static_cast<char>(k)};
    Write(std::string_view(echo, (k == kBackquote && throughConsole) ? 2 : 1));
    line[count++] = k;
  }
}

// The input stream's in-out handler: reads one line into the input buffer,
// ended by CR LF.
void ConsoleReadLine() {
  auto& con = console;
  int count = EditLine(con.inBuffer.data(), true);
  con.inBuffer[count] = 13;
  con.inBuffer[count + 1] = 10;
  con.inPos = 0;
  con.inEnd = count + 2;
}

}  // namespace

PString ReadLn(uint8_t maxLength) {
  auto& con = console;
  PString line;
  if (!con.installed) {
    // The local console's line editor: local keys, local echo.
    std::array<uint8_t, kConsoleBufferSize> typed{};
    int count = EditLine(typed.data(), false);
    line = PString::FromBytes(typed.data(), count);
    return line.substr(0, maxLength);
  }
  if (con.inPos >= con.inEnd) {
    ConsoleReadLine();
    KeyAvailable();
  }
  // The characters up to the line end, cut to the reader's length; the rest
  // of the line, its line end included, is used up.
  while (con.inPos < con.inEnd && con.inBuffer[con.inPos] != 13) {
    if (line.size() < maxLength) line.push_back(con.inBuffer[con.inPos]);
    ++con.inPos;
  }
  con.inPos = con.inEnd;
  return line;
}

}  // namespace qova::rt
