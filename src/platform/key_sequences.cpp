#include "platform/key_sequences.h"

#include "platform/pc_keys.h"

namespace qova::rt {

namespace platform {

namespace {

// F1 to F10 held with Shift, Ctrl or Alt count up from the first of each.
constexpr KeySequenceRow FunctionKey(std::string_view afterEsc, int n) {
  const auto k = static_cast<uint8_t>(n - 1);
  return {afterEsc, static_cast<uint8_t>(kF1 + k), static_cast<uint8_t>(kShiftF1 + k),
          static_cast<uint8_t>(kCtrlF1 + k), static_cast<uint8_t>(kAltF1 + k)};
}

constexpr KeySequenceRow kRows[] = {
    // Cursor keys: CSI (normal mode) and SS3 (application mode).
    {"[A", kUp, 0, kCtrlUp, kAltUp},
    {"[B", kDown, 0, kCtrlDown, kAltDown},
    {"[C", kRight, 0, kCtrlRight, kAltRight},
    {"[D", kLeft, 0, kCtrlLeft, kAltLeft},
    {"OA", kUp, 0, kCtrlUp, kAltUp},
    {"OB", kDown, 0, kCtrlDown, kAltDown},
    {"OC", kRight, 0, kCtrlRight, kAltRight},
    {"OD", kLeft, 0, kCtrlLeft, kAltLeft},
    // Home and End: xterm and VTE, SyncTERM's End, the VT220 keypad, rxvt.
    {"[H", kHome, 0, kCtrlHome, kAltHome},
    {"[F", kEnd, 0, kCtrlEnd, kAltEnd},
    {"[K", kEnd, 0, kCtrlEnd, kAltEnd},
    {"OH", kHome, 0, kCtrlHome, kAltHome},
    {"OF", kEnd, 0, kCtrlEnd, kAltEnd},
    {"[1~", kHome, 0, kCtrlHome, kAltHome},
    {"[4~", kEnd, 0, kCtrlEnd, kAltEnd},
    {"[7~", kHome, 0, kCtrlHome, kAltHome},
    {"[8~", kEnd, 0, kCtrlEnd, kAltEnd},
    // Insert, Delete, PgUp, PgDn; SyncTERM's own three.
    {"[2~", kIns, 0, kCtrlIns, kAltIns},
    {"[3~", kDel, 0, kCtrlDel, kAltDel},
    {"[5~", kPgUp, 0, kCtrlPgUp, kAltPgUp},
    {"[6~", kPgDn, 0, kCtrlPgDn, kAltPgDn},
    {"[@", kIns, 0, kCtrlIns, kAltIns},
    {"[V", kPgUp, 0, kCtrlPgUp, kAltPgUp},
    {"[U", kPgDn, 0, kCtrlPgDn, kAltPgDn},
    // Shift+Tab.
    {"[Z", kShiftTab, 0, 0, 0},
    // F1 to F4: SS3, and CSI when a modifier is held (ESC [ 1 ; 2 P).
    FunctionKey("OP", 1), FunctionKey("OQ", 2), FunctionKey("OR", 3), FunctionKey("OS", 4),
    FunctionKey("[P", 1), FunctionKey("[Q", 2), FunctionKey("[R", 3), FunctionKey("[S", 4),
    // F1 to F12 as numbered VT220 keys (PuTTY, the console, SyncTERM).
    FunctionKey("[11~", 1), FunctionKey("[12~", 2), FunctionKey("[13~", 3), FunctionKey("[14~", 4),
    FunctionKey("[15~", 5), FunctionKey("[17~", 6), FunctionKey("[18~", 7), FunctionKey("[19~", 8),
    FunctionKey("[20~", 9), FunctionKey("[21~", 10),
    {"[23~", kF11, kShiftF11, kCtrlF11, kAltF11},
    {"[24~", kF12, kShiftF12, kCtrlF12, kAltF12},
    // The Linux console's F1 to F5.
    FunctionKey("[[A", 1), FunctionKey("[[B", 2), FunctionKey("[[C", 3), FunctionKey("[[D", 4),
    FunctionKey("[[E", 5),
};

constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number of digits (at most four of them), -1 for none or anything else.
int Number(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return -1;
  int n = 0;
  for (char c : digits) {
    if (!IsDigit(c)) return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

}  // namespace

std::span<const KeySequenceRow> KeySequenceRows() { return kRows; }

uint8_t KeySequenceScan(std::string_view afterEsc, int modifier) {
  // The xterm parameter is 1 plus the held keys: 1 Shift, 2 Alt, 4 Ctrl, 8 Meta (as Alt).
  const int held = modifier >= 2 && modifier <= 16 ? modifier - 1 : 0;
  for (const KeySequenceRow& row : kRows) {
    if (row.afterEsc != afterEsc) continue;
    if ((held & 10) != 0 && row.alt != 0) return row.alt;
    if ((held & 4) != 0 && row.ctrl != 0) return row.ctrl;
    if ((held & 1) != 0 && row.shift != 0) return row.shift;
    return row.plain;
  }
  return 0;
}

void EscapeSequence::Keep(uint8_t b) {
  if (length_ < kLongest) bytes_[length_++] = static_cast<char>(b);
}

EscapeSequence::Step EscapeSequence::Take(uint8_t b) {
  if (rawLeft_ > 0) return --rawLeft_ == 0 ? Step::kComplete : Step::kMore;
  if (length_ == 0) {
    if (b != '[' && b != 'O') return Step::kNotPart;
    Keep(b);
    return Step::kMore;
  }
  const bool final = b >= 0x40 && b <= 0x7E;
  if (bytes_[0] == 'O') {  // SS3: digits of an old-style modifier, then the final byte
    if (final) {
      Keep(b);
      return Step::kComplete;
    }
    if (!IsDigit(static_cast<char>(b))) return Step::kNotPart;
  } else if (length_ == 2 && bytes_[1] == '[') {  // the console's ESC [ [ and one more
    if (b < 0x20 || b > 0x7E) return Step::kNotPart;
    Keep(b);
    return Step::kComplete;
  } else if (length_ == 1 && b == '[') {
    Keep(b);
    return Step::kMore;
  } else if (final) {
    Keep(b);
    if (length_ == 2 && b == 'M') {  // an X10 mouse report: button, column, row follow
      rawLeft_ = 3;
      return Step::kMore;
    }
    return Step::kComplete;
  } else if (b < 0x20 || b > 0x3F) {
    return Step::kNotPart;
  }
  if (length_ == kLongest) {  // a parameter too many: given up, taken whole so far
    tooLong_ = true;
    return Step::kComplete;
  }
  Keep(b);
  return Step::kMore;
}

EscapeSequence::Meaning EscapeSequence::Decode() const {
  const Meaning unknown{};
  if (tooLong_ || length_ < 2) return unknown;
  const std::string_view all = Bytes();
  const char final = all.back();
  const std::string_view params = all.substr(1, all.size() - 2);
  if (all[0] == 'O') {  // ESC O final, or ESC O modifier final
    const int modifier = params.empty() ? 1 : Number(params);
    const char plain[] = {'O', final};
    const uint8_t scan = modifier < 0 ? 0 : KeySequenceScan({plain, 2}, modifier);
    return scan == 0 ? unknown : Meaning{Kind::kKey, scan};
  }
  if (all.size() == 3 && all[1] == '[') {  // the console's ESC [ [ letter
    const uint8_t scan = KeySequenceScan(all, 1);
    return scan == 0 ? unknown : Meaning{Kind::kKey, scan};
  }
  // ESC [ first ; modifier final, each part optional.
  const std::size_t semicolon = params.find(';');
  const std::string_view first = params.substr(0, semicolon);
  int modifier = 1;
  if (semicolon != std::string_view::npos) {
    modifier = Number(params.substr(semicolon + 1));
    if (modifier < 0) return unknown;
  }
  if (!first.empty() && Number(first) < 0) return unknown;
  if (final == '~') {
    const int n = Number(first);
    if (n == 200 && semicolon == std::string_view::npos) return {Kind::kPasteStart, 0};
    if (n == 201 && semicolon == std::string_view::npos) return {Kind::kPasteEnd, 0};
    if (first.size() > 2) return unknown;
    char plain[4] = {'['};
    std::size_t size = 1;
    for (char c : first) plain[size++] = c;
    plain[size++] = '~';
    const uint8_t scan = KeySequenceScan({plain, size}, modifier);
    return scan == 0 ? unknown : Meaning{Kind::kKey, scan};
  }
  // A letter key: no first parameter, or 1 before a modifier (ESC [ 1 ; 5 C).
  if (!first.empty() && (first != "1" || semicolon == std::string_view::npos)) return unknown;
  const char plain[] = {'[', final};
  const uint8_t scan = KeySequenceScan({plain, 2}, modifier);
  return scan == 0 ? unknown : Meaning{Kind::kKey, scan};
}

}  // namespace platform

}  // namespace qova::rt
