// Showing text files: which file is found for which caller, the "more"
// pauses and their answers, stop keys and nesting through the file code.
#include "services/display_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/terminal.h"
#include "services/language.h"
#include "core/records/language_layout.h"
#include "support/door_screen_fixture.h"
#include "sysop/control_code_state.h"
#include "services/language_state.h"

using namespace qova::rt;

namespace {

using screentest::DoorScreenTest;

class DisplayFileTest : public DoorScreenTest {
 protected:
  DisplayFileTest() {
    StartCaller(Emulation::kAnsi);
    door.localOnly = true;
    services::LanguageStateForTest().record.Set(language::textPath, PString((root_ / "lang").string()));
    door.doorDir = PString((root_ / "door").string() + "/");
    door.config.Set(config::textFilesPath, PString((root_ / "text").string()));
    door.exitInfo.Set(exitinfo::screenLength, 24);
  }
  void Caller(bool ansi, bool avatar, bool rip = false) {
    door.ansi = ansi;
    door.avatar = avatar;
    door.exitInfo.Set(exitinfo::ripMode, rip);
  }
  void Put(const std::filesystem::path& rel, const std::string& bytes) {
    auto p = root_ / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // The whole screen as one text.
  std::string Screen() {
    std::string all;
    for (int r = 1; r <= 25; ++r) all += RowTrimmed(r) + "\n";
    return all;
  }
  bool Shows(const std::string& text) { return Screen().find(text) != std::string::npos; }
  // Shows `text` as the file NAME.ASC to a fresh ANSI caller, without
  // pauses, with the stop keys "sS"; the caller's bytes start empty.
  uint8_t ShowWithStopKeys(const std::string& name, const std::string& text) {
    Put(name + ".ASC", text);
    StartCaller(Emulation::kAnsi);
    door.exitInfo.Set(exitinfo::screenLength, 0);
    host_.ClearSent();
    return DisplayFile(PString(name), PString("sS"), false);
  }
  // Lines "<tag>1" .. "<tag>n", each ended by CR LF.
  static std::string Lines(const std::string& tag, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += tag + std::to_string(i) + "\r\n";
    return s;
  }
};

TEST_F(DisplayFileTest, SearchOrder) {
  // Each case: the files that exist (each holds its own name), the caller,
  // the name asked for, and the file shown ("" = none, result 1).
  const struct {
    std::vector<std::string> files;
    bool ansi, avatar, rip;
    std::string name, shown;
  } cases[] = {
      {{"lang/W.ANS"}, true, false, false, "W", "lang/W.ANS"},
      {{"lang/W.ANS", "lang/W.QOV"}, true, false, false, "W", "lang/W.QOV"},
      {{"lang/W.AVT", "lang/W.ANS"}, true, true, false, "W", "lang/W.AVT"},
      // A plain caller tries .ASC after a .QOV was found...
      {{"lang/W.QOV", "lang/W.ASC"}, false, false, false, "W", "lang/W.ASC"},
      // ... and without one the search goes on in the door's directory.
      {{"lang/W.QOV", "door/W.ASC"}, false, false, false, "W", "door/W.ASC"},
      {{"lang/W.QOV", "lang/W.RIP"}, true, false, true, "W", "lang/W.RIP"},
      {{"lang/W.QOV", "lang/W.ANS"}, true, false, true, "W", "lang/W.ANS"},  // no .RIP
      {{"door/W.QOV", "door/W.ANS"}, true, false, false, "W", "door/W.QOV"},
      {{"door/W.ASC", "W.ANS"}, true, false, false, "W", "door/W.ASC"},
      {{"W.ANS", "text/W.QOV"}, true, false, false, "W", "W.ANS"},
      {{"text/W.ASC"}, true, false, false, "W", "text/W.ASC"},
      {{"door/W.RIP", "text/W.ANS"}, true, false, true, "W", "text/W.ANS"},  // .RIP only in lang
      {{"W"}, true, false, false, "W", "W"},  // the bare name comes last
      // A name with a dot or a directory is opened only as passed.
      {{"WELCOME.TXT"}, true, false, false, "WELCOME.TXT", "WELCOME.TXT"},
      {{"lang/W.ANS"}, true, false, false, "W.TXT", ""},
      {{"lang/W.QOV"}, true, false, false, (root_ / "lang" / "W").string(), ""},
      {{"lang/W.QOV"}, true, false, false, "lang/W.QOV", "lang/W.QOV"},
      {{}, true, false, false, "LockOut", ""},
  };
  int n = 0;
  for (const auto& c : cases) {
    std::filesystem::remove_all(root_ / "lang");
    std::filesystem::remove_all(root_ / "door");
    std::filesystem::remove_all(root_ / "text");
    for (const auto& f : std::filesystem::directory_iterator(root_))
      if (f.is_regular_file()) std::filesystem::remove(f);
    for (const auto& f : c.files) Put(f, "<" + f + ">");
    host_.OtherProcessActs();
    Caller(c.ansi, c.avatar, c.rip);
    DoorClrScr();
    comm::SetAbortKeysForTest(PString("q"));
    uint8_t r = DisplayFile(PString(c.name), PString(), false);
    SCOPED_TRACE("case " + std::to_string(n++) + " " + c.name);
    EXPECT_EQ(r, c.shown.empty() ? 1 : 0);
    if (c.shown.empty()) {
      EXPECT_EQ(RowTrimmed(1), "");
      EXPECT_EQ(comm::AbortKeys(), PString("q"));  // untouched
    } else {
      EXPECT_EQ(RowTrimmed(1), "<" + c.shown + ">");
    }
    EXPECT_FALSE(DisplayInProgress());
  }
}

TEST_F(DisplayFileTest, PausesAfterAScreenLessOneLines) {
  Put("P.ASC", Lines("L", 60));
  Caller(false, false);
  host_.TypeLocal("n");  // stop at the first pause
  EXPECT_EQ(DisplayFile(PString("P"), PString(), true), 2);
  EXPECT_TRUE(Shows("L23\n"));
  EXPECT_FALSE(Shows("L24"));
  EXPECT_FALSE(DisplayInProgress());

  DoorClrScr();
  host_.TypeLocal("\rN");  // Enter continues; the next pause comes 23 lines later
  EXPECT_EQ(DisplayFile(PString("P"), PString(), true), 2);
  EXPECT_TRUE(Shows("L46\n"));
  EXPECT_FALSE(Shows("L47"));
}

TEST_F(DisplayFileTest, MorePromptIgnoresOtherKeysAndIsErased) {
  Put("P.ASC", "`F14:" + Lines("L", 60));
  StartCaller(Emulation::kAnsi);
  ASSERT_TRUE(CarrierPresent()) << "the caller's line is up (carrier)";
  host_.TypeLocal(std::string("x\0\x3byn", 5));  // other keys and an extended key are ignored
  EXPECT_EQ(DisplayFile(PString("P"), PString(), true), 2);
  // Two pauses: 23 lines, then 23 more.
  EXPECT_TRUE(Shows("L46\n"));
  EXPECT_FALSE(Shows("L47"));
  // The caller saw the prompt twice, each time erased where it stood.
  const std::string prompt = GetPrompt(68).substr(4).str();
  std::string erase;
  for (std::size_t i = 0; i < prompt.size(); ++i) erase += "\b \b";
  const std::string& sent = host_.Sent();
  std::size_t at = 0;
  for (int pause = 1; pause <= 2; ++pause) {
    at = sent.find(prompt, at);
    ASSERT_NE(at, std::string::npos) << pause;
    at = sent.find(erase, at + prompt.size());
    ASSERT_NE(at, std::string::npos) << pause;
  }
  EXPECT_EQ(sent.find(prompt, at), std::string::npos);
  EXPECT_FALSE(Shows(prompt));
  EXPECT_EQ(comm::LocalAttr(), 0x0E);  // the colour before the prompt is back
}

TEST_F(DisplayFileTest, WrapCounting) {
  // Screen length 3: the pause comes after two lines. A line of 78
  // characters is one line; one of 79 or 80 is two.
  door.exitInfo.Set(exitinfo::screenLength, 3);
  const struct { int width; bool secondShown; } cases[] = {{78, true}, {79, false}, {80, false}};
  for (const auto& c : cases) {
    std::string file;
    for (char tag : {'#', '@', '%'}) file += std::string(1, tag) + std::string(c.width - 1, 'a') + "\r\n";
    Put("Wd.ASC", file);
    DoorClrScr();
    host_.TypeLocal("n");
    EXPECT_EQ(DisplayFile(PString("Wd"), PString(), true), 2) << c.width;
    EXPECT_TRUE(Shows("#aaa")) << c.width;
    EXPECT_EQ(Shows("@aaa"), c.secondShown) << c.width;
    EXPECT_FALSE(Shows("%aaa")) << c.width;
  }
}

TEST_F(DisplayFileTest, FormFeedStartsTheCountAgain) {
  // After the form feed both counters are 0: the pause comes after 24 more line feeds.
  Put("F.ASC", Lines("X", 10) + "\x0c" + Lines("M", 40));
  Caller(false, false);
  host_.TypeLocal("n");
  EXPECT_EQ(DisplayFile(PString("F"), PString(), true), 2);
  EXPECT_TRUE(Shows("M24\n"));
  EXPECT_FALSE(Shows("M25"));
}

TEST_F(DisplayFileTest, NonStopAndShortScreens) {
  Put("N.ASC", Lines("L", 100));
  host_.TypeLocal("=");
  EXPECT_EQ(DisplayFile(PString("N"), PString(), true), 0);
  EXPECT_TRUE(Shows("L100\n"));
  // Screen lengths below 2 show everything without pauses (no keys waiting:
  // a pause would wait for ever).
  for (uint16_t len : {0, 1}) {
    door.exitInfo.Set(exitinfo::screenLength, len);
    DoorClrScr();
    EXPECT_EQ(DisplayFile(PString("N"), PString(), true), 0) << len;
    EXPECT_TRUE(Shows("L100\n")) << len;
  }
  // Paging off: no pause at any length.
  door.exitInfo.Set(exitinfo::screenLength, 5);
  DoorClrScr();
  EXPECT_EQ(DisplayFile(PString("N"), PString(), false), 0);
  EXPECT_TRUE(Shows("L100\n"));
}

TEST_F(DisplayFileTest, StopKeyEndsTheDisplayWithTheKey) {
  Put("S.ASC", Lines("L", 20) + std::string(2000, 'z'));
  door.exitInfo.Set(exitinfo::screenLength, 200);
  host_.TypeLocal("s");
  EXPECT_EQ(DisplayFile(PString("S"), PString("sS"), true), 's');
  EXPECT_FALSE(Shows("L2\n"));  // the output stopped within a byte of the key
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_TRUE(comm::AbortKeys().empty());
  // Keys that are not stop keys are lost; the rest is flushed at the end.
  DoorClrScr();
  host_.TypeLocal("xq");
  EXPECT_EQ(DisplayFile(PString("S"), PString("sS"), true), 0);
  EXPECT_TRUE(Shows("zzz"));
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(DisplayFileTest, StopKeyDuringAFileCode) {
  Put("S.ASC", std::string(3000, 'z') + "END");
  host_.TypeLocal("s");
  Write(PString("\x0b!S|after"));
  EXPECT_FALSE(Shows("END"));
  EXPECT_TRUE(Shows("after"));  // the text after the code is shown again
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_FALSE(KeyAvailable());
}

TEST_F(DisplayFileTest, NestedDisplayKeepsTheOuterSettings) {
  Put("OUT.ASC", "out1[\x0b!IN|]out2");
  Put("IN.ASC", "in");
  comm::SetAbortKeysForTest(PString());
  EXPECT_EQ(DisplayFile(PString("OUT"), PString("sS"), true), 0);
  EXPECT_EQ(RowTrimmed(1), "out1[in]out2");
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_EQ(DisplayDepth(), 0);

  // The inner display pages as the outer one does, with a line count of its
  // own; its stop answer ends only the inner display.
  Put("OUT.ASC", Lines("A", 10) + "\x0b!IN|" + Lines("C", 10));
  Put("IN.ASC", Lines("B", 30));
  DoorClrScr();
  host_.TypeLocal("n");
  EXPECT_EQ(DisplayFile(PString("OUT"), PString(), true), 0);
  EXPECT_TRUE(Shows("B23\n"));
  EXPECT_FALSE(Shows("B24"));
  EXPECT_TRUE(Shows("C10\n"));
  EXPECT_FALSE(DisplayInProgress());
  // After the non-stop answer a file code later in the same display does not pause.
  Put("OUT.ASC", Lines("A", 30) + "\x0b!IN|");
  DoorClrScr();
  host_.TypeLocal("=");
  EXPECT_EQ(DisplayFile(PString("OUT"), PString(), true), 0);
  EXPECT_TRUE(Shows("B30\n"));
  // Without paging outside, none inside either.
  DoorClrScr();
  EXPECT_EQ(DisplayFile(PString("OUT"), PString(), false), 0);
  EXPECT_TRUE(Shows("B30\n"));
}

TEST_F(DisplayFileTest, FileThatShowsItselfEnds) {
  Put("SELF.ASC", "x\x0b!SELF|");
  EXPECT_EQ(DisplayFile(PString("SELF"), PString(), false), 0);
  EXPECT_EQ(RowTrimmed(1), std::string(kMaxDisplayDepth, 'x'));
  EXPECT_FALSE(DisplayInProgress());
  EXPECT_TRUE(sysop::ControlCodeStateForTest().codeBuffer.empty());
}

TEST_F(DisplayFileTest, WaitsForTheCallersOutput) {
  Put("R.ASC", std::string(500, 'r'));
  StartCaller(Emulation::kAnsi);
  ASSERT_TRUE(CarrierPresent()) << "the caller's line is up (carrier)";
  host_.SetTransmitBuffer(1024, 16);
  EXPECT_EQ(DisplayFile(PString("R"), PString(), false), 0);
  EXPECT_EQ(host_.TransmitQueued(), 0u);
  EXPECT_EQ(host_.Sent(), std::string(500, 'r'));
}

// A text file reaches the caller's port in runs, not a driver call per
// byte, with stop keys set or not and with the page count running or not;
// the caller gets the file's bytes exactly and the local screen ends on its
// last line. The keys are polled once per 128-byte piece: the piece's
// closing poll, when it found no key, answers the stop-key check before the
// next piece; a few more polls come at the display's start and end.
TEST_F(DisplayFileTest, ALongFileGoesToThePortInRunsNotByteByByte) {
  const std::string text = Lines("Rumour line \xb0\xb1\xb2 the quick brown fox jumps over the lazy dog ", 512);
  ASSERT_GT(text.size(), 32000u);
  Put("LONG.ASC", text);
  const struct {
    const char* stopKeys;
    bool paged;
  } cases[] = {{"", false}, {"sS", false}, {"sS", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("stop keys \"") + c.stopKeys + "\", paged " + (c.paged ? "yes" : "no"));
    StartCaller(Emulation::kAnsi);
    ASSERT_TRUE(CarrierPresent()) << "the caller's line is up (carrier)";
    door.exitInfo.Set(exitinfo::screenLength, 0);  // the page count runs, no pause comes
    host_.ClearSent();
    const int sendsBefore = host_.FossilSendCalls(), callsBefore = host_.FossilCalls();
    const int pollsBefore = host_.LocalKeyChecks();
    EXPECT_EQ(DisplayFile(PString("LONG"), PString(c.stopKeys), c.paged), 0);
    EXPECT_EQ(host_.Sent(), text);
    const int pieces = static_cast<int>((text.size() + 127) / 128), polls = host_.LocalKeyChecks() - pollsBefore;
    EXPECT_GE(polls, pieces);
    EXPECT_LE(polls, pieces + 6);
    EXPECT_LE(host_.FossilSendCalls() - sendsBefore, static_cast<int>(text.size() / 64));
    EXPECT_LE(host_.FossilCalls() - callsBefore, static_cast<int>(text.size() / 8));
    EXPECT_TRUE(Shows("Rumour line \xb0\xb1\xb2 the quick brown fox jumps over the lazy dog 512\n"));
  }
}

// The file is read in large blocks, not a host call per 128-byte piece;
// what reaches the caller is the file, whatever its size against a block.
TEST_F(DisplayFileTest, ALongFileIsReadInLargeBlocks) {
  const std::string line = "\x1b[1;34m\xba\x1b[0m News of the day \xc4\xc4\xc4 and more news\r\n";
  for (const std::size_t size : {std::size_t{1}, std::size_t{128}, std::size_t{32768}, std::size_t{32769},
                                 std::size_t{200000}}) {
    SCOPED_TRACE("a file of " + std::to_string(size) + " bytes");
    std::string text;
    while (text.size() < size) text += line;
    text.resize(size);
    const int readsBefore = host_.FileReadCalls();
    EXPECT_EQ(ShowWithStopKeys("BIG", text), 0);
    EXPECT_EQ(host_.Sent(), text);
    EXPECT_LE(host_.FileReadCalls() - readsBefore, static_cast<int>(size / 4096 + 4));
  }
}

// With stop keys set, the bytes of a backquote code that are only taken into
// the code do not each poll the keyboards again: a file dense with colour
// codes costs a few serial-driver calls per code, not a poll per byte.
TEST_F(DisplayFileTest, ColourCodesDoNotPollPerByte) {
  constexpr int kCodes = 800;
  std::string text;
  for (int i = 0; i < kCodes / 2; ++i) text += "`F" + std::to_string(1 + i % 15) + ":News`F7: item\r\n";
  const int callsBefore = host_.FossilCalls();
  EXPECT_EQ(ShowWithStopKeys("CODES", text), 0);
  EXPECT_LE(host_.FossilCalls() - callsBefore, 8 * kCodes);
  EXPECT_EQ(host_.Sent().find('`'), std::string::npos) << "every code was acted on";
  EXPECT_TRUE(Shows("News item\n"));
}

}  // namespace
