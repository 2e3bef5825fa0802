// door-node's bridged callers, byte by byte: the rlogin start and its
// window-size messages, "[TAG]name" users, the telnet door-node speaks to
// the door for them, the login line a bridge reports, and the listener
// addresses of the command line. Every byte from the network is hostile.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cli/number_option.h"
#include "door-node/bridge.h"
#include "door-node/door_telnet.h"
#include "door-node/options.h"
#include "door-node/rlogin.h"

namespace {

using namespace doornode;

// A NUL inside a plain literal would end the string when it is built from a char pointer, so the
// table writes '|' and this turns each one into NUL. A case therefore can't hold a real '|'.
std::string Nul(std::string s) {
  for (char& c : s)
    if (c == '|') c = '\0';
  return s;
}

struct StartCase {
  // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  std::string in;  // '|' stands for NUL
  RloginHandshake::Result result;
  // Bytes the handshake takes, summed over all calls. In the first case the leading NUL, "me",
  // "[XYZ]Bob" and "ansi/38400" with their three NULs make 1+3+9+11 = 24, which leaves "hi" for
  // the session.
  std::size_t used;
  // These and the speed are compared only when the result is kDone; in the other cases they are
  // fillers.
  std::string client, server, terminal;
  int speed;
};
// googletest finds this by argument lookup and prints the label for a failing case instead of the
// struct's raw bytes.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

// The count also fixes when a start is refused: a wrong first byte at once, a string at its 65th
// character (66 with the leading NUL), but a control byte only once the last string has ended, at
// 13. A speed stops at the first character that is no digit, so "96x00" gives 96, and fourteen
// nines are cut to eight.
const StartCase kStarts[] = {
    {"whole_start_and_typing_after", "|me|[XYZ]Bob|ansi/38400|hi", RloginHandshake::Result::kDone, 24, "me", "[XYZ]Bob",
     "ansi", 38400},
    {"no_speed", "|me|Bob|vt100|", RloginHandshake::Result::kDone, 14, "me", "Bob", "vt100", 0},
    {"empty_strings", "||||", RloginHandshake::Result::kDone, 4, "", "", "", 0},
    {"not_yet_ended", "|me|Bob|ansi", RloginHandshake::Result::kMore, 12, "", "", "", 0},
    {"first_byte_not_nul", "GET /", RloginHandshake::Result::kBad, 1, "", "", "", 0},
    {"control_byte_in_a_string", "|m\x1b|Bob|ansi|", RloginHandshake::Result::kBad, 13, "", "", "", 0},
    {"string_over_the_bound", "|" + std::string(65, 'a'), RloginHandshake::Result::kBad, 66, "", "", "", 0},
    {"speed_with_junk_keeps_its_digits", "|a|b|ansi/96x00|", RloginHandshake::Result::kDone, 16, "a", "b", "ansi", 96},
    {"speed_too_large_is_cut", "|a|b|t/99999999999999|", RloginHandshake::Result::kDone, 22, "a", "b", "t", 99999999},
};

class RloginStarts : public ::testing::TestWithParam<StartCase> {};

TEST_P(RloginStarts, AtOnceAndByteByByte) {
  const StartCase& c = GetParam();
  const std::string in = Nul(c.in);
  for (bool split : {false, true}) {
    RloginHandshake h;
    std::size_t used = 0, total = 0;
    RloginHandshake::Result r = RloginHandshake::Result::kMore;
    if (split) {
      // Stops as soon as the handshake is decided, so typing after the start is never fed to it
      // and the total matches that of the single call.
      for (std::size_t i = 0; i < in.size() && r == RloginHandshake::Result::kMore; ++i) {
        r = h.Feed(in.substr(i, 1), &used);
        total += used;
      }
    } else {
      r = h.Feed(in, &total);
    }
    EXPECT_EQ(r, c.result) << split;
    EXPECT_EQ(total, c.used) << split;
    if (r == RloginHandshake::Result::kDone) {
      EXPECT_EQ(h.Start().clientUser, c.client);
      EXPECT_EQ(h.Start().serverUser, c.server);
      EXPECT_EQ(h.Start().terminal, c.terminal);
      EXPECT_EQ(h.Start().speed, c.speed);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(DoorNodeBridge, RloginStarts, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(DoorNodeBridge, TaggedNames) {
  struct Case {
    std::string user;
    bool ok;
    std::string tag, name;
  };
  const Case cases[] = {
      {"Bob", true, "", "Bob"},
      {"[XYZ]Bob Smith", true, "XYZ", "Bob Smith"},
      {"[A1B2C3D4]x", true, "A1B2C3D4", "x"},
      {"[A1B2C3D4E]x", false, "", ""},  // tag longer than 8
      {"[]Bob", false, "", ""},
      {"[XYZ]", false, "", ""},          // no name
      {"[X-Z]Bob", false, "", ""},       // not letters or digits
      {"[XYZ Bob", false, "", ""},       // never closed
      {"Bob[XYZ]", true, "", "Bob[XYZ]"},  // a bracket later is the name's
  };
  for (const Case& c : cases) {
    // Start values that no case expects, so an accepted name must write both outputs, even an
    // empty tag. After a refusal they are not looked at.
    std::string tag = "?", name = "?";
    EXPECT_EQ(SplitTaggedName(c.user, kMaxBoardTag, &tag, &name), c.ok) << c.user;
    if (c.ok) {
      EXPECT_EQ(tag, c.tag) << c.user;
      EXPECT_EQ(name, c.name) << c.user;
    }
  }
}

TEST(DoorNodeBridge, RloginWindowSizesAreTakenOutOfTheTyping) {
  // The explicit length 8 keeps the NULs in the literal. Two 255s and "ss" come first, then rows
  // before columns, high byte first: 00 1E is 30 and 00 64 is 100. The last four zeros are the
  // pixel sizes, which makes 12 bytes.
  const std::string window = std::string("\xff\xffss\x00\x1e\x00\x64", 8) + std::string(4, '\0');  // 30 rows, 100 cols
  RloginInput in;
  int cols = 0, rows = 0;
  EXPECT_EQ(in.Feed("ab" + window + "cd"), "abcd");
  ASSERT_TRUE(in.TakeWindow(&cols, &rows));
  EXPECT_EQ(cols, 100);
  EXPECT_EQ(rows, 30);
  EXPECT_FALSE(in.TakeWindow(&cols, &rows));  // taken once
  // Split anywhere, it is still one message.
  std::string typed;
  for (char c : "x" + window) typed += in.Feed(std::string(1, c));
  EXPECT_EQ(typed, "x");
  EXPECT_TRUE(in.TakeWindow(&cols, &rows));
  // A 255 that starts no message is the caller's, and so are the bytes that
  // looked like a start.
  EXPECT_EQ(in.Feed("\xff" "a"), "\xff" "a");
  EXPECT_EQ(in.Feed("\xff\xffsx"), "\xff\xffsx");
  EXPECT_EQ(in.Feed("\xff\xff\xffss"), "\xff");  // the last four may start one
  // The four bytes held back are only the start of a message; without its eight size bytes there
  // is no window to take.
  EXPECT_FALSE(in.TakeWindow(&cols, &rows));
}

const std::string IAC = "\xff";

TEST(DoorNodeBridge, DoorTelnetOpensWithTypeAndSize) {
  // A height of 255 is chosen because its low byte equals IAC and must be doubled: 80 by 255 goes
  // out as 00 50 00 FF FF, five bytes instead of four.
  DoorTelnet t("xterm-256color", 80, 255);
  EXPECT_EQ(t.Opening(), IAC + "\xfb\x18" + IAC + "\xfb\x1f" + IAC + "\xfa\x1f" + std::string("\0\x50\0\xff\xff", 5) +
                             IAC + "\xf0");
  EXPECT_EQ(DoorTelnet("", 0, 0).Opening(), "");
  // A terminal type keeps printable ASCII only, at most kMaxTerminal of it.
  EXPECT_EQ(DoorTelnet("vt\x1b[2J 100", 0, 0).Terminal(), "vt[2J100");
  EXPECT_EQ(DoorTelnet(std::string(100, 'a'), 0, 0).Terminal().size(), DoorTelnet::kMaxTerminal);
}

TEST(DoorNodeBridge, DoorTelnetAnswersTheDoorAndPassesItsText) {
  struct Case {
    const char* label;
    // What must reach the caller's screen, and what must go back to the door.
    std::string fromDoor, toCaller, reply;
  };
  const Case cases[] = {
      {"text_and_escaped_255", "hi" + IAC + IAC + "!", "hi\xff!", ""},
      {"type_asked", IAC + "\xfa\x18\x01" + IAC + "\xf0" + "x", "x", IAC + "\xfa\x18" + std::string(1, '\0') + "ANSI" + IAC + "\xf0"},
      {"do_offered_needs_no_answer", IAC + "\xfd\x18" + IAC + "\xfd\x1f", "", ""},
      {"do_other_refused_once", IAC + "\xfd\x27" + IAC + "\xfd\x27", "", IAC + "\xfc\x27"},
      {"will_echo_sga_binary_accepted", IAC + "\xfb\x01" + IAC + "\xfb\x03" + IAC + std::string("\xfb\0", 2), "",
       IAC + "\xfd\x01" + IAC + "\xfd\x03" + IAC + std::string("\xfd\0", 2)},
      {"will_other_refused", IAC + "\xfb\x56", "", IAC + "\xfe\x56"},
      {"other_commands_dropped", IAC + "\xf1" + "a" + IAC + "\xf9" + "b", "ab", ""},
      {"long_subnegotiation_dropped_whole", IAC + "\xfa\x18\x01" + std::string(500, 'z') + IAC + "\xf0" + "ok", "ok", ""},
  };
  for (const Case& c : cases) {
    // Opening is not called here. Knowing a type and a size is enough for the door's DO of either
    // to go unanswered.
    DoorTelnet t("ANSI", 80, 25);
    std::string reply;
    EXPECT_EQ(t.FromDoor(c.fromDoor, &reply), c.toCaller) << c.label;
    EXPECT_EQ(reply, c.reply) << c.label;
    // Byte by byte the same.
    DoorTelnet bytewise("ANSI", 80, 25);
    // One reply string serves all the calls, so FromDoor must append to it: the three accepted
    // WILLs leave three answers there.
    std::string out, reply2;
    for (char b : c.fromDoor) out += bytewise.FromDoor(std::string(1, b), &reply2);
    EXPECT_EQ(out, c.toCaller) << c.label;
    EXPECT_EQ(reply2, c.reply) << c.label;
  }
}

TEST(DoorNodeBridge, DoorTelnetWindowChangesAndCallerBytes) {
  // With neither type nor size known, a DO for the window size has to be refused.
  DoorTelnet unknown("", 0, 0);
  std::string reply;
  unknown.FromDoor(IAC + "\xfd\x1f", &reply);
  EXPECT_EQ(reply, IAC + "\xfc\x1f");  // no size known: WONT NAWS
  // A size known later is offered then.
  EXPECT_EQ(unknown.WindowSize(132, 50),
            IAC + "\xfb\x1f" + IAC + "\xfa\x1f" + std::string("\0\x84\0\x32", 4) + IAC + "\xf0");
  // The option has been offered by now, so only the size itself is sent, without a second WILL.
  EXPECT_EQ(unknown.WindowSize(100, 40), IAC + "\xfa\x1f" + std::string("\0\x64\0\x28", 4) + IAC + "\xf0");
  EXPECT_EQ(unknown.WindowSize(0, 40), "");
  // Skips IAC, SB and the option byte to reach the width. 70000 becomes 65535, whose high byte 255
  // is sent twice; cut to its low 16 bits it would start 11 70.
  EXPECT_EQ(unknown.WindowSize(70000, 40).substr(3, 2), "\xff\xff");  // clamped to 16 bits (255 doubled)
  EXPECT_EQ(DoorTelnet::FromCaller("a\xff" "b"), "a\xff\xff" "b");
}

TEST(DoorNodeBridge, LoginLines) {
  BridgedLogin l{"Bob Smith", "XYZ", "xterm-256color", 120, 40};
  BridgedLogin back;
  // Stops the test on failure, as the fields read below would mean nothing.
  ASSERT_TRUE(ParseLoginLine(LoginLine(l), &back));
  EXPECT_EQ(back.name, "Bob Smith");
  EXPECT_EQ(back.tag, "XYZ");
  EXPECT_EQ(back.terminal, "xterm-256color");
  EXPECT_EQ(back.cols, 120);
  EXPECT_EQ(back.rows, 40);
  // Each line breaks one rule: five tab-separated fields ended by a newline, a name that is not
  // empty and has no leading space, a tag of letters and digits, a terminal without spaces, and
  // sizes that are plain numbers, not negative and not as large as 70000.
  for (const char* bad : {"Bob\t\t\t0\t0", "Bob\t\t\t0\n", "\t\t\t0\t0\n", " Bob\t\t\t0\t0\n", "Bob\tX-Y\t\t0\t0\n",
                          "Bob\t\tvt 100\t0\t0\n", "Bob\t\t\t-1\t0\n", "Bob\t\t\t70000\t0\n", "Bob\t\t\t1x\t0\n"})
    EXPECT_FALSE(ParseLoginLine(bad, &back)) << bad;
}

TEST(DoorNodeBridge, ListenerAddresses) {
  struct Case {
    std::string text;
    bool ok;
    std::string address;
    int port;
  };
  const Case cases[] = {
      {"2222", true, "127.0.0.1", 2222},
      {"0", true, "127.0.0.1", 0},
      {"0.0.0.0:22", true, "0.0.0.0", 22},
      {"[::1]:2323", true, "::1", 2323},
      {"[::]:0", true, "::", 0},
      {"::1:2323", false, "", 0},        // IPv6 needs its brackets
      {"localhost:23", false, "", 0},    // numeric addresses only
      {"127.0.0.1:65536", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"[::1]2323", false, "", 0},
      {"[10.0.0.1]:23", false, "", 0},
  };
  for (const Case& c : cases) {
    if (!c.ok) {
      EXPECT_THROW(ParseEndpoint("--ssh", c.text, Protocol::kSsh), cli::OptionError) << c.text;
      // A refusal is an exception, so there is no endpoint to compare.
      continue;
    }
    const Endpoint e = ParseEndpoint("--ssh", c.text, Protocol::kSsh);
    EXPECT_EQ(e.address, c.address) << c.text;
    EXPECT_EQ(e.port, c.port) << c.text;
    EXPECT_EQ(e.protocol, Protocol::kSsh);
  }
}

}  // namespace
