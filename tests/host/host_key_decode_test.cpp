// What the sysop's terminal sends, and the PC key codes the door reads.
#include "platform/linux/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace qova::rt;

using platform::KeyDecoder;

namespace {

using Codes = std::vector<uint8_t>;

// Runs bytes through a fresh decoder in one Feed. The Flush after it plays the quiet moment after
// the last key, so input that could still grow is settled too: a lone ESC comes out as 27.
Codes Decode(const std::string& bytes, bool flush = true) {
  KeyDecoder d;
  Codes out;
  d.Feed(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out);
  if (flush) d.Flush(out);
  return out;
}

// An extended key is two codes, a 0 and then its scan code, so the up arrow is {0, 72}. bytes is a
// std::string because a C string would end at the NUL that one case feeds.
struct Case {
  const char* what;
  std::string bytes;
  Codes codes;
};

TEST(HostKeyDecode, TerminalSequencesBecomePcKeyCodes) {
  // In sequences with a modifier, the number after the semicolon picks the key's code: F1 is 59
  // plain, 84 with 2 (Shift) and 104 with 3 (Alt), while an arrow keeps its plain code. Literals
  // such as "\x1b" "a" are split because the hex escape would otherwise take the next letter or
  // digit as part of its number.
  const Case cases[] = {
      {"plain text", "aZ9 !", {'a', 'Z', '9', ' ', '!'}},
      {"Enter as CR", "\r", {13}},
      {"Enter as LF", "\n", {13}},
      {"Backspace as DEL", "\x7f", {8}},
      {"Backspace as BS", "\b", {8}},
      {"Tab and Ctrl keys", "\t\x01\x1a", {9, 1, 26}},
      {"NUL dropped", std::string("a\0b", 3), {'a', 'b'}},
      {"lone ESC", "\x1b", {27}},
      {"xterm arrows", "\x1b[A\x1b[B\x1b[D\x1b[C", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"application arrows", "\x1bOA\x1bOB\x1bOD\x1bOC", {0, 72, 0, 80, 0, 75, 0, 77}},
      {"arrow with modifier", "\x1b[1;5A\x1b[1;3D", {0, 72, 0, 75}},
      {"Home End xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {0, 71, 0, 79, 0, 71, 0, 79}},
      {"Home End vt/tmux/console", "\x1b[1~\x1b[4~", {0, 71, 0, 79}},
      {"Home End rxvt", "\x1b[7~\x1b[8~", {0, 71, 0, 79}},
      {"Ins Del PgUp PgDn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {0, 82, 0, 83, 0, 73, 0, 81}},
      {"F1-F4 xterm", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F1-F4 vt", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {0, 59, 0, 60, 0, 61, 0, 62}},
      {"F5-F10", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", {0, 63, 0, 64, 0, 65, 0, 66, 0, 67, 0, 68}},
      {"F1-F5 Linux console", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0, 59, 0, 60, 0, 61, 0, 62, 0, 63}},
      {"Alt letters", "\x1bq\x1bp\x1b" "a\x1bl\x1bz\x1bm", {0, 16, 0, 25, 0, 30, 0, 38, 0, 44, 0, 50}},
      {"Alt with Shift", "\x1bX\x1bJ", {0, 45, 0, 36}},
      {"Alt+F1-F4 xterm", "\x1b[1;3P\x1b[1;3Q\x1b[1;3R\x1b[1;3S", {0, 104, 0, 105, 0, 106, 0, 107}},
      {"Alt+F5-F10 xterm", "\x1b[15;3~\x1b[17;3~\x1b[21;3~", {0, 108, 0, 109, 0, 113}},
      {"Alt+F1 old xterm", "\x1bO3P", {0, 104}},
      {"Alt+F as ESC prefix", "\x1b\x1bOP\x1b\x1b[21~\x1b\x1b[[A", {0, 104, 0, 113, 0, 104}},
      {"Shift and Ctrl F-keys", "\x1b[1;2P\x1b[21;5~\x1b[11^", {0, 84, 0, 103, 0, 94}},
      {"Shift+Tab", "\x1b[Z", {0, 15}},
      {"F11 F12, also with Shift and Ctrl", "\x1b[23~\x1b[24~\x1b[23;2~\x1b[24;5~", {0, 133, 0, 134, 0, 135, 0, 138}},
      {"End, Ins, PgUp, PgDn of BBS terminals", "\x1b[K\x1b[@\x1b[V\x1b[U", {0, 79, 0, 82, 0, 73, 0, 81}},
      {"ESC twice", "\x1b\x1b", {27, 27}},
      {"ESC then a digit", "\x1b" "5", {27, '5'}},
      {"Alt+O after a pause", "\x1bO", {0, 24}},
      {"unknown sequences dropped", "a\x1b[200~b\x1b[99~\x1b[1;4Pc\x1b[E", {'a', 'b', 'c'}},
      {"UTF-8 to CP437", "\xc3\xa9\xe2\x96\x88\xc2\xa3", {0x82, 0xDB, 0x9C}},
      {"UTF-8 without a CP437 glyph", "x\xe2\x82\xacy", {'x', 'y'}},
      {"broken UTF-8", "\xa9z\xc3" "a", {'z', 'a'}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.codes) << c.what;
}

TEST(HostKeyDecode, SequencesSplitAcrossReadsWaitForTheirRest) {
  // Fourteen bytes: an Alt+F5 of seven, a plain letter, an arrow of three and a UTF-8 block
  // character of three. Cuts from 1 to 13 thus fall inside each kind of sequence as well as
  // between them.
  const std::string whole = "\x1b[15;3~x\x1b[A\xe2\x96\x88";
  const Codes want = {0, 108, 'x', 0, 72, 0xDB};
  for (std::size_t cut = 1; cut < whole.size(); ++cut) {
    KeyDecoder d;
    Codes out;
    d.Feed(reinterpret_cast<const uint8_t*>(whole.data()), cut, out);
    d.Feed(reinterpret_cast<const uint8_t*>(whole.data()) + cut, whole.size() - cut, out);
    // Nothing was flushed, so each sequence must have ended by its own last byte, wherever the cut
    // fell.
    EXPECT_FALSE(d.Pending()) << "cut at " << cut;
    EXPECT_EQ(out, want) << "cut at " << cut;
  }
}

TEST(HostKeyDecode, EscWaitsForTheQuietMoment) {
  KeyDecoder d;
  Codes out;
  const uint8_t esc = 27;
  d.Feed(&esc, 1, out);
  EXPECT_TRUE(out.empty());  // could still be the start of a sequence
  EXPECT_TRUE(d.Pending());
  d.Flush(out);
  EXPECT_EQ(out, Codes{27});
  EXPECT_FALSE(d.Pending());

  // An unfinished sequence given up on the pause leaves nothing behind.
  out.clear();
  // Unlike a lone ESC, a sequence already begun is dropped whole by Flush: neither 27 nor its
  // "[1;" comes out as keys.
  d.Feed(reinterpret_cast<const uint8_t*>("\x1b[1;"), 4, out);
  d.Flush(out);
  EXPECT_TRUE(out.empty());
  // Were the old sequence still open, this k would be taken as its final byte and lost.
  d.Feed(reinterpret_cast<const uint8_t*>("k"), 1, out);
  EXPECT_EQ(out, Codes{'k'});

  // Endless junk never grows without bound.
  out.clear();
  // Digits are parameters and never end a sequence, so these 102 bytes hold no final byte.
  std::string junk = "\x1b[" + std::string(100, '1');
  d.Feed(reinterpret_cast<const uint8_t*>(junk.data()), junk.size(), out);
  // No Flush came before this, so the decoder must have given up the overlong sequence by itself.
  EXPECT_FALSE(d.Pending());
  EXPECT_EQ(Decode("\x1b[A"), (Codes{0, 72}));
}

}  // namespace
