// The hosts' one UTF-8 decoder, byte by byte.
#include "platform/utf8_decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace qova::rt;

namespace {

using platform::Utf8Decoder;
using Step = Utf8Decoder::Step;

// What feeding the bytes gives, one step per feed ("C+41" a character
// U+0041); a byte that broke a sequence is fed again, as the hosts do.
std::string Steps(const std::string& bytes) {
  Utf8Decoder d;
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (!out.empty()) out += ' ';
    // One decoder serves the whole string, so a sequence carries over from one feed to the next.
    switch (d.Feed(static_cast<uint8_t>(bytes[i]))) {
      case Step::kNeedMore: out += "more"; break;
      case Step::kCharacter: {
        char hex[16];
        std::snprintf(hex, sizeof hex, "C+%X", static_cast<unsigned>(d.Character()));
        out += hex;
        break;
      }
      case Step::kInvalid: out += "invalid"; break;
      case Step::kBroken:
        out += "broken";
        // Cancels the loop's step so the same byte is fed again. This ends because the broken
        // sequence is dropped and the byte then starts afresh.
        --i;
        break;
    }
  }
  return out;
}

TEST(Utf8Decoder, StepsByteByByte) {
  struct Case {
    const char* what;
    std::string bytes;
    std::string steps;
  };
  // A lead byte that can never be valid fails at once, but an overlong form, a surrogate or a
  // value past the range fails only at its last byte: C1 81 would decode to 41 hex, which fits one
  // byte. The literal before "A" is split because the hex escape would otherwise swallow the A as
  // a digit.
  const Case cases[] = {
      {"ASCII", "A\x01", "C+41 C+1"},
      {"two bytes", "\xC3\xA9", "more C+E9"},
      {"three bytes", "\xE2\x96\x91", "more more C+2591"},
      {"four bytes", "\xF0\x9F\x98\x80", "more more more C+1F600"},
      {"stray continuation", "\x80", "invalid"},
      {"lead past F4", "\xF5\xF8\xFF", "invalid invalid invalid"},
      {"overlong two bytes", "\xC1\x81", "more invalid"},
      {"overlong three bytes", "\xE0\x81\x81", "more more invalid"},
      {"surrogate", "\xED\xA0\x80", "more more invalid"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "more more more invalid"},
      {"broken by ASCII", "\xE2\x96" "A", "more more broken C+41"},
      {"broken by a new lead", "\xC3\xC3\xA9", "more broken more C+E9"},
  };
  for (const Case& c : cases) EXPECT_EQ(Steps(c.bytes), c.steps) << c.what;
}

TEST(Utf8Decoder, OpenWhileASequenceWaits) {
  Utf8Decoder d;
  EXPECT_FALSE(d.Open());
  // The same three bytes as the table's C+2591: the sequence stays open until the third completes
  // it.
  d.Feed(0xE2);
  EXPECT_TRUE(d.Open());
  d.Feed(0x96);
  EXPECT_TRUE(d.Open());
  EXPECT_EQ(d.Feed(0x91), Step::kCharacter);
  EXPECT_FALSE(d.Open());
}

}  // namespace
