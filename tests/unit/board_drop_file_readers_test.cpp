// BBSDEV.DRP, CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS and TRIBBS.SYS read into
// the caller's record through the table of formats: each format's worked
// call with every field the door reads, the edge values of those fields,
// and a bad-file row for every line the door needs.
#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "door/bbsdev_drp.h"
#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "ra-files/board_drop_files.h"
#include "support/bbs_fixture.h"

using namespace qova::rt;

namespace {

using Lines = std::map<int, std::string>;

// 2026-08-29T19:15:30Z, the "now" of every read.
constexpr int64_t kNow = 1788030930;

// A format's worked file: every line the format has, as a board writes it.
Lines WorkedLines(DropFileKind kind) {
  // The keys are line numbers counted from 1. A line with no entry, such as 4 or 12 of CHAIN.TXT,
  // is one the worked file gives no text for.
  switch (kind) {
    case DropFileKind::kBbsDevDrp:
      return {{1, "1.0"}, {2, "socket"}, {3, "5"}, {4, "J\xC3\xB6rg Caller"},
              {5, "550e8400-e29b-41d4-a716-446655440000"}, {6, "132"}, {7, "50"}, {8, "Y"}, {9, "N"},
              {10, "1.332"}, {11, "2026-08-29T20:00:00Z"}, {12, "UTF-8"}, {13, "en-US"},
              {14, "Synchronet 3.21"}, {15, "Example Board"}, {16, "Example Sysop"}, {17, "90"}, {18, "3"},
              {19, "N"}};
    case DropFileKind::kChainTxt:
      return {{1, "7"}, {2, "Ann"}, {3, "Ann Chain"}, {5, "33"}, {6, "F"}, {7, "120"}, {8, "03/05/96"},
              {9, "132"}, {10, "50"}, {11, "80"}, {14, "1"}, {16, "2730"}, {17, "C:\\WWIV\\GFILES\\"},
              {18, "C:\\WWIV\\DATA\\"}, {19, "960305.LOG"}, {21, "14400"}, {22, "2"}, {23, "Chain Board"},
              {24, "The Sysop"}, {25, "43200"}, {27, "512"}, {28, "4"}, {29, "2048"}, {30, "9"}, {31, "8N1"}};
    case DropFileKind::kDoorFileSr:
      return {{1, "Bob"}, {2, "1"}, {3, "1"}, {4, "43"}, {5, "9600"}, {6, "3"}, {7, "25"}, {8, "Bob Door"}};
    case DropFileKind::kCallInfoBbs:
      return {{1, "Cat Wild"}, {2, "3"}, {3, "Springfield"}, {4, "70"}, {5, "35"}, {6, "COLOR"},
              {7, "Sw0rdfish"}, {8, "12"}, {9, "10"}, {10, "19:15"}, {11, "19:15 08/29/26"}, {12, "1"},
              {13, "2"}, {14, "10"}, {15, "300"}, {16, "1000"}, {17, "555-0101"}, {18, "08/29/26 19:15"},
              {19, "EXPERT"}, {20, "Z"}, {21, "08/01/26"}, {22, "14"}, {23, "22"}, {24, "300"}, {25, "5"},
              {26, "8"}, {27, "8"}, {28, "REMOTE"}, {29, "COM2"}, {30, "07/04/70"}, {31, "38400"},
              {32, "FALSE"}, {33, "MNP/ARQ"}, {34, "08/29/26 19:15"}, {35, "4"}, {36, "1"}};
    case DropFileKind::kTriBbsSys:
      return {{1, "9"}, {2, "Tri Caller"}, {3, "Sw0rdfish"}, {4, "60"}, {5, "Y"}, {6, "Y"}, {7, "40"},
              {8, "555-0102"}, {9, "Shelbyville"}, {10, "12/24/80"}, {11, "2"}, {12, "1"}, {13, "28800"},
              {14, "57600"}, {15, "Y"}, {16, "Y"}, {17, "Tri Board"}, {18, "The Sysop"}};
    default: break;
  }
  // A kind without a worked file gives an empty map, so a test that asks for one sees a file
  // without any text.
  return {};
}

// The format's worked file with some lines changed ("" empties a line; a
// line past the format's end adds one).
std::string FileText(DropFileKind kind, const Lines& changes = {}) {
  Lines lines = WorkedLines(kind);
  int count = DropFileFormatOf(kind).lines;
  for (const auto& [n, text] : changes) {
    lines[n] = text;
    if (n > count) count = n;
  }
  return bbstest::NumberedLines(lines, count);
}

// Takes the path through the table of formats: the text is split into lines, then the entry for
// kind reads them into call, or returns false with problem filled in. The fixed kNow makes minutes
// worked out from a log-off time the same on each run.
bool Read(DropFileKind kind, const std::string& text, DropFileCall* call, DropFileProblem* problem) {
  const std::vector<PString> lines = SplitDropFileLines(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  return DropFileFormatOf(kind).read(lines, kNow, call, problem);
}

// What a call should hold; a field left out is not looked at.
struct Want {
  // Each member starts without a value, so a case names only what it checks. Designated
  // initialisers must follow the order of declaration, so a new member has to be placed where the
  // cases can name it in turn.
  std::optional<CallerLine> line{};
  // Here handle is the descriptor of the caller's line; handle_ below is the caller's handle as
  // text.
  std::optional<int> comPort{}, handle{}, node{}, security{}, minutes{}, baud{}, columns{}, rows{}, screenLength{};
  std::optional<bool> ansi{};
  std::optional<LineCoding> coding{};
  std::optional<std::string> name{}, handle_{}, location{}, phone{}, bbsName{}, birthDate{}, lastDate{};
  std::optional<int> timesOn{}, uploads{}, downloads{}, uploadsK{}, downloadsK{};
};

// The values come from two places: the line, port, node, window, coding and board name from the
// call itself, the rest from the caller's record inside it. The EXPECT checks let one run show all
// the fields that differ.
void ExpectCall(const DropFileCall& c, const Want& w) {
  const ExitInfoImage& r = c.caller;
  if (w.line) { EXPECT_EQ(c.line, *w.line); }
  if (w.comPort) { EXPECT_EQ(c.comPort, *w.comPort); }
  if (w.handle) { EXPECT_EQ(c.handle, *w.handle); }
  if (w.node) { EXPECT_EQ(c.node, *w.node); }
  if (w.security) { EXPECT_EQ(r.Get(exitinfo::security), *w.security); }
  if (w.minutes) { EXPECT_EQ(r.Get(exitinfo::timeLimit), *w.minutes); }
  if (w.baud) { EXPECT_EQ(r.Get(exitinfo::baud), *w.baud); }
  if (w.columns) { EXPECT_EQ(c.columns, *w.columns); }
  if (w.rows) { EXPECT_EQ(c.rows, *w.rows); }
  if (w.screenLength) { EXPECT_EQ(r.Get(exitinfo::screenLength), *w.screenLength); }
  // The whole attribute value is compared, not just the ANSI bit, so another flag set by a reader
  // fails the case too.
  if (w.ansi) { EXPECT_EQ(r.Get(exitinfo::attribute), *w.ansi ? exitinfo::kAttrAnsi : 0); }
  if (w.coding) { EXPECT_EQ(c.coding, *w.coding); }
  // Text is compared as the record holds it, in CP437, so a case must write a letter outside ASCII
  // as its CP437 byte, such as 94 for the o with two dots.
  if (w.name) { EXPECT_EQ(r.Get(exitinfo::userName), PString(*w.name)); }
  if (w.handle_) { EXPECT_EQ(r.Get(exitinfo::handle), PString(*w.handle_)); }
  if (w.location) { EXPECT_EQ(r.Get(exitinfo::location), PString(*w.location)); }
  if (w.phone) { EXPECT_EQ(r.Get(exitinfo::voicePhone), PString(*w.phone)); }
  if (w.bbsName) { EXPECT_EQ(c.bbsName, PString(*w.bbsName)); }
  if (w.birthDate) { EXPECT_EQ(r.Get(exitinfo::birthDate), PString(*w.birthDate)); }
  if (w.lastDate) { EXPECT_EQ(r.Get(exitinfo::lastDate), PString(*w.lastDate)); }
  if (w.timesOn) { EXPECT_EQ(r.Get(exitinfo::timesCalled), *w.timesOn); }
  if (w.uploads) { EXPECT_EQ(r.Get(exitinfo::uploads), *w.uploads); }
  if (w.downloads) { EXPECT_EQ(r.Get(exitinfo::downloads), *w.downloads); }
  if (w.uploadsK) { EXPECT_EQ(r.Get(exitinfo::uploadsK), *w.uploadsK); }
  if (w.downloadsK) { EXPECT_EQ(r.Get(exitinfo::downloadsK), *w.downloadsK); }
}

// Each format's worked file, every field the door takes from it.
TEST(BoardDropFileReaders, EachFormatsWorkedFileBecomesTheCall) {
  // The screen length is one less than the height the file gives: 50 rows give 49, and the 23
  // lines per page of CALLINFO.BBS give 22. Columns and rows are 0 where the format does not name
  // a window.
  const struct {
    DropFileKind kind;
    Want want;
  } cases[] = {
      {DropFileKind::kBbsDevDrp,
       {.line = CallerLine::kTelnet, .comPort = 1, .handle = 5, .node = 3, .security = 90, .minutes = 45,
        .baud = 0, .columns = 132, .rows = 50, .screenLength = 49, .ansi = true, .coding = LineCoding::kUtf8,
        .name = "J\x94rg Caller", .handle_ = "J\x94rg Caller", .bbsName = "Synchronet 3.21"}},
      {DropFileKind::kChainTxt,
       {.line = CallerLine::kSerial, .comPort = 2, .node = 1, .security = 80, .minutes = 45, .baud = 14400,
        .columns = 132, .rows = 50, .screenLength = 49, .ansi = true, .coding = LineCoding::kNotSaid,
        .name = "Ann Chain", .handle_ = "Ann", .bbsName = "Chain Board", .lastDate = "03-05-96", .uploads = 4,
        .downloads = 9, .uploadsK = 512, .downloadsK = 2048}},
      {DropFileKind::kDoorFileSr,
       {.line = CallerLine::kSerial, .comPort = 3, .node = 1, .minutes = 25, .baud = 9600, .columns = 0,
        .rows = 43, .screenLength = 42, .ansi = true, .coding = LineCoding::kNotSaid, .name = "Bob Door",
        .handle_ = "Bob"}},
      {DropFileKind::kCallInfoBbs,
       {.line = CallerLine::kSerial, .comPort = 2, .node = 4, .security = 70, .minutes = 35, .baud = 9600,
        .columns = 0, .rows = 0, .screenLength = 22, .ansi = true, .name = "Cat Wild", .location = "Springfield",
        .phone = "555-0101", .birthDate = "07-04-70", .timesOn = 14, .uploads = 5, .downloads = 8}},
      {DropFileKind::kTriBbsSys,
       {.line = CallerLine::kSerial, .comPort = 1, .node = 2, .security = 60, .minutes = 40, .baud = 28800,
        .columns = 0, .rows = 0, .screenLength = 24, .ansi = true, .name = "Tri Caller",
        .location = "Shelbyville", .phone = "555-0102", .bbsName = "Tri Board", .birthDate = "12-24-80"}},
  };
  for (const auto& c : cases) {
    // The table is one test, so the trace is what tells which format a failed check belongs to.
    SCOPED_TRACE(DropFileFormatOf(c.kind).name);
    DropFileCall call;
    DropFileProblem problem;
    // A file that is refused ends the test here, since its fields would only add misleading
    // failures; the message shows the line the reader objected to.
    ASSERT_TRUE(Read(c.kind, FileText(c.kind), &call, &problem)) << DescribeDropFileProblem("f", problem).str();
    EXPECT_EQ(call.kind, c.kind);
    ExpectCall(call, c.want);
  }
}

// The edge values of each field the door reads, and what a board may leave out.
TEST(BoardDropFileReaders, EdgeValuesLandInsideTheirBounds) {
  // Times are kept from 1 to 65535 minutes. A log-off one second away or already past gives 1, and
  // one a year away, about 525,000 minutes, gives 65535. An empty log-off time, or -1 in
  // DOORFILE.SR, gives 60 instead. Speeds stop at the same top: 115200 is held as 65535.
  const struct {
    const char* what;
    // The group comments in the table only help the reader; this value alone picks the worked file
    // and the reader, so it must be right in each row.
    DropFileKind kind;
    // Lines not named here keep their worked text. In the long name the escape byte is dropped,
    // and the three characters [2J with 32 of the 50 letters fill the 35 the record has room for.
    Lines changes;
    // Holds what the change should move, or a field that must stay as it was, such as security 90
    // when extra lines follow. A window of one row gives a screen length of 24, not 0, and one of
    // 999 rows gives 255, while columns and rows keep the file's own numbers.
    Want want;
  } cases[] = {
      // BBSDEV.DRP
      {"stdio", DropFileKind::kBbsDevDrp, {{2, "stdio"}, {3, ""}}, {.line = CallerLine::kStdio, .comPort = 1}},
      {"local, no name", DropFileKind::kBbsDevDrp, {{2, "LOCAL"}, {3, ""}, {4, ""}},
       {.line = CallerLine::kLocal, .comPort = 0, .name = ""}},
      {"serial", DropFileKind::kBbsDevDrp, {{2, "serial"}, {3, "7"}},
       {.line = CallerLine::kSerial, .comPort = 1, .handle = 7}},
      {"a later minor version, lines past 19", DropFileKind::kBbsDevDrp, {{1, "1.12"}, {20, "new"}, {21, "x"}},
       {.security = 90}},
      {"version 1 alone", DropFileKind::kBbsDevDrp, {{1, "1"}}, {.security = 90}},
      {"IBM437", DropFileKind::kBbsDevDrp, {{12, "IBM437"}}, {.coding = LineCoding::kCp437}},
      {"cp437 in lower case", DropFileKind::kBbsDevDrp, {{12, "cp437"}}, {.coding = LineCoding::kCp437}},
      {"utf-8 in lower case", DropFileKind::kBbsDevDrp, {{12, "utf-8"}}, {.coding = LineCoding::kUtf8}},
      {"no encoding", DropFileKind::kBbsDevDrp, {{12, ""}}, {.coding = LineCoding::kNotSaid}},
      {"no log-off time: the usual hour", DropFileKind::kBbsDevDrp, {{11, ""}}, {.minutes = 60}},
      {"log-off with an offset", DropFileKind::kBbsDevDrp, {{11, "2026-08-29T22:00:00+02:00"}}, {.minutes = 45}},
      {"log-off a second from now: one minute", DropFileKind::kBbsDevDrp, {{11, "2026-08-29T19:15:31Z"}},
       {.minutes = 1}},
      {"log-off gone by: one minute", DropFileKind::kBbsDevDrp, {{11, "2026-08-29T18:00:00Z"}}, {.minutes = 1}},
      {"log-off months away: the most the record holds", DropFileKind::kBbsDevDrp,
       {{11, "2027-08-29T18:00:00Z"}}, {.minutes = 65535}},
      {"1x1 window", DropFileKind::kBbsDevDrp, {{6, "1"}, {7, "1"}},
       {.columns = 1, .rows = 1, .screenLength = 24}},
      {"999x999 window", DropFileKind::kBbsDevDrp, {{6, "999"}, {7, "999"}},
       {.columns = 999, .rows = 999, .screenLength = 255}},
      {"RIP without ANSI draws ANSI", DropFileKind::kBbsDevDrp, {{8, "N"}, {9, "Y"}}, {.ansi = true}},
      {"no ANSI", DropFileKind::kBbsDevDrp, {{8, "n"}}, {.ansi = false}},
      {"no software: the board's name", DropFileKind::kBbsDevDrp, {{14, ""}}, {.bbsName = "Example Board"}},
      {"no node: node 1", DropFileKind::kBbsDevDrp, {{18, ""}}, {.node = 1}},
      {"a name past 35 characters, a control byte", DropFileKind::kBbsDevDrp,
       {{4, "\x1b[2J" + std::string(50, 'x')}}, {.name = "[2J" + std::string(32, 'x')}},
      {"a character CP437 has not", DropFileKind::kBbsDevDrp, {{4, "Ann \xE2\x98\x83"}}, {.name = "Ann ?"}},
      // CP437 shows these on the bytes of control characters: no text may carry one.
      {"characters whose CP437 bytes are controls", DropFileKind::kBbsDevDrp,
       {{4, "Ann \xC2\xB6 \xE2\x98\xBA \xE2\x8C\x82"}, {14, "\xE2\x99\xAA"}}, {.name = "Ann ? ? ?", .bbsName = "?"}},
      // CHAIN.TXT
      {"KB is local", DropFileKind::kChainTxt, {{21, "KB"}, {22, "0"}},
       {.line = CallerLine::kLocal, .comPort = 0, .baud = 0}},
      {"no real name: the handle", DropFileKind::kChainTxt, {{3, ""}}, {.name = "Ann"}},
      {"59 seconds: one minute", DropFileKind::kChainTxt, {{16, "59"}}, {.minutes = 1}},
      {"the most seconds", DropFileKind::kChainTxt, {{16, "3932100"}}, {.minutes = 65535}},
      {"no ANSI", DropFileKind::kChainTxt, {{14, "0"}}, {.ansi = false}},
      {"COM8", DropFileKind::kChainTxt, {{22, "8"}}, {.comPort = 8}},
      {"a speed past the record's room", DropFileKind::kChainTxt, {{21, "115200"}}, {.baud = 65535}},
      // DOORFILE.SR
      {"ANSI not known is ANSI", DropFileKind::kDoorFileSr, {{2, "-1"}}, {.ansi = true}},
      {"no ANSI", DropFileKind::kDoorFileSr, {{2, "0"}}, {.ansi = false}},
      {"time not known: the usual hour", DropFileKind::kDoorFileSr, {{7, "-1"}}, {.minutes = 60}},
      {"no real name: line 1", DropFileKind::kDoorFileSr, {{8, ""}}, {.name = "Bob"}},
      {"COM0 is local", DropFileKind::kDoorFileSr, {{6, "0"}, {1, ""}, {8, ""}},
       {.line = CallerLine::kLocal, .comPort = 0, .baud = 0}},
      {"IBM characters not known", DropFileKind::kDoorFileSr, {{3, "-1"}}, {.coding = LineCoding::kNotSaid}},
      // CALLINFO.BBS
      {"COM0 is local", DropFileKind::kCallInfoBbs, {{29, "COM0"}}, {.line = CallerLine::kLocal, .comPort = 0}},
      {"LOCAL is local", DropFileKind::kCallInfoBbs, {{28, "LOCAL"}}, {.line = CallerLine::kLocal, .baud = 0}},
      {"speed code 5 is local", DropFileKind::kCallInfoBbs, {{2, "5"}}, {.line = CallerLine::kLocal}},
      {"speed codes", DropFileKind::kCallInfoBbs, {{2, "0"}}, {.baud = 2400}},
      {"speed code 1", DropFileKind::kCallInfoBbs, {{2, "1"}}, {.baud = 300}},
      {"speed code 4", DropFileKind::kCallInfoBbs, {{2, "4"}}, {.baud = 19200}},
      {"MONO", DropFileKind::kCallInfoBbs, {{6, "mono"}}, {.ansi = false}},
      {"com8: in lower case", DropFileKind::kCallInfoBbs, {{29, "com8:"}}, {.comPort = 8}},
      {"no lines per page: 24", DropFileKind::kCallInfoBbs, {{23, ""}}, {.screenLength = 24}},
      {"no minutes left: one", DropFileKind::kCallInfoBbs, {{5, "0"}}, {.minutes = 1}},
      // TRIBBS.SYS
      {"COM0 is local", DropFileKind::kTriBbsSys, {{12, "0"}}, {.line = CallerLine::kLocal, .baud = 0}},
      {"no ANSI", DropFileKind::kTriBbsSys, {{6, "N"}}, {.ansi = false}},
      {"no node: node 1", DropFileKind::kTriBbsSys, {{11, ""}}, {.node = 1}},
      {"the most minutes", DropFileKind::kTriBbsSys, {{7, "65535"}}, {.minutes = 65535}},
  };
  for (const auto& c : cases) {
    // Some descriptions occur under several formats, such as "no ANSI", so the trace needs the
    // format's name as well.
    SCOPED_TRACE(std::string(DropFileFormatOf(c.kind).name) + ": " + c.what);
    DropFileCall call;
    DropFileProblem problem;
    // These are values a board may really write, so being refused is a failure in itself, before
    // any field is looked at.
    ASSERT_TRUE(Read(c.kind, FileText(c.kind, c.changes), &call, &problem))
        << DescribeDropFileProblem("f", problem).str();
    // Fields the row leaves out go unchecked here; their usual values are covered by the
    // worked-file test.
    ExpectCall(call, c.want);
  }
}

// A bad line names the file, the line, the field, what was expected and what was found.
TEST(BoardDropFileReaders, EveryNeededLineThatIsBadNamesItself) {
  // Each row spoils a file that otherwise reads well, so the problem reported can only come from
  // the lines it changes. A message given in full fixes the wording once for a field; further rows
  // for that field can give just its beginning or the text found.
  const struct {
    DropFileKind kind;
    Lines changes;
    int line;
    // Looked for anywhere in the message, so a part of it is enough.
    std::string message;
  } cases[] = {
      {DropFileKind::kBbsDevDrp, {{1, "2.0"}}, 1, "line 1 (format version): expected version 1 (1.0, 1.1, ...), found \"2.0\""},
      {DropFileKind::kBbsDevDrp, {{1, ""}}, 1, "line 1 (format version): expected version 1 (1.0, 1.1, ...), found nothing"},
      {DropFileKind::kBbsDevDrp, {{1, "10.0"}}, 1, "found \"10.0\""},
      {DropFileKind::kBbsDevDrp, {{2, "telnet"}}, 2, "line 2 (connection type): expected socket, stdio, local or serial, found \"telnet\""},
      {DropFileKind::kBbsDevDrp, {{2, ""}}, 2, "line 2 (connection type)"},
      {DropFileKind::kBbsDevDrp, {{3, ""}}, 3, "line 3 (connection parameter): expected the descriptor of the caller's line, found nothing"},
      {DropFileKind::kBbsDevDrp, {{3, "fd5"}}, 3, "found \"fd5\""},
      {DropFileKind::kBbsDevDrp, {{4, ""}}, 4, "line 4 (caller's name): expected the caller's name, found nothing"},
      {DropFileKind::kBbsDevDrp, {{6, ""}}, 6, "line 6 (screen width): expected a number from 1 to 999, found nothing"},
      {DropFileKind::kBbsDevDrp, {{6, "0"}}, 6, "line 6 (screen width)"},
      {DropFileKind::kBbsDevDrp, {{7, "1000"}}, 7, "line 7 (screen height): expected a number from 1 to 999, found \"1000\""},
      {DropFileKind::kBbsDevDrp, {{8, "yes"}}, 8, "line 8 (ANSI): expected Y or N, found \"yes\""},
      {DropFileKind::kBbsDevDrp, {{8, ""}}, 8, "line 8 (ANSI)"},
      {DropFileKind::kBbsDevDrp, {{11, "tonight"}}, 11, "line 11 (log-off time): expected a time such as 2026-08-29T20:00:00Z (or nothing for none), found \"tonight\""},
      {DropFileKind::kBbsDevDrp, {{11, "2026-08-29T20:00:00"}}, 11, "line 11 (log-off time)"},
      {DropFileKind::kBbsDevDrp, {{12, "latin1"}}, 12, "line 12 (encoding): expected IBM437 or UTF-8 (or nothing), found \"latin1\""},
      {DropFileKind::kBbsDevDrp, {{17, ""}}, 17, "line 17 (security level): expected a level from 0 to 65535, found nothing"},
      {DropFileKind::kBbsDevDrp, {{17, "65536"}}, 17, "line 17 (security level)"},
      {DropFileKind::kBbsDevDrp, {{18, "256"}}, 18, "line 18 (node number)"},
      {DropFileKind::kChainTxt, {{2, ""}, {3, ""}}, 3, "line 3 (real name): expected the caller's name (or a handle on line 2), found nothing"},
      {DropFileKind::kChainTxt, {{9, ""}}, 9, "line 9 (screen columns): expected a number from 1 to 999, found nothing"},
      {DropFileKind::kChainTxt, {{10, "many"}}, 10, "line 10 (screen rows): expected a number from 1 to 999, found \"many\""},
      {DropFileKind::kChainTxt, {{11, ""}}, 11, "line 11 (security level)"},
      {DropFileKind::kChainTxt, {{14, "2"}}, 14, "line 14 (ANSI): expected 1 (ANSI) or 0, found \"2\""},
      {DropFileKind::kChainTxt, {{16, ""}}, 16, "line 16 (time allowed): expected seconds from 0 to 3932100, found nothing"},
      {DropFileKind::kChainTxt, {{16, "-60"}}, 16, "line 16 (time allowed)"},
      {DropFileKind::kChainTxt, {{21, "fast"}}, 21, "line 21 (connect speed): expected KB (local) or a speed in bit/s, found \"fast\""},
      {DropFileKind::kChainTxt, {{22, ""}}, 22, "line 22 (COM port): expected a COM port from 0 (local) to 8, found nothing"},
      {DropFileKind::kChainTxt, {{22, "9"}}, 22, "line 22 (COM port)"},
      {DropFileKind::kChainTxt, {{28, "lots"}}, 28, "line 28 (files uploaded)"},
      {DropFileKind::kDoorFileSr, {{1, ""}, {8, ""}}, 1, "line 1 (name): expected the caller's name or handle, found nothing"},
      {DropFileKind::kDoorFileSr, {{2, ""}}, 2, "line 2 (ANSI): expected 1 (yes), 0 (no) or -1 (not known), found nothing"},
      {DropFileKind::kDoorFileSr, {{2, "-2"}}, 2, "line 2 (ANSI)"},
      {DropFileKind::kDoorFileSr, {{3, "Y"}}, 3, "line 3 (IBM characters): expected 1 (yes), 0 (no) or -1 (not known), found \"Y\""},
      {DropFileKind::kDoorFileSr, {{4, ""}}, 4, "line 4 (screen rows): expected a number from 1 to 999, found nothing"},
      {DropFileKind::kDoorFileSr, {{5, "9600bps"}}, 5, "line 5 (connect speed)"},
      {DropFileKind::kDoorFileSr, {{6, "5"}}, 6, "line 6 (COM port): expected a COM port from 0 (local) to 4, found \"5\""},
      {DropFileKind::kDoorFileSr, {{6, ""}}, 6, "line 6 (COM port)"},
      {DropFileKind::kDoorFileSr, {{7, ""}}, 7, "line 7 (time limit): expected minutes from 0 to 65535, or -1 (not known), found nothing"},
      {DropFileKind::kDoorFileSr, {{7, "-5"}}, 7, "line 7 (time limit)"},
      {DropFileKind::kCallInfoBbs, {{1, ""}}, 1, "line 1 (name): expected the caller's name, found nothing"},
      {DropFileKind::kCallInfoBbs, {{2, "6"}}, 2, "line 2 (speed code): expected 0 to 4 (2400 to 19200 bit/s) or 5 (local), found \"6\""},
      {DropFileKind::kCallInfoBbs, {{2, ""}}, 2, "line 2 (speed code)"},
      {DropFileKind::kCallInfoBbs, {{4, ""}}, 4, "line 4 (security level)"},
      {DropFileKind::kCallInfoBbs, {{5, ""}}, 5, "line 5 (minutes left): expected minutes from 0 to 65535, found nothing"},
      {DropFileKind::kCallInfoBbs, {{6, "COLOUR"}}, 6, "line 6 (colour): expected COLOR or MONO, found \"COLOUR\""},
      {DropFileKind::kCallInfoBbs, {{6, ""}}, 6, "line 6 (colour)"},
      {DropFileKind::kCallInfoBbs, {{22, "x"}}, 22, "line 22 (times on)"},
      {DropFileKind::kCallInfoBbs, {{23, "300"}}, 23, "line 23 (lines per page)"},
      {DropFileKind::kCallInfoBbs, {{28, "AWAY"}}, 28, "line 28 (local or remote): expected LOCAL or REMOTE, found \"AWAY\""},
      {DropFileKind::kCallInfoBbs, {{29, ""}}, 29, "line 29 (COM port): expected COM0 (local) to COM8, found nothing"},
      {DropFileKind::kCallInfoBbs, {{29, "COM9"}}, 29, "found \"COM9\""},
      {DropFileKind::kCallInfoBbs, {{35, "node4"}}, 35, "line 35 (node number)"},
      {DropFileKind::kTriBbsSys, {{2, ""}}, 2, "line 2 (name): expected the caller's name, found nothing"},
      {DropFileKind::kTriBbsSys, {{4, ""}}, 4, "line 4 (security level): expected a level from 0 to 65535, found nothing"},
      {DropFileKind::kTriBbsSys, {{6, "1"}}, 6, "line 6 (ANSI): expected Y or N, found \"1\""},
      {DropFileKind::kTriBbsSys, {{7, ""}}, 7, "line 7 (minutes left)"},
      {DropFileKind::kTriBbsSys, {{11, "two"}}, 11, "line 11 (node number)"},
      {DropFileKind::kTriBbsSys, {{12, ""}}, 12, "line 12 (COM port): expected a COM port from 0 (local) to 8, found nothing"},
      {DropFileKind::kTriBbsSys, {{13, "fast"}}, 13, "line 13 (connect speed)"},
  };
  for (const auto& c : cases) {
    const std::string name = DropFileFormatOf(c.kind).name;
    SCOPED_TRACE(name + " line " + std::to_string(c.line));
    DropFileCall call;
    // No worked file gives node 77 and it is not the default of 1 either, so a reader that stores
    // the node before it has checked the whole file would show here.
    call.node = 77;  // a bad file leaves the call as it was
    DropFileProblem problem;
    // EXPECT rather than ASSERT, so one file wrongly accepted does not hide the rows after it.
    EXPECT_FALSE(Read(c.kind, FileText(c.kind, c.changes), &call, &problem));
    EXPECT_EQ(call.node, 77);
    EXPECT_EQ(problem.line, c.line);
    // The path is put together here because the reader sees only lines; the problem carries the
    // line number and texts, and the file name joins them when the message is made.
    const std::string message = DescribeDropFileProblem(PString("/bbs/node1/" + name), problem).str();
    // With a start of 0, rfind can match only at the very beginning, so this checks that the
    // message opens with the path and then the line.
    EXPECT_EQ(message.rfind("/bbs/node1/" + name + ", line ", 0), 0u) << message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

// The passwords of CALLINFO.BBS and TRIBBS.SYS reach neither the caller's
// record nor any message about a bad line of the file.
TEST(BoardDropFileReaders, PasswordsReachNoRecordAndNoMessage) {
  const std::string password = "Sw0rdfish";
  for (DropFileKind kind : {DropFileKind::kCallInfoBbs, DropFileKind::kTriBbsSys}) {
    const DropFileFormat& format = DropFileFormatOf(kind);
    SCOPED_TRACE(format.name);
    DropFileCall call;
    DropFileProblem problem;
    // The unchanged file has to be accepted first, or the record searched below would not be one
    // filled from it.
    ASSERT_TRUE(Read(kind, FileText(kind), &call, &problem));
    // The record's raw bytes are searched from end to end, so the password is found in whatever
    // field it might have landed, including those no other test looks at.
    const std::string record(reinterpret_cast<const char*>(call.caller.data()), exitinfo::kSize);
    EXPECT_EQ(record.find(password), std::string::npos);
    // Every other line made bad in turn: no message quotes the password.
    for (int line = 1; line <= format.lines; ++line) {
      // The password's own line is left as it is, so the password is still in the file while
      // another line is bad. A line missing from the map reads as empty here and is spoiled like
      // the rest.
      if (WorkedLines(kind)[line] == password) continue;
      DropFileCall bad;
      // A control byte and a question mark are no number, no Y or N and no known word. Lines that
      // are free text or not read by the door still pass, and then there is no message to search.
      if (Read(kind, FileText(kind, {{line, "\x01?"}}), &bad, &problem)) continue;
      EXPECT_EQ(DescribeDropFileProblem("f", problem).str().find(password), std::string::npos) << line;
    }
  }
}

// The accepted forms of one moment must give the same number: 22:00 at +02:00 and 15:30 at -04:30
// are both 20:00 UTC, a lower-case t or z or a space is allowed, and a fraction of a second is
// dropped. Seconds, and an offset with its colon, are required.
TEST(ParseRfc3339, TimesWithTheirOffsetsAndWhatIsNoTime) {
  const struct {
    const char* text;
    // No value means the text must be refused.
    std::optional<int64_t> seconds;
  } cases[] = {
      {"2026-08-29T20:00:00Z", 1788033600},
      {"2026-08-29t20:00:00z", 1788033600},
      {"2026-08-29 20:00:00Z", 1788033600},
      {"2026-08-29T22:00:00+02:00", 1788033600},
      {"2026-08-29T15:30:00-04:30", 1788033600},
      {"2026-08-29T20:00:00.999Z", 1788033600},
      {"2000-02-29T12:00:00Z", 951825600},
      {"1970-01-01T00:00:00Z", 0},
      {"2026-02-29T12:00:00Z", std::nullopt},  // no such day
      {"2026-13-01T12:00:00Z", std::nullopt},
      {"2026-08-29T24:00:00Z", std::nullopt},
      {"2026-08-29T20:00:00", std::nullopt},  // no offset
      {"2026-08-29T20:00Z", std::nullopt},
      {"2026-08-29T20:00:00.Z", std::nullopt},
      {"2026-08-29T20:00:00+0200", std::nullopt},
      {"2026-08-29T20:00:00Zx", std::nullopt},
      {"20260829T200000Z", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at -1 because the first moment of 1970 gives 0: a parser that returned true without
    // storing its result would otherwise pass that row.
    int64_t seconds = -1;
    const bool ok = ParseRfc3339(PString(c.text), &seconds);
    EXPECT_EQ(ok, c.seconds.has_value());
    // After a refusal the stored number is not looked at, so the parser may leave anything there.
    if (c.seconds) {
      EXPECT_EQ(seconds, *c.seconds);
    }
  }
}

// Goes through the table itself, so a format added to it is tested without a change here.
TEST(DropFileFormats, EachIsKnownByItsNameInAnyCase) {
  for (const DropFileFormat& format : DropFileFormats()) {
    SCOPED_TRACE(format.name);
    std::string lower = format.name;
    // std::tolower is defined only for EOF and the values of unsigned char, hence the cast before
    // the call.
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(DropFileFormatNamed(PString(lower)), nullptr);
    EXPECT_EQ(DropFileFormatNamed(PString(lower))->kind, format.kind);
    EXPECT_EQ(DropFileName(format.kind), PString(format.name));
  }
  // A name that is not in this table gives null, and so does one that merely begins with a known
  // name, so the whole name is compared.
  EXPECT_EQ(DropFileFormatNamed(PString("DORINFO1.DEF")), nullptr);
  EXPECT_EQ(DropFileFormatNamed(PString("CHAIN.TXT.BAK")), nullptr);
}

// The tools' files of these formats (door-node writes them for its
// callers) read back as the caller they were made for, remote and local.
TEST(BoardDropFileReaders, TheToolsFilesReadBackAsTheirCaller) {
  // The same caller is written twice, and only the speed tells the two apart.
  for (const bool local : {false, true}) {
    bbstree::TreeOptions o;
    o.name = "Demo Caller";
    o.handle = "Demo";
    // A speed of 0 is how the options ask for a local caller.
    o.baud = local ? 0 : 38400;
    o.graphics = bbstree::Graphics::kPlain;
    o.minutes = 50;
    o.security = 20;
    o.node = 3;
    // Stays 1 for the local caller too, who must still read back with port 0: the tools have to
    // write the local form and not just copy this number.
    o.comPort = 1;
    // BBSDEV.DRP gives a log-off time rather than minutes, so it is made with the same kNow that
    // Read uses; with the real clock the 50 minutes would not come back as 50.
    const struct {
      DropFileKind kind;
      std::string text;
      // Where this is false the node 3 of the options is lost, and the call is expected to hold
      // node 1.
      bool node;  // the format names the node
    } files[] = {
        {DropFileKind::kBbsDevDrp, bbstree::MakeBbsDevDrp(o, 4, bbstree::CodePage::kUtf8, kNow), true},
        {DropFileKind::kChainTxt, bbstree::MakeChainTxt(o), false},
        {DropFileKind::kDoorFileSr, bbstree::MakeDoorFileSr(o), false},
        {DropFileKind::kCallInfoBbs, bbstree::MakeCallInfoBbs(o), true},
        {DropFileKind::kTriBbsSys, bbstree::MakeTriBbsSys(o), true},
    };
    for (const auto& f : files) {
      SCOPED_TRACE(std::string(DropFileFormatOf(f.kind).name) + (local ? " local" : " remote"));
      DropFileCall call;
      DropFileProblem problem;
      ASSERT_TRUE(Read(f.kind, f.text, &call, &problem)) << DescribeDropFileProblem("f", problem).str();
      const bool bbsDev = f.kind == DropFileKind::kBbsDevDrp;
      // Of these formats only BBSDEV.DRP gives a telnet line; the remote caller of the others
      // comes back as serial. The plain graphics asked for above must read as no ANSI.
      ExpectCall(call, {.line = local ? CallerLine::kLocal : bbsDev ? CallerLine::kTelnet : CallerLine::kSerial,
                        .comPort = local ? 0 : 1, .node = f.node ? 3 : 1, .minutes = 50, .ansi = false,
                        .name = "Demo Caller"});
      // DOORFILE.SR has no line for the security level, so there is nothing to compare.
      if (f.kind != DropFileKind::kDoorFileSr) {
        EXPECT_EQ(call.caller.Get(exitinfo::security), 20);
      }
      if (bbsDev) {
        // 4 is the descriptor handed to MakeBbsDevDrp; a local caller has no line to take over and
        // reads back as 0.
        EXPECT_EQ(call.handle, local ? 0 : 4);
        EXPECT_EQ(call.coding, LineCoding::kUtf8);
      }
      const std::string record(reinterpret_cast<const char*>(call.caller.data()), exitinfo::kSize);
      // The tools write a password of their own, which must stay out of the record just as the one
      // in the worked files does.
      EXPECT_EQ(record.find(bbstree::kDropFilePassword), std::string::npos);
    }
  }
}

}  // namespace
