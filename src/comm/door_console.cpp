// The door console device: standard input and output once the door runs.
//
// A write of the door is one write operation. Before the console is
// installed it goes straight to the local screen. Afterwards its bytes are
// appended to the 128-byte output buffer; a full buffer is handed to the
// output handler at once (so a long write is handled in 128-byte pieces),
// and at the end of the write the handler takes what is left. Every handler
// run works on a private copy of the buffer and ends with one KeyAvailable,
// so every write and every line read also polls the keyboards and runs the
// watchdogs.
#include "comm/door_console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>

#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/backquote_codes.h"
#include "core/door_state.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "util/text_utils.h"

namespace {

// A line holds at most 126 characters: with its CR LF it fills the 128-byte
// input buffer exactly. A further printable key is refused (not stored, not
// echoed); BS and CR still work.
constexpr int kMaxLineLength = comm::kConsoleBufferSize - 2;

// Before installation the local console is standard output: the local
// screen's writer in the local attribute, echoed for a headless host's log.
void WriteLocal(const uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  auto& host = platform::TheHost();
  host.Screen().Write(bytes, static_cast<int>(n), door.term.localAttr);
  host.EchoLocal(bytes, n);
}

// The output stream's in-out and flush handler.
void FlushOutput() {
  ConsoleWriteBuffer(door.console.outBuffer.data(), door.console.outPos);
  KeyAvailable();
}

// One write operation of n bytes.
void WriteBytes(const uint8_t* bytes, std::size_t n) {
  if (!door.console.installed) {
    WriteLocal(bytes, n);
    return;
  }
  auto& con = door.console;
  while (n > 0) {
    std::size_t room = static_cast<std::size_t>(comm::kConsoleBufferSize - con.outPos);
    std::size_t take = std::min(n, room);
    std::memcpy(con.outBuffer.data() + con.outPos, bytes, take);
    con.outPos += static_cast<int>(take);
    bytes += take;
    n -= take;
    if (con.outPos == comm::kConsoleBufferSize) FlushOutput();
  }
  FlushOutput();
}

// The byte's text after the hook table's output filter (itself without one).
PString Filtered(uint8_t ch) {
  if (door.hooks.outputFilter) return door.hooks.outputFilter(ch);
  return PString::Char(ch);
}

bool OutputAborted() { return !door.console.abortKeys.empty() && door.console.abortKeys[0] == 0; }

// Reads the second half of an extended key and drops both.
void DropExtendedKey() { ReadKey(); }

// While the centring pass measures, the control-code filter only measures.
class MeasuringScope {
 public:
  MeasuringScope() : saved_(door.codes.measuring) { door.codes.measuring = true; }
  ~MeasuringScope() { door.codes.measuring = saved_; }
  MeasuringScope(const MeasuringScope&) = delete;
  MeasuringScope& operator=(const MeasuringScope&) = delete;

 private:
  bool saved_;
};

// The column that centres s on its row.
uint8_t CentringColumn(PString s) {
  // Backquote codes take no room: each backquote goes, with the code letters
  // and arguments after it and a closing ":"; a doubled backquote goes whole.
  for (std::size_t p = s.find(kBackquote); p != PString::npos; p = s.find(kBackquote)) {
    s.erase(p, 1);
    while (p < s.size()) {
      uint8_t c = UpCaseChar(s[p]);
      if (!IsCodeArgumentChar(c) && !IsCodeLetter(c)) break;
      s.erase(p, 1);
    }
    if (p < s.size() && s[p] == ':') s.erase(p, 1);
  }
  // ^F and ^K codes take the room of what they expand to. Each expansion is
  // put in front of the text; the search for the next code starts after the
  // expansions, so an expansion that itself holds the code cannot make the
  // loop go on for ever. The control-code filter measures with no effects:
  // a code that acts (a colour, a file, a command) acts once, when the line
  // is shown, and the filter's collecting state is left as it was.
  MeasuringScope measuring;
  for (uint8_t code : {kCtrlF, kCtrlK}) {
    std::size_t expanded = 0;
    for (std::size_t p = s.find(code, expanded); p != PString::npos; p = s.find(code, expanded)) {
      PString e = Filtered(code);
      e += Filtered(s[p + 1]);
      s.erase(p, 2);
      s.insert(0, e);
      expanded = std::min<std::size_t>(expanded + e.size(), s.size());
    }
  }
  std::size_t cut = s.find(10);
  if (cut != PString::npos) s.resize(cut);
  cut = s.find(13);
  if (cut != PString::npos) s.resize(cut);
  if (s.size() > 80) return 1;
  return static_cast<uint8_t>(41 - s.size() / 2);
}

// One input byte's text: to the caller, then to the local screen.
void SendAndShow(const PString& text) {
  if (text.empty()) return;
  SendString(text);
  AnsiRenderRun(text.data(), text.size());
}

// How many of the n bytes, from the first on, leave both filters as they
// are and change neither: plain text. Looks at most kPlainWindow bytes, so
// a piece whose codes stand close together is not scanned to its end again
// for each code.
constexpr std::size_t kPlainWindow = 32;
std::size_t PlainPrefix(const uint8_t* bytes, std::size_t n) {
  n = std::min(n, kPlainWindow);
  // The control-code filter first: while it collects a code it answers 0
  // without looking at the bytes.
  if (door.hooks.outputFilter != nullptr) {
    n = door.hooks.outputPlainPrefix != nullptr ? door.hooks.outputPlainPrefix(bytes, n) : 0;
  }
  return n == 0 ? 0 : AvatarPlainPrefix(bytes, n);
}

// Plain bytes of a piece gathered in order, so that they reach the caller's
// port and the local screen as one run each.
class PlainRun {
 public:
  void Add(const uint8_t* bytes, std::size_t n) {
    std::memcpy(bytes_.data() + n_, bytes, n);
    n_ += n;
  }
  // Sends and shows the run; false when there was none.
  bool Flush() {
    if (n_ == 0) return false;
    SendBytes(bytes_.data(), n_);
    AnsiRenderRun(bytes_.data(), n_);
    n_ = 0;
    return true;
  }

 private:
  std::array<uint8_t, comm::kConsoleBufferSize> bytes_;
  std::size_t n_ = 0;
};

// Gives a key read during output its meaning for the abort keys.
void CheckAbortKey() {
  auto& keys = door.console.abortKeys;
  uint8_t k = ReadKey();
  if (k == 0) {
    DropExtendedKey();
  } else if (keys.contains(k)) {
    keys.insert(0, PString::Char(0));
    PutBackKey(k);
  }
}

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
    uint8_t echo[2] = {k, k};
    WriteBytes(echo, (k == kBackquote && throughConsole) ? 2 : 1);
    line[count++] = k;
  }
}

// The input stream's in-out handler: reads one line into the input buffer,
// ended by CR LF.
void ConsoleReadLine() {
  auto& con = door.console;
  int count = EditLine(con.inBuffer.data(), true);
  con.inBuffer[count] = 13;
  con.inBuffer[count + 1] = 10;
  con.inPos = 0;
  con.inEnd = count + 2;
}

}  // namespace

void InstallDoorConsole() {
  auto& con = door.console;
  con.outPos = 0;
  con.inPos = con.inEnd = 0;
  con.installed = true;
}

void RestoreLocalConsole() {
  door.console.installed = false;
  door.console.outPos = 0;
  door.console.inPos = door.console.inEnd = 0;
}

void Write(const PString& s) { WriteBytes(s.data(), s.size()); }

void Write(std::string_view s) { WriteBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

void WriteChar(uint8_t ch) { WriteBytes(&ch, 1); }

void WriteNum(int32_t n) {
  // As the text I/O layer writes a number: decimal, with its sign.
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  WriteBytes(reinterpret_cast<const uint8_t*>(digits), static_cast<std::size_t>(end - digits));
}

void WriteLn(const PString& s) {
  // One write operation: the text and its line end.
  std::array<uint8_t, PString::kCapacity + 2> bytes{};
  std::memcpy(bytes.data(), s.data(), s.size());
  bytes[s.size()] = 13;
  bytes[s.size() + 1] = 10;
  WriteBytes(bytes.data(), s.size() + 2);
}

void WriteLn(std::string_view s) {
  if (s.size() <= PString::kCapacity) {
    WriteLn(PString(s));
    return;
  }
  std::string line(s);
  line += "\r\n";
  Write(std::string_view(line));
}

PString ReadLn(uint8_t maxLength) {
  auto& con = door.console;
  PString line;
  if (!con.installed) {
    // The local console's line editor: local keys, local echo.
    std::array<uint8_t, comm::kConsoleBufferSize> typed{};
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

void ConsoleWriteBuffer(const uint8_t* bytes, int n) {
  // Work on a copy of our own and empty the stream's buffer first: text
  // written while this runs (a hot key started by the poll, an AVATAR
  // repeat pattern) starts a fresh buffer and leaves this one alone.
  n = std::clamp(n, 0, comm::kConsoleBufferSize);
  std::array<uint8_t, comm::kConsoleBufferSize> copy;  // only its first n bytes are read
  std::memcpy(copy.data(), bytes, static_cast<std::size_t>(n));
  door.console.outPos = 0;

  // Centring: a piece beginning with the centring code (its letter in
  // either case) is placed in the middle of the current row.
  if (n >= 3 && copy[0] == kBackquote && UpCaseChar(copy[1]) == 'C' && copy[2] == ':') {
    PString s = PString::FromBytes(copy.data(), static_cast<std::size_t>(n));
    s.at(1) = 'C';
    DoorGotoXY(CentringColumn(s), WhereY());
  }

  // With abort keys set, the keyboards are polled before every byte. A poll
  // that found no key leaves nothing to find until something else happens:
  // the bytes after it, while they are plain text, are served by that
  // answer, and the poll asks again after a key, after a byte that went
  // through the filters, and after the run gathered so far has gone out.
  PlainRun run;
  bool pollDue = true;
  for (int i = 0; i < n;) {
    if (OutputAborted()) break;  // nothing more of the piece is shown
    const bool polling = !door.console.abortKeys.empty();
    if (polling && pollDue) {
      run.Flush();
      pollDue = KeyAvailable();
      if (pollDue) CheckAbortKey();
    }
    std::size_t plain = PlainPrefix(copy.data() + i, static_cast<std::size_t>(n - i));
    if (plain > 0) {
      // Plain text, the common case; after a key the next byte polls again.
      if (polling && pollDue) plain = 1;
      run.Add(copy.data() + i, plain);
      i += static_cast<int>(plain);
      continue;
    }
    const uint8_t b = copy[i++];
    const bool sent = run.Flush();
    if (AvatarPassesThrough(b)) {
      const PString text = Filtered(b);
      // A byte the control-code filter only took into the backquote code it
      // collects did nothing, and nothing went out before it: the last
      // poll's answer still holds.
      if (sent || !text.empty() || door.codes.codeBuffer.empty()) pollDue = true;
      SendAndShow(text);
      continue;
    }
    pollDue = true;
    PString passed = AvatarFilter(b);
    PString shown;
    for (std::size_t j = 0; j < passed.size(); ++j) shown += Filtered(passed[j]);
    SendAndShow(shown);
  }
  run.Flush();
  door.console.outPos = 0;
}

void SetAbortKeys(const PString& keys) {
  door.console.abortKeys = keys;
  if (!door.localOnly) WaitOutputSent();
}

bool AbortRequested() {
  auto& keys = door.console.abortKeys;
  if (keys.empty()) return KeyAvailable();
  if (OutputAborted()) return true;
  if (!KeyAvailable()) return false;
  uint8_t k = ReadKey();
  if (k == 0) {
    DropExtendedKey();
    return false;
  }
  if (keys.contains(k)) {
    PutBackKey(k);
    return true;
  }
  return false;
}

uint8_t TakeAbortKey() {
  // Waits without spinning: the time slice goes between polls.
  while (!AbortRequested()) IdleUntilDue();
  uint8_t k = ReadKey();
  if (!door.localOnly) PurgeOutput();
  door.console.abortKeys.clear();
  return k;
}
