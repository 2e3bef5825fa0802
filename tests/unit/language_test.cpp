// Language prompts: picking the caller's language with its fall-backs, and
// reading prompts from the .RAL file with the English defaults behind them.
#include "door/door_hooks.h"
#include "services/language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/door_exit.h"
#include "core/records/language_layout.h"
#include "services/prompt_file_format.h"
#include "support/words_fixture.h"
#include "services/language_state.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;
using promptfile::PromptEntry;

struct Lang {
  std::string name;
  std::string promptFile;
  std::string textPath;
};

class LanguageTest : public wordstest::HostTest {
 protected:
  LanguageTest() {
    door.startDirSlash = PString((root_ / "node1").string() + "/");
    door.raPath = PString((root_ / "ra").string() + "/");
    fs::create_directories(root_ / "node1");
    fs::create_directories(root_ / "ra");
  }
  ~LanguageTest() override { CloseLanguage(); }

  static void WriteLanguageFile(const fs::path& file, const std::vector<Lang>& langs) {
    std::string bytes;
    for (const Lang& l : langs) {
      services::LanguageRecord r;
      r.Raw().fill(0xA5);  // bytes the door does not use: anything
      r.Set(language::languageName, PString(l.name));
      r.Set(language::promptFile, PString(l.promptFile));
      r.Set(language::textPath, PString(l.textPath));
      bytes.append(reinterpret_cast<const char*>(r.data()), r.kSize);
    }
    wordstest::WriteFileBytes(file, bytes);
  }
  void WriteLanguages(const std::string& dir, const std::vector<Lang>& langs) {
    WriteLanguageFile(root_ / dir / "LANGUAGE.RA", langs);
  }

  static void WritePromptFile(const fs::path& file, const std::vector<PromptEntry>& entries) {
    std::vector<uint8_t> image;
    std::string error;
    ASSERT_TRUE(promptfile::BuildPromptFile(entries, &image, &error)) << error;
    wordstest::WriteFileBytes(file, image);
  }
  void WritePrompts(const std::string& rel, const std::vector<PromptEntry>& entries) {
    WritePromptFile(root_ / rel, entries);
  }
};

const char kTryingOne[] = "Unable to use requested .RAL file. Trying language 1.";
const char kTryingEnglish[] = "Unable to use language 1. Trying ENGLISH.RAL";
const char kNoPromptFile[] = "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

// ---- Picking the language ----------------------------------------------------------

TEST_F(LanguageTest, LoadLanguageFallsBackStepByStep) {
  struct Case {
    const char* what;
    uint8_t requested;
    std::vector<Lang> languages;  // in node1 (the start directory)
    bool englishRal;              // ENGLISH.RAL in the current directory
    const char* name;             // language chosen
    uint8_t numberAfter;          // the caller's language number afterwards
    const char* firstPrompt;      // prompt 1 of the chosen file
    std::vector<std::string> messages;
    uint64_t waitedMs;
  };
  const Lang good1{"English", "", ""}, good2{"Deutsch", "", ""};
  const Case cases[] = {
      {"requested language usable", 2, {good1, good2}, false, "Deutsch", 2, "two", {}, 0},
      {"language 0 becomes 1", 0, {good1, good2}, false, "English", 1, "one", {}, 0},
      {"number past the last record", 3, {good1, good2}, false, "English", 3, "one", {kTryingOne}, 1000},
      {"prompt file of the requested language missing", 2,
       {good1, {"Missing", "lang/nothere.ral", ""}}, false, "English", 2, "one", {kTryingOne}, 1000},
      {"language 1 unusable too, ENGLISH.RAL found", 2,
       {{"Gone", "lang/gone.ral", ""}}, true, "Default", 0, "fallback",
       {kTryingOne, kTryingEnglish}, 1000},
      {"no LANGUAGE.RA and no ENGLISH.RAL", 1, {}, false, "Default", 0, "Y Yes",
       {kTryingOne, kTryingEnglish, kNoPromptFile}, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::FakeHost host((root_ / c.what).string());
    platform::InstallHost(&host);
    ResetDoor();
    fs::path dir = root_ / c.what;
    door.startDirSlash = PString((dir / "node1").string() + "/");
    door.raPath = PString((dir / "ra").string() + "/");
    // Prompt files by names relative to the current directory (the record
    // has room for 60 characters); prompt 1 names the file it came from.
    std::vector<Lang> langs = c.languages;
    const char* firsts[] = {"one", "two"};
    for (std::size_t i = 0; i < langs.size(); ++i) {
      if (langs[i].promptFile.empty()) {
        langs[i].promptFile = "lang" + std::to_string(i + 1) + ".ral";
        WritePromptFile(dir / langs[i].promptFile, {{1, 0, firsts[i]}});
      }
    }
    if (!langs.empty()) WriteLanguageFile(dir / "node1" / "LANGUAGE.RA", langs);
    if (c.englishRal) WritePromptFile(dir / "ENGLISH.RAL", {{1, 0, "fallback"}});
    // The log in the current directory: a missing prompt file leaves its line there.
    door.config.Set(config::logFileName, PString("door.log"));
    door.exitInfo.Set(exitinfo::language, c.requested);

    LoadLanguage();

    EXPECT_EQ(LanguageName().str(), std::string(c.name));
    EXPECT_EQ(door.exitInfo.Get(exitinfo::language), c.numberAfter);
    EXPECT_EQ(GetPrompt(1).str(), std::string(c.firstPrompt));
    EXPECT_EQ(host.ElapsedMs(), c.waitedMs);
    std::vector<std::string> lines;
    for (int row = 1; row <= 25; ++row) {
      std::string s = host.RowText(row);
      while (!s.empty() && s.back() == ' ') s.pop_back();
      if (!s.empty()) lines.push_back(s);
    }
    EXPECT_EQ(lines, c.messages);
    std::string log = wordstest::ReadFileBytes(dir / "DOOR.LOG");
    if (c.messages.size() == 3) {
      EXPECT_NE(log.find(std::string(kNoPromptFile) + "\r\n"), std::string::npos) << log;
      EXPECT_EQ(services::LanguageStateForTest().promptCount, 0);
    } else {
      EXPECT_EQ(log, "");
      EXPECT_GT(services::LanguageStateForTest().promptCount, 0);
    }
    CloseLanguage();
  }
  platform::InstallHost(&host_);
}

TEST_F(LanguageTest, LanguageRaIsSoughtInTheStartDirectoryThenTheRaDirectory) {
  WritePrompts("lang/a.ral", {{1, 0, "from start"}});
  WritePrompts("lang/b.ral", {{1, 0, "from ra"}});
  WriteLanguages("ra", {{"RaCopy", "lang/b.ral", "C:\\RA\\TXT\\"}});
  door.exitInfo.Set(exitinfo::language, 1);
  LoadLanguage();
  EXPECT_EQ(LanguageName().str(), std::string("RaCopy"));
  EXPECT_EQ(LanguageTextPath().str(), std::string("C:\\RA\\TXT\\"));
  EXPECT_EQ(GetPrompt(1).str(), std::string("from ra"));
  CloseLanguage();

  WriteLanguages("node1", {{"StartCopy", "lang/a.ral", ""}});
  host_.OtherProcessActs();
  LoadLanguage();
  EXPECT_EQ(LanguageName().str(), std::string("StartCopy"));
  EXPECT_EQ(GetPrompt(1).str(), std::string("from start"));
}

TEST_F(LanguageTest, ReadLanguageRecordKeepsTheRecordEvenWhenItsPromptFileIsMissing) {
  WriteLanguages("node1", {{"One", "lang/none.ral", "txt"}});
  services::LanguageRecord r;
  EXPECT_FALSE(ReadLanguageRecord(1, &r));
  EXPECT_EQ(r.Get(language::languageName).str(), std::string("One"));
  EXPECT_EQ(r.Get(language::textPath).str(), std::string("txt"));
  // Unused bytes come through as the file holds them.
  EXPECT_EQ(r.Raw()[21], 0xA5);
  EXPECT_EQ(r.Raw()[465], 0xA5);
  EXPECT_FALSE(ReadLanguageRecord(2, &r));
}

TEST_F(LanguageTest, ARecordWithoutPromptFileFallsBackToEnglishRal) {
  // An empty name opens nothing; here ENGLISH.RAL holds no prompts at all.
  WritePrompts("ENGLISH.RAL", {});
  WriteLanguages("node1", {{"NoFile", "", ""}});
  door.exitInfo.Set(exitinfo::language, 1);
  LoadLanguage();
  EXPECT_EQ(LanguageName().str(), std::string("Default"));
  EXPECT_EQ(services::LanguageStateForTest().promptCount, 0);
  EXPECT_EQ(GetPrompt(258).str(), std::string("Press (Enter) to continue:"));
}

TEST_F(LanguageTest, APromptFileTooShortForItsCountIsAFatalError) {
  wordstest::WriteFileBytes(root_ / "lang" / "short.ral", std::string("\x05", 1));
  WriteLanguages("node1", {{"Short", "lang/short.ral", ""}});
  door.exitInfo.Set(exitinfo::language, 1);
  try {
    LoadLanguage();
    ADD_FAILURE() << "a prompt count that cannot be read must end the door";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, platform::dos_error::kDiskReadError);
  }
}

// ---- Reading prompts ----------------------------------------------------------------

TEST_F(LanguageTest, WithoutAPromptFileTheDefaultsAnswer) {
  struct Case { uint16_t n; const char* text; };
  const Case cases[] = {
      {258, "Press (Enter) to continue:"}, {72, ""}, {73, ""}, {473, ""}, {0, ""},
      {1, "Y Yes"}, {98, "Choose a user (enter the line number): "}, {117, "ON "},
      {169, "Name                         Line   BaudRate   Status     Location"},
      {274, "Delete ending   at line #"}, {307, "To      :"}, {322, "From    :"},
      {386, "Mar"}, {653, "Female"}, {654, ""}, {65535, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrompt(c.n).str(), std::string(c.text)) << c.n;
  // Before loading and after closing alike.
  LoadLanguageWithPrompts({{258, 0, "Weiter mit Enter:"}});
  EXPECT_EQ(GetPrompt(258).str(), std::string("Weiter mit Enter:"));
  CloseLanguage();
  EXPECT_EQ(services::LanguageStateForTest().promptCount, 0);
  EXPECT_EQ(GetPrompt(258).str(), std::string("Press (Enter) to continue:"));
}

TEST_F(LanguageTest, PromptTextsColoursAndFill) {
  const std::string keys68 = "YN= Continue? [Yes/no/=]";
  LoadLanguageWithPrompts({
      {1, 0, "plain"},
      {2, 0, std::string("\0\xFF\0\xFF", 4)},  // only fill: counts as empty
      {3, 0, std::string("fill\0\0\xFF", 7)},
      {4, 0, std::string("in\0side", 7)},
      {5, 9, std::string("NoSpace\xFF", 8)},
      {6, 0, std::string("Keys first\xFF", 11)},
      {68, 14, keys68 + '\xFF'},
      {69, 14, keys68},
      {71, 0, ""},
      {100, 255, std::string(255, 'x')},
  });
  struct Case { uint16_t n; std::string text; };
  const Case cases[] = {
      {1, "plain"},
      {2, "N No"},
      {3, "fill"},
      {4, std::string("in\0side", 7)},
      {5, "`A9:NoSpace"},
      {6, "Keys first"},
      // The answer keys stay first when the text carries a byte 255.
      {68, "YN= `A14:Continue? [Yes/no/=]"},
      {69, "`A14:" + keys68},
      {71, "Sysop chat mode ended"},
      // Numbers the file does not hold: the defaults, or nothing.
      {0, ""},
      {101, ""},
      {258, "Press (Enter) to continue:"},
      // The colour code pushes a full text past 255 bytes: cut there.
      {100, "`A255:" + std::string(249, 'x')},
  };
  for (const Case& c : cases) EXPECT_EQ(GetPrompt(c.n).str(), std::string(c.text)) << c.n;
}

TEST_F(LanguageTest, StoredPositionsLoseTheirHighByte) {
  // Prompt 1 stored at 255 (byte 255), prompt 2 stored at 300 (byte 299),
  // running to the end of the file.
  std::vector<uint8_t> image(310, 0);
  image[0] = 2;
  image[2] = 255;
  image[4] = 300 & 0xFF;
  image[5] = 300 >> 8;
  image[255] = 0;
  for (int i = 256; i < 299; ++i) image[i] = 'a';
  image[299] = 3;
  const std::string last = "last-text!";
  std::copy(last.begin(), last.end(), image.begin() + 300);
  LoadLanguageWithPromptImage(image);
  EXPECT_EQ(GetPrompt(1).str(), std::string(std::string(43, 'a')));
  EXPECT_EQ(GetPrompt(2).str(), std::string("`A3:" + last));
}

// A file of `size` bytes of `fill` holding one prompt, at `position` (its
// colour byte 0) and running to the end of the file.
std::vector<uint8_t> OnePromptFile(std::size_t size, uint16_t position, uint8_t fill) {
  std::vector<uint8_t> v(size, fill);
  v[0] = 1;
  v[1] = 0;
  const uint16_t stored = *promptfile::StoredFromPosition(position);
  v[2] = stored & 0xFF;
  v[3] = stored >> 8;
  v[position] = 0;
  return v;
}

TEST_F(LanguageTest, ALyingPromptFileGivesEmptyTextsAndNoReadPastItsEnd) {
  struct Case {
    const char* what;
    std::vector<uint8_t> image;
    uint16_t n;
    std::string text;
  };
  const Case cases[] = {
      // Prompt 1 has a default, but a failed read gives the empty text.
      {"count larger than the file", {200, 0, 6, 0, 0, 'a'}, 150, ""},
      {"position past the end", {2, 0, 6, 0, 250, 0, 0, 'a'}, 2, ""},
      {"end before the start", {2, 0, 8, 0, 6, 0, 0, 0, 0, 'a'}, 1, ""},
      // The length wraps modulo 256: a 300-byte stretch reads as 44 bytes.
      {"length modulo 256", [] {
         std::vector<uint8_t> v(6 + 1 + 300 + 2, 'b');
         v[0] = 2; v[1] = 0; v[2] = 6; v[3] = 0;
         auto s = *promptfile::StoredFromPosition(6 + 1 + 300);
         v[4] = s & 0xFF; v[5] = s >> 8;
         v[6] = 0;
         return v;
       }(), 1, std::string(44, 'b')},
      // Files past what one read of 64 KB takes, and past the last byte a
      // prompt can reach: the last prompt still runs to the end of the file.
      {"last prompt of a 70,000-byte file", OnePromptFile(70000, 65000, 'c'), 1,
       std::string((70000 - 65000 - 1) % 256, 'c')},
      {"last prompt of a 200,000-byte file", OnePromptFile(200000, 60000, 'd'), 1,
       std::string((200000 - 60000 - 1) % 256, 'd')},
      {"the highest count, its last position word past the end", [] {
         std::vector<uint8_t> v(2 * 65535 + 1, 0);
         v[0] = 0xFF; v[1] = 0xFF;
         return v;
       }(), 65535, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LoadLanguageWithPromptImage(c.image);
    EXPECT_EQ(GetPrompt(c.n).str(), std::string(c.text));
    CloseLanguage();
  }
}

}  // namespace
