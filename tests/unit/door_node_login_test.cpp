// door-node's name prompt: the telnet-aware line reader and the names it
// gives callers. The caller's bytes are hostile: telnet commands anywhere,
// control and 8-bit bytes, lines longer than the records hold.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "door-node/caller_name.h"
#include "door-node/name_reader.h"

namespace {

using doornode::NameReader;

// One login and what must come of it. Both parameterized tests below run every row, so the
// expectations have to hold however the bytes are split between calls. consumed also counts telnet
// commands and erased or dropped bytes, so it can be far larger than the length of typed.
struct LoginCase {
  const char* label;
  std::string in;         // what the caller sends
  std::string typed;      // the name as read
  std::size_t consumed;   // bytes of in that belong to the login
  std::string reply;      // what door-node sends back
  bool done;              // the line has ended
};

// Failures name the case, not its bytes.
void PrintTo(const LoginCase& c, std::ostream* os) { *os << c.label; }

// A std::string, so that + joins it to literals. The pieces in the rows stay apart because a hex
// escape takes in every hex digit that follows: "\x01ab" would be one escape, not byte 1 and then
// "ab". It must stay above the table, whose rows read it while they are being built.
const std::string IAC = "\xff";

// In "Bob\rx" the x only shows that no LF follows; it is not counted, so consumed is 4. "Al",
// erase, "nn", erase, "ne" leaves "Anne" from 10 bytes with CR LF, and each erasure is answered by
// "\b \b". Inside a subnegotiation a doubled IAC is data and only IAC 0xf0 ends it: 1 byte of "J",
// 10 skipped and 4 of "oe\r\n" make 15.
const LoginCase kLoginCases[] = {
    {"cr_lf_ends_the_line_the_rest_is_the_doors", "Alice\r\nrumour", "Alice", 7, "Alice\r\n", true},
    {"cr_nul_ends_the_line", std::string("Bob\r\0x", 6), "Bob", 5, "Bob\r\n", true},
    {"a_byte_after_cr_that_is_no_line_end_is_the_doors", "Bob\rx", "Bob", 4, "Bob\r\n", true},
    {"lf_alone_ends_the_line", "Bob\nx", "Bob", 4, "Bob\r\n", true},
    {"cr_last_waits_for_its_lf", "Bob\r", "Bob", 4, "Bob\r\n", false},
    {"backspace_and_delete_erase", "Al\x7fnn\bne\r\n", "Anne", 10, "Al\b \bnn\b \bne\r\n", true},
    {"backspace_on_nothing_sends_nothing", "\b\x7fZ\r\n", "Z", 5, "Z\r\n", true},
    {"answers_to_the_offer_need_no_reply",
     IAC + "\xfd\x01" + IAC + "\xfd\x03" + IAC + "\xfb\x03" + IAC + "\xfb" + std::string(1, '\0') + "Jo\r\n", "Jo", 16,
     "Jo\r\n", true},
    {"other_options_are_refused_once",
     IAC + "\xfb\x18" + IAC + "\xfb\x18" + IAC + "\xfd\x1f" + IAC + "\xfd\x1f" + "Jo\r\n", "Jo", 16,
     IAC + "\xfe\x18" + IAC + "\xfc\x1f" + "Jo\r\n", true},
    {"subnegotiation_is_skipped_with_escaped_iac_and_line_ends_inside",
     "J" + IAC + "\xfa\x18\r\n" + IAC + IAC + "x" + IAC + "\xf0" + "oe\r\n", "Joe", 15, "Joe\r\n", true},
    {"a_cr_as_option_byte_is_no_line_end", IAC + "\xfb\r" + "Ed\r\n", "Ed", 7, IAC + "\xfe\r" + "Ed\r\n", true},
    {"dont_echo_stops_the_echo", IAC + "\xfe\x01" + "ab\r\n", "ab", 7, "", true},
    {"control_8bit_and_data_255_are_dropped", "\x1b\x01J\xe9" + IAC + IAC + std::string("o\0e\r\n", 5), "Joe", 11,
     "Joe\r\n", true},
    {"a_long_line_keeps_35_characters", std::string(50, 'x') + "\r\n", std::string(35, 'x'), 52,
     std::string(35, 'x') + "\r\n", true},
    {"an_unended_subnegotiation_swallows_the_line", IAC + "\xfa" + "Name\r\n", "", 8, "", false},
    {"other_commands_are_skipped", IAC + "\xf1" + IAC + "\xf6" + "Al\r\n", "Al", 8, "Al\r\n", true},
};

class NameReaderCases : public ::testing::TestWithParam<LoginCase> {};

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST_P(NameReaderCases, ReadAtOnce) {
  const LoginCase& c = GetParam();
  NameReader reader;
  std::string reply;
  EXPECT_EQ(reader.Feed(Bytes(c.in), c.in.size(), &reply), c.consumed);
  EXPECT_EQ(reader.Typed(), c.typed);
  EXPECT_EQ(reply, c.reply);
  EXPECT_EQ(reader.Done(), c.done);
}

// Byte by byte, as a slow line delivers it: the same name, reply and end.
TEST_P(NameReaderCases, ReadByteByByte) {
  const LoginCase& c = GetParam();
  NameReader reader;
  std::string reply;
  std::size_t consumed = 0;
  // The sum comes out right only if Feed returns 0 for bytes after the end: in the first row seven
  // calls return 1 and the six for "rumour" return 0. reply is not cleared between calls, so Feed
  // has to append to it.
  for (std::size_t i = 0; i < c.in.size(); ++i) consumed += reader.Feed(Bytes(c.in) + i, 1, &reply);
  EXPECT_EQ(consumed, c.consumed);
  EXPECT_EQ(reader.Typed(), c.typed);
  EXPECT_EQ(reply, c.reply);
  EXPECT_EQ(reader.Done(), c.done);
}

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Login, NameReaderCases, ::testing::ValuesIn(kLoginCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NameReader, CrWithoutItsLineFeedEndsWhenTheWaitIsOver) {
  NameReader reader;
  std::string reply;
  // The temporary string behind Bytes lives until the end of this statement, long enough for Feed
  // to read it.
  reader.Feed(Bytes("Bob\r"), 4, &reply);
  ASSERT_TRUE(reader.AwaitingLineFeed());
  reader.EndLine();
  EXPECT_TRUE(reader.Done());
  EXPECT_FALSE(reader.AwaitingLineFeed());
  // A LF that comes later belongs to no login.
  EXPECT_EQ(reader.Feed(Bytes("\n"), 1, &reply), 0u);
}

TEST(NameReader, RestartReadsAnotherLineWithTheTelnetStateKept) {
  NameReader reader;
  std::string reply;
  const std::string first = IAC + "\xfe\x01" + IAC + "\xfb\x18" + "Ann\r\nBea\r\n";
  // used is 11: two commands of 3 bytes each and the 5 of "Ann\r\n". "Bea\r\n" is left for the
  // next line.
  std::size_t used = reader.Feed(Bytes(first), first.size(), &reply);
  ASSERT_TRUE(reader.Done());
  reader.Restart();
  EXPECT_EQ(reader.Typed(), "");
  // Drops the refusal sent during the first line, so that the last check sees only what the second
  // one sends.
  reply.clear();
  const std::string again = first.substr(used) + IAC + "\xfb\x18";
  EXPECT_EQ(reader.Feed(Bytes(again), again.size(), &reply), 5u);
  EXPECT_EQ(reader.Typed(), "Bea");
  EXPECT_EQ(reply, "");  // still no echo, and TTYPE was refused already
}

struct CleanCase {
  const char* in;
  const char* name;
  const char* problem;
};

TEST(CallerName, CleanKeepsPrintableAsciiWithinTheRecordsRoom) {
  // The rows hold pointers into these two strings, so both must outlive the table.
  const std::string longest(35, 'n');
  const std::string tooLong(36, 'n');
  const CleanCase cases[] = {
      {"  Jane Doe  ", "Jane Doe", ""},
      {longest.c_str(), longest.c_str(), ""},
      {"", "", "is empty"},
      {"   ", "", "is empty"},
      {tooLong.c_str(), tooLong.c_str(), "is longer than 35 characters"},
      {"Tab\there", "Tab\there", "has a character other than printable ASCII"},
      {"Zo\xc3\xab", "Zo\xc3\xab", "has a character other than printable ASCII"},
  };
  for (const CleanCase& c : cases) {
    // A value no row expects: an accepted name has to clear it, not just leave it alone.
    std::string problem = "stale";
    EXPECT_EQ(doornode::CleanCallerName(c.in, &problem), c.name) << c.in;
    EXPECT_EQ(problem, c.problem) << c.in;
  }
}

TEST(CallerName, NamesInUseAreNumbered) {
  EXPECT_EQ(doornode::UnusedName("Bob", {}), "Bob");
  EXPECT_EQ(doornode::UnusedName("Bob", {"Bob"}), "Bob 2");
  EXPECT_EQ(doornode::UnusedName("Bob", {"Bob", "Bob 2"}), "Bob 3");
  const std::string full(35, 'n');
  // 35 characters plus " 2" would not fit, so the name is cut to 33 before the number goes on.
  EXPECT_EQ(doornode::UnusedName(full, {full}), std::string(33, 'n') + " 2");
  EXPECT_EQ(doornode::DefaultName(1, {}), "Demo Caller 1");
  // The count starts at the number asked for: 3 and 4 are taken, so 5 is the result.
  EXPECT_EQ(doornode::DefaultName(3, {"Demo Caller 3", "Demo Caller 4"}), "Demo Caller 5");
}

}  // namespace
