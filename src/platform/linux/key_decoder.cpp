#include "platform/linux/key_decoder.h"

#include "platform/cp437.h"
#include "platform/utf8_decoder.h"
#include "platform/pc_keys.h"

namespace qova::rt {

namespace platform {
namespace {

constexpr std::size_t kLongestSequence = 32;  // anything longer is noise

uint8_t AltLetterScan(char c) {
  static const char kRows[3][11] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const uint8_t kFirst[3] = {16, 30, 44};
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i]; ++i) {
      if (kRows[r][i] == c) return static_cast<uint8_t>(kFirst[r] + i);
    }
  }
  return 0;
}

// F1..F10 (k = 0..9) with an xterm modifier (1 none, 2 Shift, 3 Alt, 5 Ctrl).
uint8_t FunctionKeyScan(int k, int mod) {
  switch (mod) {
    case 1: return static_cast<uint8_t>(59 + k);
    case 2: return static_cast<uint8_t>(84 + k);
    case 3: return static_cast<uint8_t>(104 + k);
    case 5: return static_cast<uint8_t>(94 + k);
    default: return 0;  // combinations the PC keyboard has no code for
  }
}

void Extended(std::vector<uint8_t>& out, uint8_t scan) {
  if (scan == 0) return;
  out.push_back(0);
  out.push_back(scan);
}

bool IsAsciiLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The key a "CSI n ~" sequence names (VT220 / xterm numbering; 7 and 8 are
// rxvt's Home and End): a scan code, or for F1..F10 0 with *fkey set to 0..9.
uint8_t TildeKey(int n, int* fkey) {
  *fkey = -1;
  switch (n) {
    case 1: case 7: return kHome;
    case 2: return kIns;
    case 3: return kDel;
    case 4: case 8: return kEnd;
    case 5: return kPgUp;
    case 6: return kPgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) *fkey = n - 11;
  if (n >= 17 && n <= 21) *fkey = n - 12;
  return 0;
}

// The keys SS3 and CSI sequences share by their final byte: cursor keys,
// Home, End and F1..F4 (with the modifier mod). False for any other final.
bool SharedFinalKey(uint8_t f, int mod, std::vector<uint8_t>& out) {
  switch (f) {
    case 'A': Extended(out, kUp); return true;
    case 'B': Extended(out, kDown); return true;
    case 'C': Extended(out, kRight); return true;
    case 'D': Extended(out, kLeft); return true;
    case 'H': Extended(out, kHome); return true;
    case 'F': Extended(out, kEnd); return true;
    case 'P': case 'Q': case 'R': case 'S': Extended(out, FunctionKeyScan(f - 'P', mod)); return true;
    default: return false;
  }
}

// SS3 (ESC O): application cursor keys and F1..F4, with a modifier before
// the final byte; from p[i] on, the byte after the O. Returns where the
// sequence ends (one past its final byte), 0 when it is unfinished.
std::size_t DecodeSs3(const std::string& p, std::size_t i, int altMod, std::vector<uint8_t>& out) {
  auto byte = [&](std::size_t k) { return static_cast<uint8_t>(p[k]); };
  const std::size_t n = p.size();
  int mod = 0;
  while (i < n && byte(i) >= '0' && byte(i) <= '9') {
    if (mod < 10000) mod = mod * 10 + (byte(i) - '0');
    ++i;
  }
  if (i >= n) return 0;
  uint8_t f = byte(i);
  if (mod == 0) mod = altMod;
  if (!SharedFinalKey(f, mod, out) && f == 'M') out.push_back(13);  // keypad Enter
  return i + 1;
}

// A CSI sequence's numeric parameters (the first four kept), read from
// p[*i] on; *i is left at the first byte that is no parameter byte.
struct CsiParams {
  int value[4] = {0, 0, 0, 0};
  int count = 0;
};
CsiParams ReadCsiParams(const std::string& p, std::size_t* i) {
  CsiParams params;
  bool any = false;
  while (*i < p.size() && static_cast<uint8_t>(p[*i]) >= 0x30 && static_cast<uint8_t>(p[*i]) <= 0x3F) {
    uint8_t c = static_cast<uint8_t>(p[(*i)++]);
    if (c >= '0' && c <= '9') {
      if (params.count < 4 && params.value[params.count] < 10000)
        params.value[params.count] = params.value[params.count] * 10 + (c - '0');
      any = true;
    } else if (c == ';') {
      ++params.count;
    }
  }
  if (any || params.count > 0) ++params.count;
  return params;
}

// The key a CSI sequence's final byte f names with its parameters.
void CsiKey(uint8_t f, const CsiParams& params, int altMod, std::vector<uint8_t>& out) {
  int mod = params.count >= 2 && params.value[1] > 0 ? params.value[1] : altMod;
  if (SharedFinalKey(f, mod, out)) return;
  switch (f) {
    case 'Z': Extended(out, kShiftTab); break;
    case '~':
    case '^': {  // rxvt marks Ctrl with '^' instead of a modifier
      int fkey;
      uint8_t scan = TildeKey(params.count >= 1 ? params.value[0] : 0, &fkey);
      if (fkey >= 0) scan = FunctionKeyScan(fkey, f == '^' ? 5 : mod);
      Extended(out, scan);
      break;
    }
    default: break;  // a sequence the door has no key for
  }
}

// Decodes one escape sequence starting at p[start] (which is ESC).
// Returns the bytes used, 0 when the sequence is unfinished. alt: an ESC
// came before it (Alt held on a terminal that prefixes Alt with ESC).
std::size_t DecodeEscape(const std::string& p, std::size_t start, bool alt, std::vector<uint8_t>& out) {
  auto byte = [&](std::size_t i) { return static_cast<uint8_t>(p[i]); };
  std::size_t n = p.size();
  if (start + 1 >= n) return 0;
  uint8_t intro = byte(start + 1);
  int altMod = alt ? 3 : 1;

  if (intro == 'O') {  // SS3: application cursor keys and F1..F4
    const std::size_t end = DecodeSs3(p, start + 2, altMod, out);
    return end == 0 ? 0 : end - start;
  }

  if (intro != '[') return 0;  // not reached: the caller sorts other bytes out
  std::size_t i = start + 2;
  if (i >= n) return 0;
  if (byte(i) == '[') {  // the Linux console's F1..F5: ESC [ [ A..E
    if (i + 1 >= n) return 0;
    uint8_t f = byte(i + 1);
    if (f >= 'A' && f <= 'E') Extended(out, FunctionKeyScan(f - 'A', altMod));
    return i + 2 - start;
  }
  // CSI parameters ; intermediates ; final byte.
  const CsiParams params = ReadCsiParams(p, &i);
  while (i < n && byte(i) >= 0x20 && byte(i) <= 0x2F) ++i;
  if (i >= n) return 0;
  uint8_t f = byte(i);
  if (f < 0x40 || f > 0x7E) return i - start;  // broken: drop what came so far
  CsiKey(f, params, altMod, out);
  return i + 1 - start;
}

// A UTF-8 character at the front of p: a character CP437 has becomes its
// byte, anything else goes. Returns the bytes used, 0 while unfinished
// (unless flushing: then the lead byte goes).
std::size_t DecodeUtf8(const std::string& p, bool flushing, std::vector<uint8_t>& out) {
  Utf8Decoder utf8;
  for (std::size_t k = 0; k < p.size(); ++k) {
    switch (utf8.Feed(static_cast<uint8_t>(p[k]))) {
      case Utf8Decoder::Step::kNeedMore:
        continue;
      case Utf8Decoder::Step::kCharacter: {
        const int cp = UnicodeToCp437(utf8.Character());
        if (cp > 0) out.push_back(static_cast<uint8_t>(cp));
        return k + 1;
      }
      case Utf8Decoder::Step::kInvalid:
        return k + 1;
      case Utf8Decoder::Step::kBroken:
        return k;  // the lead and what fitted go; the byte that broke it is looked at again
    }
  }
  return flushing ? 1 : 0;  // unfinished: wait for the rest
}

// What follows an ESC at the front of p: a sequence, a second ESC, Alt and
// a letter, or the ESC key itself. Returns the bytes used, 0 while more
// may come.
std::size_t DecodeAfterEsc(const std::string& p, bool flushing, std::vector<uint8_t>& out) {
  if (p.size() == 1) {
    if (!flushing) return 0;
    out.push_back(27);
    return 1;
  }
  uint8_t b1 = static_cast<uint8_t>(p[1]);
  if (b1 == '[' || b1 == 'O') {
    std::size_t used = DecodeEscape(p, 0, false, out);
    if (used == 0 && flushing) {
      if (p.size() == 2 && b1 == 'O') Extended(out, AltLetterScan('o'));  // Alt+O after all
      return p.size();  // given up
    }
    return used;
  }
  if (b1 == kEsc) {
    if (p.size() >= 3 && (p[2] == '[' || p[2] == 'O')) {
      std::size_t used = DecodeEscape(p, 1, true, out);
      if (used == 0) return flushing ? p.size() : 0;
      return used + 1;
    }
    if (p.size() == 2 && !flushing) return 0;
    out.push_back(27);  // ESC pressed twice
    return 1;
  }
  if (IsAsciiLetter(b1)) {
    Extended(out, AltLetterScan(static_cast<char>(b1)));
    return 2;
  }
  out.push_back(27);  // ESC, then an ordinary key decoded on its own
  return 1;
}

}  // namespace

std::size_t KeyDecoder::DecodeOne(std::vector<uint8_t>& out, bool flushing) {
  const std::string& p = pending_;
  uint8_t b0 = static_cast<uint8_t>(p[0]);

  if (b0 < 0x80 && b0 != kEsc) {
    switch (b0) {
      case 0x0A: case 0x0D: out.push_back(13); break;  // Enter, whichever the terminal sends
      case 0x7F: case 0x08: out.push_back(8); break;   // Backspace
      case 0x00: break;                                // would look like an extended key
      default: out.push_back(b0); break;
    }
    return 1;
  }
  if (b0 >= 0x80) return DecodeUtf8(p, flushing, out);
  return DecodeAfterEsc(p, flushing, out);
}

void KeyDecoder::Feed(const uint8_t* bytes, std::size_t n, std::vector<uint8_t>& out) {
  pending_.append(reinterpret_cast<const char*>(bytes), n);
  while (!pending_.empty()) {
    std::size_t used = DecodeOne(out, false);
    if (used == 0) break;
    pending_.erase(0, used);
  }
  if (pending_.size() > kLongestSequence) pending_.clear();
}

void KeyDecoder::Flush(std::vector<uint8_t>& out) {
  while (!pending_.empty()) {
    std::size_t used = DecodeOne(out, true);
    pending_.erase(0, used == 0 ? pending_.size() : used);
  }
}

}  // namespace platform

}  // namespace qova::rt
