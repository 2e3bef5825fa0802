// The caller's line decoding on its own: the bound on what Decode writes,
// and compression requests in every spelling a telnet client can send,
// judged against libtelnet itself.
#include "platform/linux/serial_codec.h"

#include <cstddef>
#include <libtelnet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux/serial_compression_guard.h"
#include "support/zlib_stream.h"

using namespace qova::rt;

using platform::CompressionGuard;
using platform::LineCodec;
using platform::SerialOptions;

namespace {

const std::string kIac = "\xFF";
const std::string kSb = kIac + "\xFA";
const std::string kSe = kIac + "\xF0";

// What a door byte buffer of exactly `room` bytes holds after decoding
// bytes in one read; the buffer is its own heap block, so a write past it
// is a sanitizer finding.
std::string DecodeInto(LineCodec& codec, const std::string& bytes, std::size_t room) {
  std::vector<uint8_t> out(room);
  std::string replies;
  std::size_t produced = codec.Decode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), out.data(),
                                      room, replies);
  EXPECT_LE(produced, room);
  return std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(std::min(produced, room)));
}

// Decodes the stream in reads of `chunk` bytes, each into a buffer of the
// n + 1 bytes the driver gives it.
std::string DecodeInReads(LineCodec& codec, const std::string& stream, std::size_t chunk) {
  std::string got;
  for (std::size_t at = 0; at < stream.size(); at += chunk) {
    std::string piece = stream.substr(at, chunk);
    got += DecodeInto(codec, piece, piece.size() + 1);
  }
  return got;
}

TEST(LineCodecBound, NeverWritesMoreThanTheRoomItIsGiven) {
  struct Case {
    const char* what;
    SerialOptions options;
    std::string line;
    std::string door;  // everything the line decodes to, given room enough
  };
  const Case cases[] = {
      {"telnet", {true, false}, std::string(100, 'a'), std::string(100, 'a')},
      {"utf8", {false, true}, std::string(50, '\xC3') + "z", std::string(50, '?') + "z"},
      {"telnet and utf8", {true, true}, "x" + kIac + kIac + std::string(60, 'b'), "x?" + std::string(60, 'b')},
  };
  for (const Case& c : cases) {
    for (std::size_t room : {std::size_t{0}, std::size_t{1}, std::size_t{7}, c.line.size() + 1}) {
      LineCodec codec(c.options);
      EXPECT_EQ(DecodeInto(codec, c.line, room), c.door.substr(0, room)) << c.what << ", room " << room;
    }
  }
}

// Every way a caller can ask for compression, each followed by what
// would inflate to 100,000 'B's.
struct Spelling {
  const char* what;
  std::string request;
};
std::vector<Spelling> CompressionRequests() {
  return {
      {"SB 86 IAC SE", kSb + "\x56" + kSe},
      {"an IAC as the option of the SB before it", kSb + kIac + kIac + "\xFA\x56" + kSe},
      {"an IAC as the option, then a lone SB 86", kSb + kIac + kSb + "\x56" + kSe},
      {"SB 86 ended by another command", kSb + "\x56" + kIac + "\xF1"},
      {"SB 86 inside another subnegotiation", kSb + "\x18" + "ab" + kSb + "\x56" + kSe},
      {"SB 86 after an escaped IAC in a subnegotiation", kSb + "\x18" + kIac + kIac + kSb + "\x56" + kSe},
      {"SB 86 after the longest subnegotiation", kSb + "\x18" + std::string(20000, 'q') + kSb + "\x56" + kSe},
      {"WILL 86 and DO 86 first", kIac + "\xFB\x56" + kIac + "\xFD\x56" + kSb + "\x56" + kSe},
      {"SB 86 with data", kSb + "\x56" + "xy" + kIac + kIac + kSe},
      // Found by fuzzing: an environment subnegotiation libtelnet cannot
      // parse, ended by IAC and a byte that libtelnet then drops, so the
      // SB after it starts a subnegotiation of 86.
      {"SB 86 after a stray IAC in an environment subnegotiation",
       kSb + "$" + std::string("\0\0=\0", 4) + kIac + "\x85" + "\xFA\x56" + "\x1Dk" + kIac + "\r"},
  };
}

// The same for each option whose subnegotiation libtelnet parses, with
// bodies it parses and bodies it cannot.
std::vector<Spelling> AfterParsedSubnegotiations() {
  std::vector<Spelling> out;
  for (char option : {'\x18', '\x24', '\x27', '\x46', '\x5D'})
    for (const std::string& body : {std::string(), std::string(1, '\0'), std::string("\x01"),
                                    std::string("\0\0=\0", 4), std::string("\x02" "ab")})
      out.push_back({"SB 86 after a stray IAC in a subnegotiation libtelnet parses",
                     kSb + option + body + kIac + "\x85" + "\xFA\x56" + kSe});
  return out;
}

TEST(LineCodecCompression, NoSpellingOfACompressionRequestInflatesWhatFollows) {
  const std::string blob = testsupport::ZlibCompressed(std::string(100000, 'B'));
  const std::string runOfB(64, 'B');
  std::vector<Spelling> spellings = CompressionRequests();
  for (const Spelling& s : AfterParsedSubnegotiations()) spellings.push_back(s);
  for (const Spelling& s : spellings) {
    const std::string stream = "k" + s.request + blob;
    for (std::size_t chunk : {std::size_t{4095}, std::size_t{7}, std::size_t{1}}) {
      for (bool utf8 : {false, true}) {
        LineCodec codec(SerialOptions{true, utf8});
        std::string got = DecodeInReads(codec, stream, chunk);
        ASSERT_FALSE(got.empty()) << s.what;
        EXPECT_EQ(got[0], 'k') << s.what;
        EXPECT_LE(got.size(), stream.size()) << s.what << ", reads of " << chunk;
        EXPECT_EQ(got.find(runOfB), std::string::npos) << s.what << ": inflated, reads of " << chunk;
      }
    }
  }
}

// libtelnet's view of a stream: the data it hands on, whether it started
// inflating, and whether it parsed a subnegotiation of its own (terminal
// type, environment, MSSP, ZMP), which decides how it reads a stray IAC.
struct TelnetView {
  std::string data;
  bool compressing = false;
  bool parsed = false;
};

TelnetView LibtelnetReads(const std::vector<std::string>& reads) {
  static const telnet_telopt_t kNone[] = {{-1, 0, 0}};
  TelnetView view;
  auto handler = [](telnet_t*, telnet_event_t* ev, void* self) {
    auto* v = static_cast<TelnetView*>(self);
    if (ev->type == TELNET_EV_DATA) v->data.append(ev->data.buffer, ev->data.size);
    if (ev->type == TELNET_EV_COMPRESS) v->compressing = true;
    if (ev->type == TELNET_EV_SUBNEGOTIATION) {
      const unsigned char o = ev->sub.telopt;
      v->parsed |= o == 24 || o == 36 || o == 39 || o == 70 || o == 93;
    }
  };
  telnet_t* t = telnet_init(kNone, handler, 0, &view);
  for (const std::string& r : reads) {
    if (view.compressing) break;
    telnet_recv(t, r.data(), r.size());
  }
  telnet_free(t);
  return view;
}

// The reads as the guard passes them on.
std::vector<std::string> Guarded(const std::vector<std::string>& reads) {
  CompressionGuard guard;
  std::vector<std::string> out;
  for (const std::string& r : reads) {
    std::string renamed = guard.Pass(reinterpret_cast<const uint8_t*>(r.data()), r.size());
    out.push_back(renamed.empty() ? r : renamed);
  }
  return out;
}

TEST(CompressionGuard, AgreesWithLibtelnetOnEveryShortSequence) {
  // Every sequence of up to six of these bytes, then IAC SE: libtelnet
  // never starts inflating what the guard passed on, and where the bytes
  // as sent start nothing either (no inflating, no subnegotiation that
  // libtelnet parses), libtelnet hands on the same data (the guard renamed
  // nothing but options).
  const std::string alphabet = "\xFF\xFA\xF0\xFB\x56" "a\x18";
  std::size_t sequences = 0, requests = 0;
  std::string s;
  std::vector<std::size_t> digits;
  for (std::size_t length = 0; length <= 6; ++length) {
    digits.assign(length, 0);
    for (;;) {
      s.clear();
      for (std::size_t d : digits) s += alphabet[d];
      const std::string stream = s + kSe + "z";
      std::vector<std::string> whole{stream}, bytewise;
      for (char c : stream) bytewise.emplace_back(1, c);
      const TelnetView sent = LibtelnetReads(whole);
      requests += sent.compressing;
      for (const auto* reads : {&whole, &bytewise}) {
        const TelnetView passed = LibtelnetReads(Guarded(*reads));
        ASSERT_FALSE(passed.compressing) << "inflates after " << testing::PrintToString(stream)
                                         << (reads == &whole ? "" : " (byte by byte)");
        if (!sent.compressing && !sent.parsed) {
          ASSERT_EQ(passed.data, sent.data) << "data changed in " << testing::PrintToString(stream);
        }
      }
      ++sequences;
      std::size_t i = 0;
      while (i < length && ++digits[i] == alphabet.size()) digits[i++] = 0;
      if (i == length) break;
    }
  }
  EXPECT_GT(requests, 100u) << "the sequences should hold many compression requests (of " << sequences << ")";
}

// The options the guard hands subnegotiations on with: the window size as
// it is, the terminal type under a number of its own, all others harmless.
TEST(CompressionGuard, TheDoorsOwnSubnegotiationsKeepANumberOfTheirOwn) {
  struct Case {
    uint8_t option, passed;
  };
  const Case cases[] = {{31, 31}, {24, CompressionGuard::kTerminalTypeRenamed},
                        {CompressionGuard::kTerminalTypeRenamed, CompressionGuard::kHarmless},
                        {86, CompressionGuard::kHarmless}, {36, CompressionGuard::kHarmless},
                        {CompressionGuard::kHarmless, CompressionGuard::kHarmless}};
  for (const Case& c : cases) {
    CompressionGuard guard;
    const std::string in = kSb + static_cast<char>(c.option) + "ab" + kSe;
    std::string out = guard.Pass(reinterpret_cast<const uint8_t*>(in.data()), in.size());
    if (out.empty()) out = in;
    EXPECT_EQ(static_cast<uint8_t>(out[2]), c.passed) << int(c.option);
  }
}

// An `auto` line reads the type and size its client tells, in one read or
// byte by byte; they never reach the door's bytes. Any other line ignores them.
TEST(LineCodecTerminal, AnAutoLineReadsTheTypeAndSizeItIsTold) {
  const std::string told = "a" + kSb + "\x18" + std::string(1, '\0') + "xterm" + kSe + "b" + kSb + "\x1F" +
                           std::string("\x00\x64\x00\x1E", 4) + kSe + "c" + kIac + "\xFC\x18";
  for (std::size_t chunk : {told.size(), std::size_t{1}}) {
    LineCodec codec(SerialOptions{true, false, true});
    EXPECT_EQ(DecodeInReads(codec, told, chunk), "abc") << chunk;
    const platform::TelnetTerminalAnswers& a = codec.TerminalAnswers();
    EXPECT_TRUE(a.typeSettled);
    EXPECT_EQ(a.type, "XTERM");
    EXPECT_TRUE(a.sizeSettled);
    EXPECT_EQ(a.columns, 100);
    EXPECT_EQ(a.rows, 30);
  }
  LineCodec plainTelnet(SerialOptions{true, false});
  EXPECT_EQ(DecodeInReads(plainTelnet, told, told.size()), "abc");
  EXPECT_FALSE(plainTelnet.TerminalAnswers().typeSettled);
  EXPECT_FALSE(plainTelnet.TerminalAnswers().sizeSettled);
  // The questions: DO TERMINAL-TYPE, DO NAWS and the request for the type;
  // none on a line without auto.
  LineCodec asking(SerialOptions{true, false, true});
  EXPECT_EQ(asking.AskTerminal(), kIac + "\xFD\x18" + kIac + "\xFD\x1F" + kSb + "\x18\x01" + kSe);
  EXPECT_EQ(plainTelnet.AskTerminal(), "");
}

// ---- The door's bytes on the line -------------------------------------------------------

struct Coding {
  const char* what;
  SerialOptions options;
};
const Coding kCodings[] = {
    {"plain", {false, false}}, {"telnet", {true, false}}, {"utf8", {false, true}}, {"telnet and utf8", {true, true}}};

// The line bytes of a door text, one Encode a byte.
std::string EncodeEach(const LineCodec& codec, const std::string& door) {
  std::string line;
  for (unsigned char b : door) {
    uint8_t unit[LineCodec::kMaxEncoded];
    line.append(reinterpret_cast<const char*>(unit), codec.Encode(b, unit));
  }
  return line;
}

// Every byte value, runs of 255, and plain stretches of every length up to
// two blocks of the scan before a glyph and a 255, so a unit starts at
// every place of a block.
std::string MixedDoorText() {
  std::string door;
  for (int b = 0; b < 256; ++b) door += static_cast<char>(b);
  door += "\xFF\xFF\xFF";
  for (std::size_t n = 0; n <= 17; ++n) door += std::string(n, 'a') + "\xDB" + std::string(n, 'b') + "\xFF";
  return door;
}

TEST(LineCodecEncode, ARunIsEachByteEncodedAndEndsOnlyWhereTheNextUnitDoesNotFit) {
  const std::string door = MixedDoorText();
  const auto* in = reinterpret_cast<const uint8_t*>(door.data());
  for (const Coding& c : kCodings) {
    LineCodec codec(c.options);
    const std::string whole = EncodeEach(codec, door);
    for (std::size_t room = 0; room <= whole.size() + 4; ++room) {
      std::vector<uint8_t> out(room);  // its own heap block: a write past it is a sanitizer finding
      std::size_t written = 99999;
      const std::size_t taken = codec.EncodeRun(in, door.size(), out.data(), room, &written);
      ASSERT_LE(taken, door.size());
      ASSERT_LE(written, room) << c.what;
      EXPECT_EQ(std::string(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(written)),
                EncodeEach(codec, door.substr(0, taken)))
          << c.what << ", room " << room;
      if (taken < door.size()) {
        EXPECT_GT(written + EncodeEach(codec, door.substr(taken, 1)).size(), room)
            << c.what << ", room " << room << ": stopped before a unit that fits";
      }
    }
  }
}

// A line stream made of known units (the door's bytes encoded, and on a
// telnet line the answers of a negotiation, one whose option byte looks
// like a UTF-8 lead among them): the tail the codec finds for every cut
// must be the rest of the unit the cut falls into.
TEST(LineCodecUnitTail, IsTheRestOfTheUnitACutFallsIntoAtEveryCut) {
  for (const Coding& c : kCodings) {
    if (!c.options.telnet && !c.options.utf8) continue;  // a plain line has no unit longer than a byte
    LineCodec codec(c.options);
    std::vector<std::string> units;
    const std::string door = MixedDoorText();
    for (std::size_t i = 0; i < door.size(); ++i) {
      units.push_back(EncodeEach(codec, door.substr(i, 1)));
      if (c.options.telnet && i % 37 == 0) units.push_back(i % 2 ? "\xFF\xFB\x01" : "\xFF\xFC\xC3");
    }
    std::string stream;
    std::vector<std::size_t> unitEnd(1, 0);  // unitEnd[k]: where unit k ends
    std::vector<std::size_t> unitOf;          // the unit each byte belongs to
    for (const std::string& u : units) {
      stream += u;
      for (std::size_t k = 0; k < u.size(); ++k) unitOf.push_back(unitEnd.size() - 1);
      unitEnd.push_back(stream.size());
    }
    const auto* bytes = reinterpret_cast<const uint8_t*>(stream.data());
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      const std::size_t end = unitEnd[unitOf[cut] + 1];
      const std::size_t begin = unitEnd[unitOf[cut]];
      const std::size_t expected = begin == cut ? 0 : end - cut;
      EXPECT_EQ(codec.UnitTail(bytes, stream.size(), cut), expected) << c.what << ", cut " << cut;
    }
  }
}

}  // namespace
