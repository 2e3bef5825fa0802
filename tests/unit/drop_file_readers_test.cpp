// DOOR32.SYS and DOOR.SYS read into the caller's record: the worked calls of
// each format, the bounds of every field that lands in the record, and the
// table of bad files with the line and expectation each names.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "door/door32_sys.h"
#include "door/door_sys.h"
#include "door/drop_file_fields.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

std::vector<PString> Lines(const std::string& text) {
  return SplitDropFileLines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// A DOOR.SYS of 52 lines (CR LF), the lines given set, the rest empty.
std::string DoorSys(const std::map<int, std::string>& set) { return bbstest::NumberedLines(set, 52); }

// In line order: telnet, descriptor 5, speed, BBS name, a number no test here looks at, real name,
// handle, security, minutes left, emulation 1 (ANSI) and node.
const std::string kTelnetDoor32 = "2\r\n5\r\n38400\r\nSynchronet 3.19\r\n7\r\nJoe Caller\r\nJoe\r\n100\r\n45\r\n1\r\n3\r\n";

// The readers tell fields apart by line number alone, so a blank line must stay in the list or
// every field after it would shift. "four" has no line end of its own, yet it counts as a line
// when ^Z closes it.
TEST(SplitDropFileLines, CrLfAndLfAloneEndLinesAndCtrlZEndsTheText) {
  std::string text = "one\r\ntwo\nthree\r\n\r\nfour";
  text += "\x1A" "never\r\n";
  const std::vector<PString> lines = Lines(text);
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0], PString("one"));
  EXPECT_EQ(lines[1], PString("two"));
  EXPECT_EQ(lines[2], PString("three"));
  EXPECT_EQ(lines[3], PString(""));
  EXPECT_EQ(lines[4], PString("four"));
  // A line longer than a text keeps its first 255 bytes.
  EXPECT_EQ(Lines(std::string(1000, 'x') + "\r\n")[0].size(), 255u);
}

TEST(ReadDoor32Sys, ATelnetCallBecomesTheCallersRecord) {
  DropFileCall call;
  DropFileProblem problem;
  ASSERT_TRUE(ReadDoor32Sys(Lines(kTelnetDoor32), &call, &problem)) << problem.expected.str();
  EXPECT_EQ(call.kind, DropFileKind::kDoor32Sys);
  EXPECT_EQ(call.line, CallerLine::kTelnet);
  EXPECT_EQ(call.handle, 5);
  // DOOR32.SYS has no line for a port: a remote call is given 1, and the table in the next test
  // expects 0 for a local one.
  EXPECT_EQ(call.comPort, 1);
  EXPECT_EQ(call.node, 3);
  EXPECT_EQ(call.bbsName, PString("Synchronet 3.19"));
  const ExitInfoImage& r = call.caller;
  EXPECT_EQ(r.Get(exitinfo::baud), 38400);
  EXPECT_EQ(r.Get(exitinfo::userName), PString("Joe Caller"));
  EXPECT_EQ(r.Get(exitinfo::handle), PString("Joe"));
  EXPECT_EQ(r.Get(exitinfo::security), 100);
  EXPECT_EQ(r.Get(exitinfo::timeLimit), 45);
  EXPECT_EQ(r.Get(exitinfo::attribute), exitinfo::kAttrAnsi);
  EXPECT_EQ(r.Get(exitinfo::attribute2), 0);
  // The status line and screen length have no line in DOOR32.SYS either, so these values are the
  // reader's own.
  EXPECT_EQ(r.Get(exitinfo::statusLine), 1);
  EXPECT_EQ(r.Get(exitinfo::screenLength), 24);
}

TEST(ReadDoor32Sys, FieldsAreCutAndBoundedWhereTheyLand) {
  struct Case {
    const char* what;
    std::string text;
    uint16_t baud, timeLimit;
    // Emulation 0 sets no flag. AVATAR (2) sets its own flag in attribute2 and the ANSI flag too;
    // RIP (3) and 4 set ANSI alone.
    uint8_t attribute, attribute2;
    CallerLine line;
    // Node 0 and a missing node line both become node 1.
    uint8_t comPort, node;
    // The leading space and the ESC byte are dropped before the cut to 35: "[2JAnn" is 6
    // characters, which leaves room for 29 of the 60 n's. An empty real name takes the handle, and
    // a local call may have neither.
    std::string name;
  } cases[] = {
      {"LF alone, AVATAR", "2\n9\n19200\nX\n1\nAnn\nA\n10\n5\n2\n1\n", 19200, 5, exitinfo::kAttrAnsi,
       exitinfo::kAttr2Avatar, CallerLine::kTelnet, 1, 1, "Ann"},
      {"ASCII, serial", "1\n4\n2400\nX\n1\nAnn\nA\n10\n5\n0\n2\n", 2400, 5, 0, 0, CallerLine::kSerial, 1, 2,
       "Ann"},
      {"RIP draws ANSI", "2\n9\n0\nX\n1\nAnn\nA\n10\n5\n3\n1\n", 0, 5, exitinfo::kAttrAnsi, 0,
       CallerLine::kTelnet, 1, 1, "Ann"},
      {"a local call has speed 0 and no port", "0\n0\n38400\nX\n1\nAnn\nA\n10\n5\n4\n0\n", 0, 5,
       exitinfo::kAttrAnsi, 0, CallerLine::kLocal, 0, 1, "Ann"},
      {"a speed past the record's room", "2\n9\n115200\nX\n1\nAnn\nA\n10\n0\n1\n1\n", 65535, 1,
       exitinfo::kAttrAnsi, 0, CallerLine::kTelnet, 1, 1, "Ann"},
      {"names cut to 35, control bytes out", "2\n9\n0\nX\n1\n \x1B[2JAnn" + std::string(60, 'n') + "\nA\n1\n9\n1\n1\n",
       0, 9, exitinfo::kAttrAnsi, 0, CallerLine::kTelnet, 1, 1, "[2JAnn" + std::string(29, 'n')},
      {"fewer lines: the rest empty, numbers 0", "0\n0\n", 0, 1, 0, 0, CallerLine::kLocal, 0, 1, ""},
      {"no real name: the handle", "2\n9\n0\nX\n1\n\nAnnie\n1\n9\n1\n1\n", 0, 9, exitinfo::kAttrAnsi, 0,
       CallerLine::kTelnet, 1, 1, "Annie"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileCall call;
    DropFileProblem problem;
    ASSERT_TRUE(ReadDoor32Sys(Lines(c.text), &call, &problem)) << problem.expected.str();
    EXPECT_EQ(call.caller.Get(exitinfo::baud), c.baud);
    EXPECT_EQ(call.caller.Get(exitinfo::timeLimit), c.timeLimit);
    EXPECT_EQ(call.caller.Get(exitinfo::attribute), c.attribute);
    EXPECT_EQ(call.caller.Get(exitinfo::attribute2), c.attribute2);
    EXPECT_EQ(call.line, c.line);
    EXPECT_EQ(call.comPort, c.comPort);
    EXPECT_EQ(call.node, c.node);
    EXPECT_EQ(call.caller.Get(exitinfo::userName), PString(c.name));
  }
}

TEST(ReadDoorSys, ACallOnComTwoBecomesTheCallersRecord) {
  // The keys are DOOR.SYS line numbers counted from 1, as in the messages for bad files. Lines not
  // listed are empty, which the reader has to accept.
  const std::string text = DoorSys({{1, "COM2:"}, {2, "14400"}, {4, "3"}, {10, "Jane Doe"},
                                    {11, "Springfield, OR"}, {12, "555-0101"}, {13, "555-0100"},
                                    {15, "50"}, {16, "12"}, {17, "03-05-1996"}, {18, "2700"},
                                    {19, "45"}, {20, "GR"}, {21, "23"}, {28, "4"}, {29, "9"},
                                    {30, "120"}, {31, "2000"}, {32, "07/04/70"}, {35, "The Sysop"},
                                    {36, "JD"}});
  DropFileCall call;
  DropFileProblem problem;
  ASSERT_TRUE(ReadDoorSys(Lines(text), &call, &problem)) << problem.expected.str();
  EXPECT_EQ(call.kind, DropFileKind::kDoorSys);
  EXPECT_EQ(call.line, CallerLine::kSerial);
  EXPECT_EQ(call.comPort, 2);
  EXPECT_EQ(call.node, 3);
  const ExitInfoImage& r = call.caller;
  EXPECT_EQ(r.Get(exitinfo::baud), 14400);
  EXPECT_EQ(r.Get(exitinfo::userName), PString("Jane Doe"));
  EXPECT_EQ(r.Get(exitinfo::location), PString("Springfield, OR"));
  EXPECT_EQ(r.Get(exitinfo::voicePhone), PString("555-0101"));
  EXPECT_EQ(r.Get(exitinfo::dataPhone), PString("555-0100"));
  EXPECT_EQ(r.Get(exitinfo::security), 50);
  EXPECT_EQ(r.Get(exitinfo::timesCalled), 12);
  EXPECT_EQ(r.Get(exitinfo::lastDate), PString("03-05-96"));
  EXPECT_EQ(r.Get(exitinfo::timeLimit), 45);
  EXPECT_EQ(r.Get(exitinfo::attribute), exitinfo::kAttrAnsi);
  EXPECT_EQ(r.Get(exitinfo::screenLength), 23);
  EXPECT_EQ(r.Get(exitinfo::uploads), 4);
  EXPECT_EQ(r.Get(exitinfo::downloads), 9);
  EXPECT_EQ(r.Get(exitinfo::downloadsK), 120);
  EXPECT_EQ(r.Get(exitinfo::downloadLimit), 2000);
  EXPECT_EQ(r.Get(exitinfo::birthDate), PString("07-04-70"));
  EXPECT_EQ(r.Get(exitinfo::handle), PString("JD"));
}

TEST(ReadDoorSys, PortsGraphicsAndShortFiles) {
  // The port is read in either case and with or without its colon, so "com8" is port 8. The files
  // here also show that missing or empty lines are no error: three lines are enough for a local
  // call.
  struct Case {
    const char* what;
    std::string text;
    CallerLine line;
    uint8_t comPort;
    // GR and RIP set the ANSI flag; NG, 7E and an empty graphics line leave it clear.
    uint8_t attribute;
    uint16_t baud;
  } cases[] = {
      {"COM0: is local, speed 0", DoorSys({{1, "COM0:"}, {2, "38400"}, {20, "NG"}}), CallerLine::kLocal, 0, 0, 0},
      {"lower case, no colon", DoorSys({{1, "com8"}, {2, "9600"}, {10, "Ann"}, {20, "rip"}}), CallerLine::kSerial, 8,
       exitinfo::kAttrAnsi, 9600},
      {"7E is plain, the handle for a name", DoorSys({{1, "COM1:"}, {20, "7E"}, {36, "Ann"}}), CallerLine::kSerial, 1, 0, 0},
      {"three lines only", "COM0:\r\n2400\r\nX\r\n", CallerLine::kLocal, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileCall call;
    DropFileProblem problem;
    ASSERT_TRUE(ReadDoorSys(Lines(c.text), &call, &problem)) << problem.expected.str();
    EXPECT_EQ(call.line, c.line);
    EXPECT_EQ(call.comPort, c.comPort);
    EXPECT_EQ(call.caller.Get(exitinfo::attribute), c.attribute);
    EXPECT_EQ(call.caller.Get(exitinfo::baud), c.baud);
    EXPECT_EQ(call.caller.Get(exitinfo::timeLimit), 1);  // no minutes left: one, as for EXITINFO.BBS
  }
}

TEST(DropFileFields, DatesAreKeptOnlyWhenTheyAreDates) {
  const std::vector<PString> lines = Lines("03-05-96\n12/31/1999\n13-01-96\n3-5-96\nyesterday\n\n");
  const DropFileFields f(lines);
  EXPECT_EQ(f.Date(1), PString("03-05-96"));
  EXPECT_EQ(f.Date(2), PString("12-31-99"));
  // In turn: a month of 13, a month and day without their leading zeros, a word, an empty line,
  // and a line past the last one, which reads as empty and not out of bounds.
  for (int line : {3, 4, 5, 6, 7}) EXPECT_EQ(f.Date(line), PString("")) << line;
}

// Every bad line a board can write: which line the message names and what it expected.
TEST(DropFileReaders, BadFilesNameTheLineAndWhatWasExpected) {
  struct Case {
    const char* what;
    // Picks the reader, and with it the file name handed to the message.
    bool door32;
    std::string text;
    int line;
    // Only a part of the message, so a case may stop at the line and field name when another case
    // already spells out what that field expects. Unlike a speed, a security level or minutes past
    // 65535 are refused, not held at the top, and node 256 is refused where a byte would make it
    // 0.
    std::string message;
  } cases[] = {
      {"empty DOOR32.SYS", true, "", 1, "DOOR32.SYS, line 1 (comm type): expected 0 (local), 1 (serial) or 2 (telnet), found nothing"},
      {"comm type 3", true, "3\n5\n", 1, "line 1 (comm type): expected 0 (local), 1 (serial) or 2 (telnet), found \"3\""},
      {"handle not a number", true, "2\nsock5\n", 2, "line 2 (comm handle): expected a descriptor number, found \"sock5\""},
      {"handle below -1", true, "2\n-7\n", 2, "line 2 (comm handle)"},
      {"baud with letters", true, "2\n5\n38400bps\n", 3, "line 3 (baud rate): expected a speed in bit/s"},
      {"security negative", true, "2\n5\n0\nX\n1\nA\nA\n-1\n", 8, "line 8 (security level): expected a level from 0 to 65535"},
      {"time left negative", true, "2\n5\n0\nX\n1\nA\nA\n10\n-5\n", 9, "line 9 (time left): expected minutes from 0 to 65535, found \"-5\""},
      {"time left huge", true, "2\n5\n0\nX\n1\nA\nA\n10\n99999999999\n", 9, "line 9 (time left)"},
      {"time left a word", true, "2\n5\n0\nX\n1\nA\nA\n10\nlots\n", 9, "found \"lots\""},
      {"emulation 5", true, "2\n5\n0\nX\n1\nA\nA\n10\n5\n5\n", 10, "line 10 (emulation): expected 0 (ASCII), 1 (ANSI), 2 (AVATAR), 3 (RIP) or 4, found \"5\""},
      {"node 256", true, "2\n5\n0\nX\n1\nA\nA\n10\n5\n1\n256\n", 11, "line 11 (node number)"},
      {"a lone minus", true, "2\n-\n", 2, "line 2 (comm handle)"},
      {"a remote caller without a name", true, "2\n5\n0\nX\n1\n\n\n10\n5\n1\n1\n", 6, "line 6 (real name): expected the caller's name (or a handle on line 7), found nothing"},
      {"empty DOOR.SYS", false, "", 1, "DOOR.SYS, line 1 (port): expected COM0: (local) to COM8:, found nothing"},
      {"COM9:", false, DoorSys({{1, "COM9:"}}), 1, "found \"COM9:\""},
      {"a device name", false, DoorSys({{1, "/dev/ttyS0"}}), 1, "line 1 (port)"},
      {"baud negative", false, DoorSys({{1, "COM1:"}, {2, "-300"}}), 2, "line 2 (baud rate)"},
      {"node a word", false, DoorSys({{1, "COM1:"}, {4, "one"}}), 4, "line 4 (node number)"},
      {"security too high", false, DoorSys({{1, "COM1:"}, {15, "70000"}}), 15, "line 15 (security level)"},
      {"minutes left negative", false, DoorSys({{1, "COM1:"}, {19, "-1"}}), 19, "line 19 (minutes left): expected minutes from 0 to 65535, found \"-1\""},
      {"graphics unknown", false, DoorSys({{1, "COM1:"}, {20, "VT52"}}), 20, "line 20 (graphics): expected GR, NG, RIP or 7E, found \"VT52\""},
      {"screen length 300", false, DoorSys({{1, "COM1:"}, {21, "300"}}), 21, "line 21 (screen length)"},
      {"uploads a word", false, DoorSys({{1, "COM1:"}, {28, "many"}}), 28, "line 28 (uploads)"},
      {"a caller on COM1: without a name", false, DoorSys({{1, "COM1:"}}), 10, "line 10 (name): expected the caller's name"},
      {"daily kilobytes a word", false, DoorSys({{1, "COM1:"}, {31, "none"}}), 31, "line 31 (daily kilobytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DropFileCall call;
    call.node = 77;  // a bad file leaves the call as it was
    DropFileProblem problem;
    const bool ok = c.door32 ? ReadDoor32Sys(Lines(c.text), &call, &problem) : ReadDoorSys(Lines(c.text), &call, &problem);
    EXPECT_FALSE(ok);
    EXPECT_EQ(call.node, 77);
    // The number is checked apart from the text, since some cases, such as "lots" and "COM9:",
    // look only for the value found.
    EXPECT_EQ(problem.line, c.line);
    const std::string message =
        DescribeDropFileProblem(c.door32 ? PString("/bbs/node1/DOOR32.SYS") : PString("/bbs/node1/DOOR.SYS"), problem).str();
    // A search and not a comparison, so whatever the message puts before or after the expected
    // part does not matter; the whole message is printed on failure.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

}  // namespace

namespace {

// The tools' drop files (door-node writes them for its callers) read back as
// the caller they were made for.
TEST(DropFileReaders, TheToolsDropFilesReadBackAsTheirCaller) {
  for (bbstree::Graphics graphics : {bbstree::Graphics::kPlain, bbstree::Graphics::kAnsi, bbstree::Graphics::kAvatar}) {
    SCOPED_TRACE(static_cast<int>(graphics));
    // Values the readers carry over unchanged: 50 minutes is not raised to 1 as 0 would be, and
    // 38400 fits the record's 16 bits.
    bbstree::TreeOptions o;
    o.name = "Demo Caller";
    o.handle = "Demo";
    o.baud = 38400;
    o.graphics = graphics;
    o.minutes = 50;
    o.security = 20;
    o.node = 3;
    DropFileCall door32, doorSys;
    DropFileProblem problem;
    // The descriptor, 4, is an argument of its own and comes back as the handle. MakeDoorSys takes
    // none, as DOOR.SYS names a COM port instead.
    ASSERT_TRUE(ReadDoor32Sys(Lines(bbstree::MakeDoor32Sys(o, 4)), &door32, &problem)) << problem.expected.str();
    ASSERT_TRUE(ReadDoorSys(Lines(bbstree::MakeDoorSys(o)), &doorSys, &problem)) << problem.expected.str();
    // The same caller is on telnet by one file and on serial port 1 by the other, so the line is
    // checked for each file and the shared fields in the loop below.
    EXPECT_EQ(door32.line, CallerLine::kTelnet);
    EXPECT_EQ(door32.handle, 4);
    EXPECT_EQ(doorSys.line, CallerLine::kSerial);
    EXPECT_EQ(doorSys.comPort, 1);
    // An AVATAR caller is expected to have the ANSI flag as well, from both files.
    const uint8_t ansi = graphics == bbstree::Graphics::kPlain ? 0 : exitinfo::kAttrAnsi;
    // Checked for DOOR32.SYS alone: the graphics words DOOR.SYS allows (GR, NG, RIP, 7E) have none
    // for AVATAR.
    EXPECT_EQ(door32.caller.Get(exitinfo::attribute2), graphics == bbstree::Graphics::kAvatar ? exitinfo::kAttr2Avatar : 0);
    for (const DropFileCall* call : {&door32, &doorSys}) {
      EXPECT_EQ(call->node, 3);
      EXPECT_EQ(call->caller.Get(exitinfo::userName), PString("Demo Caller"));
      EXPECT_EQ(call->caller.Get(exitinfo::handle), PString("Demo"));
      EXPECT_EQ(call->caller.Get(exitinfo::security), 20);
      EXPECT_EQ(call->caller.Get(exitinfo::timeLimit), 50);
      EXPECT_EQ(call->caller.Get(exitinfo::baud), 38400);
      EXPECT_EQ(call->caller.Get(exitinfo::attribute), ansi);
    }
  }
}

}  // namespace
