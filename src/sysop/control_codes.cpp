// The control-code filter: every character the door writes passes through
// here on its way to the caller and the local screen.
//
// Two paths. A backquote opens a backquote code (a letter, an optional
// argument, ":") that sets colours, moves the cursor, clears or repeats a
// character; a code broken off by a character that cannot continue it is
// shown as typed. Otherwise the Remote Access control characters: ^F and ^K
// insert data, ^K [ ] ! set a colour, insert a prompt, show a file, ^X runs
// a command, ^A waits for Enter, ^W pauses, ^G rings the caller's bell.
//
// Choices of our own:
// - Code D or G without a comma has no second number: it does nothing.
// - Ratios ^F ? and ^F @ with a stored count of -1 divide by 1 (see
//   caller_codes.cpp).
// - The console measures ^F and ^K codes of a centred line through
//   MeasureControlCode (or while measuring is set): that measuring
//   has no effects and leaves this filter's state alone, so a centred line
//   holding ^K X, [, ], ! or the backslash acts once, when it is shown.
// - The file-name and command collectors are disarmed before the file is
//   shown or the command runs: what those write passes through this filter
//   again and must not be collected.
// - Text another caller composed (callerText, between BeginCallerText and
//   EndCallerText) keeps its colours
//   and display codes only: ^F codes and ^K codes but [ and the backslash
//   stand for nothing, and ^X is dropped as where command codes are not
//   allowed, the text after such a code showing as ordinary text.
#include "sysop/control_codes.h"

#include <algorithm>
#include <array>
#include <vector>

#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/backquote_codes.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "services/display_file.h"
#include "services/language.h"
#include "sysop/code_texts.h"
#include "sysop/control_code_state.h"
#include "util/byte_scan.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The filter's state, and the door's own state set aside while another
// caller's text is shown (one entry for each such text under way).
struct ControlCodes {
  sysop::ControlCodeState state;
  std::vector<sysop::ControlCodeState> beforeCallerText;
};

ControlCodes& Codes() {
  static ControlCodes codes;
  return codes;
}

constexpr uint8_t kBar = '|';

bool ContinuesCode(uint8_t u) { return IsCodeArgumentChar(u) || u == ':' || u == kBackquote || IsCodeLetter(u); }

bool IsRelative(const PString& number) { return number[0] == '+' || number[0] == '-'; }

// A coordinate of codes X, Y and G: absolute, or relative to the current
// one; below 1 it becomes 1. Used as its low 8 bits. (An absolute 0 thus
// goes to 1 for X and Y as it does for G: a move to column or row 0 would
// leave the caller's cursor and the local one in different places.)
uint8_t Coordinate(const PString& number, uint8_t current) {
  int32_t v = StrToInt(number);
  if (IsRelative(number)) v += current;
  if (v < 1) v = 1;
  return static_cast<uint8_t>(v);
}

uint8_t LowByte(const PString& number) { return static_cast<uint8_t>(StrToInt(number)); }

// A code's argument as it stands in the code buffer: the bytes between the
// command letter and the closing ":".
struct CodeArgument {
  const uint8_t* bytes;
  std::size_t n;
  PString Text() const { return PString::FromBytes(bytes, n); }
};

// LowByte of the argument, read where it stands in the code buffer. A
// colour's one or two digits, the common case, are read on the spot.
uint8_t LowByte(const CodeArgument& arg) {
  auto digit = [&arg](std::size_t i) { return static_cast<uint8_t>(arg.bytes[i] - '0'); };
  if (arg.n == 1 && digit(0) <= 9) return digit(0);
  if (arg.n == 2 && digit(0) <= 9 && digit(1) <= 9) return static_cast<uint8_t>(digit(0) * 10 + digit(1));
  return static_cast<uint8_t>(StrToInt(arg.bytes, arg.n));
}

// Carries out a completed backquote code: command letter u, argument arg.
void CarryOutCode(uint8_t u, const CodeArgument& arg) {
  switch (u) {
    case 'A':
      // A plain-text caller keeps the colour it has, on both screens.
      if (CurrentEmulation() != Emulation::kPlain) comm::SetLocalAttr(LowByte(arg));
      SyncAttr();
      break;
    case 'B': SetBackground(LowByte(arg)); break;
    case 'F': SetForeground(LowByte(arg)); break;
    case 'H': HighIntensity(); break;
    case 'L': LowIntensity(); break;
    case 'S': DoorClrScr(); break;
    case 'E': DoorClrEol(); break;
    case 'X': DoorGotoXY(Coordinate(arg.Text(), WhereX()), WhereY()); break;
    case 'Y': DoorGotoXY(WhereX(), Coordinate(arg.Text(), WhereY())); break;
    case 'G':
    case 'D': {
      const PString text = arg.Text();
      std::size_t comma = text.find(',');
      if (comma == PString::npos) break;  // no second number: nothing to do
      PString first = text.substr(0, comma);
      PString second = text.substr(comma + 1);
      if (u == 'G') {
        uint8_t x = Coordinate(first, WhereX());
        uint8_t y = Coordinate(second, WhereY());
        DoorGotoXY(x, y);
      } else {
        RepeatChar(LowByte(first), LowByte(second));
      }
      break;
    }
    default: break;  // C: the console centres; nothing here
  }
}

// Steps of the backquote path for ch while a code is open (or ch opens one).
PString BackquotePath(uint8_t ch) {
  PString& code = Codes().state.codeBuffer;
  const uint8_t u = UpCaseChar(ch);
  if (!ContinuesCode(u)) {
    PString shown = code + ch;
    code.clear();
    return shown;
  }
  if (code.size() < sysop::kCodeBufferLimit) code.push_back(ch);
  if (code.size() == 2 && !IsCodeLetter(u)) {
    // A doubled backquote shows one; a backquote and a digit, sign, comma
    // or ":" show as typed.
    if (code[1] == kBackquote) code.resize(1);
    PString shown = code;
    code.clear();
    return shown;
  }
  if (code.size() > 2 && !IsCodeArgumentChar(code.back()) && code.back() != ':') {
    PString shown = code;
    code.clear();
    return shown;
  }
  if (ch != ':') return {};
  // The code's body: what lies between the backquote and the code's last
  // byte (the ":", or with a full buffer the last byte kept), its first
  // byte the letter. Taken out before the buffer is emptied for what the
  // code itself may write.
  std::array<uint8_t, sysop::kCodeBufferLimit> body;
  const std::size_t bodySize = code.size() > 2 ? code.size() - 2 : 0;
  std::copy_n(code.data() + 1, bodySize, body.begin());
  code.clear();
  if (bodySize > 0) CarryOutCode(UpCaseChar(body[0]), CodeArgument{body.data() + 1, bodySize - 1});
  return {};
}

// ^K !  name |: the file is shown; inside a display it keeps the outer
// display's settings.
void ShowNamedFile(const PString& name) {
  if (DisplayInProgress()) {
    DisplayFile(name, PString(), DisplayPaged());
  } else {
    DisplayFile(name, PString("sS"), true);
  }
}

// ^X command |: the command runs with the local screen saved, cleared and
// restored; the caller's screen is left as it is.
void RunCommandCode(const PString& command) {
  auto saved = SaveScreen(1, 1, 80, 25);
  platform::TheConsole().Screen().ClrScr(comm::LocalAttr());
  if (CommandRunner* runner = Upward().commandRunner) runner->Run(command);
  RestoreScreen(std::move(saved));
}

// A file-name or command collector takes ch: true when ch is the bar that
// ends its text (the collector is then disarmed). What passes 80 is dropped.
bool CollectUntilBar(sysop::Collector& c, uint8_t ch) {
  if (ch == kBar) {
    c.armed = false;
    return true;
  }
  if (c.text.size() < sysop::kTextCollectorLimit) c.text.push_back(ch);
  return false;
}

void Arm(sysop::Collector& c) {
  c.armed = true;
  c.text.clear();
}

// What a ^K code may do in text another caller composed: set a colour or
// clear to the end of the line.
bool CallerTextMay(uint8_t systemCode) { return systemCode == '[' || systemCode == '\\'; }

PString SystemCode(uint8_t u) {
  auto& s = Codes().state;
  if (s.callerText && !CallerTextMay(u)) return {};
  switch (u) {
    case 'X':
      if (!door.localOnly) SetDtr(false);  // the carrier watchdog then ends the door
      return {};
    case '[': Arm(s.colourCollector); return {};
    case ']': Arm(s.promptCollector); return {};
    case '!': Arm(s.fileNameCollector); return {};
    case '\\': DoorClrEol(); return {};
    default: return sysop::SystemCodeText(u);
  }
}

// Steps of the control path, in order; one applies per character.
PString ControlPath(uint8_t ch) {
  auto& s = Codes().state;
  if (s.fileNameCollector.armed) {
    if (CollectUntilBar(s.fileNameCollector, ch)) ShowNamedFile(s.fileNameCollector.text);
    return {};
  }
  if (s.commandCollector.armed) {
    if (CollectUntilBar(s.commandCollector, ch)) RunCommandCode(s.commandCollector.text);
    return {};
  }
  if (s.colourCollector.armed) {
    s.colourCollector.text.push_back(UpCaseChar(ch));
    if (s.colourCollector.text.size() == 2) {
      s.colourCollector.armed = false;
      comm::SetLocalAttr(HexToByte(s.colourCollector.text));  // every emulation, unlike code A
      SyncAttr();
    }
    return {};
  }
  if (s.promptCollector.armed) {
    s.promptCollector.text.push_back(UpCaseChar(ch));
    if (s.promptCollector.text.size() < 3) return {};
    s.promptCollector.armed = false;
    return GetPrompt(static_cast<uint16_t>(StrToInt(s.promptCollector.text)));
  }
  if (s.systemCodePending) {
    s.systemCodePending = false;
    return SystemCode(UpCaseChar(ch));
  }
  if (s.callerCodePending) {
    s.callerCodePending = false;
    if (s.callerText) return {};
    return sysop::CallerCodeText(UpCaseChar(ch));
  }
  switch (ch) {
    case kCtrlA: WaitForKey(PString("\r")); return {};
    case kCtrlF: s.callerCodePending = true; return {};
    case kCtrlG: SendChar(7); return {};
    case kCtrlK: s.systemCodePending = true; return {};
    case kCtrlW: DelayPolling(1000); return {};
    case kCtrlX:
      // Not allowed: the ^X goes and the command text shows as ordinary text.
      if (door.config.Get(config::commandCodesAllowed) && !s.callerText) Arm(s.commandCollector);
      return {};
    case kCtrlZ: return {};
    default: return PString::Char(ch);
  }
}

// The filter while measuring: a ^F or ^K waits for its selector in a pending
// byte of its own; nothing else is looked at.
PString Measure(uint8_t ch) {
  auto& s = Codes().state;
  if (s.measurePending != 0) {
    uint8_t code = s.measurePending;
    s.measurePending = 0;
    return MeasureControlCode(code, ch);
  }
  if (ch == kCtrlF || ch == kCtrlK) {
    s.measurePending = ch;
    return {};
  }
  return PString::Char(ch);
}

}  // namespace

PString ControlCodeFilter(uint8_t ch) {
  if (Codes().state.measuring) return Measure(ch);
  if (ch == kBackquote || !Codes().state.codeBuffer.empty()) return BackquotePath(ch);
  return ControlPath(ch);
}

std::size_t ControlCodePlainPrefix(const uint8_t* bytes, std::size_t n) {
  const auto& s = Codes().state;
  const bool collecting = s.measuring || !s.codeBuffer.empty() || s.systemCodePending || s.callerCodePending ||
                          s.colourCollector.armed || s.promptCollector.armed || s.fileNameCollector.armed ||
                          s.commandCollector.armed;
  if (collecting) return 0;
  // The codes start with a backquote or one of the control characters the
  // filter acts on; the rest of the C0 set (a line end, say) is plain.
  return bytescan::FirstOf<kBackquote, kCtrlA, kCtrlF, kCtrlG, kCtrlK, kCtrlW, kCtrlX, kCtrlZ>(bytes, n);
}

std::size_t ControlCodeWhole(const uint8_t* bytes, std::size_t n) {
  const auto& s = Codes().state;
  if (s.measuring || !s.codeBuffer.empty() || n < 3 || bytes[0] != kBackquote) return 0;
  const uint8_t letter = UpCaseChar(bytes[1]);
  if (!IsCodeLetter(letter)) return 0;
  // The argument, then the ":" that ends the code, all of it inside the
  // code buffer: a longer code is carried out from what the buffer kept,
  // which the byte-by-byte way does.
  const std::size_t last = std::min(n, sysop::kCodeBufferLimit) - 1;
  std::size_t end = 2;
  while (end < last && IsCodeArgumentChar(bytes[end])) ++end;
  if (bytes[end] != ':') return 0;
  CarryOutCode(letter, CodeArgument{bytes + 2, end - 2});
  return end + 1;
}

sysop::ControlCodeState& sysop::ControlCodeStateForTest() { return Codes().state; }

void ResetControlCodes() { Codes() = ControlCodes{}; }

PString DoorControlCodes::Filter(uint8_t ch) { return ControlCodeFilter(ch); }

std::size_t DoorControlCodes::PlainPrefix(const uint8_t* bytes, std::size_t n) {
  return ControlCodePlainPrefix(bytes, n);
}

std::size_t DoorControlCodes::WholeCode(const uint8_t* bytes, std::size_t n) { return ControlCodeWhole(bytes, n); }

bool DoorControlCodes::CodeOpen() const { return !Codes().state.codeBuffer.empty(); }

bool DoorControlCodes::SetMeasuring(bool on) {
  const bool before = Codes().state.measuring;
  Codes().state.measuring = on;
  return before;
}

bool DoorControlCodes::Measuring() const { return Codes().state.measuring; }

void DoorControlCodes::BeginCallerText() {
  ControlCodes& codes = Codes();
  codes.beforeCallerText.push_back(codes.state);
  codes.state = sysop::ControlCodeState{};
  codes.state.callerText = true;
}

void DoorControlCodes::EndCallerText() {
  ControlCodes& codes = Codes();
  if (codes.beforeCallerText.empty()) return;
  codes.state = codes.beforeCallerText.back();
  codes.beforeCallerText.pop_back();
}

PString MeasureControlCode(uint8_t code, uint8_t selector) {
  const uint8_t u = UpCaseChar(selector);
  // In text another caller composed no ^F or ^K code shows anything.
  if (Codes().state.callerText && (code == kCtrlF || code == kCtrlK)) return {};
  if (code == kCtrlF) return sysop::CallerCodeText(u);
  if (code == kCtrlK) return sysop::SystemCodeText(u);
  return PString::Char(code) + selector;
}

}  // namespace qova::rt
