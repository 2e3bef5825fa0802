// Language prompts: the caller's LANGUAGE.RA record, its .RAL prompt file
// (kept open from start-up to the exit handler, its bytes read once at the
// open) and the built-in English texts that stand in when a prompt is missing.
#include "services/language.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/door_console.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "services/language_state.h"
#include "core/records/language_layout.h"
#include "services/prompt_file_format.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

using platform::Access;
using platform::Share;
using platform::TheHost;

static_assert(services::kLanguageRecordSize == language::kSize);

services::LanguageState& State() {
  static services::LanguageState state;
  return state;
}

constexpr std::string_view kLanguageFileName = "Language.Ra";
// The prompt file tried when no language record can be used.
constexpr std::string_view kFallbackPromptFile = "ENGLISH.RAL";
constexpr std::string_view kNoPromptFileWarning =
    "WARNING: Unable to open any .RAL file. Some text may be suppressed!";

struct DefaultPrompt {
  uint16_t number;
  std::string_view text;
};

// The English texts used when the language has no text for a prompt, by
// number. Inner and trailing spaces are part of the texts.
constexpr std::array<DefaultPrompt, 87> kDefaultPrompts = {{
    {1, "Y Yes"},
    {2, "N No"},
    {37, "Sorry, but your access to this system has been suspended by the sysop."},
    {40, "minutes"},
    {64, "Sorry, daily time limit exceeded -- call back tomorrow."},
    {65, "WARNING -- Time remaining:"},
    {66, "* User Inactivity Timeout, Disconnecting *"},
    {67, "You are about to be disconnected for inactivity!"},
    {68, "YN= Continue? [Yes/no/=]"},
    {69, "Sysop breaking in for a chat:"},
    {71, "Sysop chat mode ended"},
    {98, "Choose a user (enter the line number): "},
    {99, "Sorry, there isn't anyone on that line"},
    {100, "doesn't wish to be disturbed."},
    {102, "Message to"},
    {104, "Aborted."},
    {105, "Processing..."},
    {106, "Message sent"},
    {117, "ON "},
    {118, "OFF"},
    {168, "Callers On-Line to"},
    {169, "Name                         Line   BaudRate   Status     Location"},
    {170, "Browsing"},
    {171, "File Xfer"},
    {172, "Messages"},
    {173, "Door"},
    {174, "Sysop Chat"},
    {175, "Quest'naire"},
    {251, "Sunday"},
    {252, "Monday"},
    {253, "Tuesday"},
    {254, "Wednesday"},
    {255, "Thursday"},
    {256, "Friday"},
    {257, "Saturday"},
    {258, "Press (Enter) to continue:"},
    {272, "There is no message text!"},
    {273, "Delete starting at line #"},
    {274, "Delete ending   at line #"},
    {275, "Enter line # to edit"},
    {276, "Maximum length exceeded!"},
    {283, "Begin your message now. Words are wrapped automaticaly."},
    {284, "Maximum of"},
    {285, "lines"},
    {286, "characters per line"},
    {287, "Functions available:"},
    {288, "lines in text"},
    {289, "D Delete"},
    {290, "E Edit line"},
    {291, "R Replace"},
    {292, "I Insert"},
    {293, "H Help"},
    {294, "C Continue"},
    {295, "L List text"},
    {296, "S Save"},
    {297, "Q Quit"},
    {298, "Select:"},
    {299, "Are you sure"},
    {301, "Saving message to disk ..."},
    {302, "Subject :"},
    {303, "Enter the name to use :"},
    {304, "Verifying user ..."},
    {305, "You can't use another user's name!"},
    {306, "You can't use that name, try another"},
    {307, "To      :"},
    {322, "From    :"},
    {332, "Private"},
    {384, "Jan"},
    {385, "Feb"},
    {386, "Mar"},
    {387, "Apr"},
    {388, "May"},
    {389, "Jun"},
    {390, "Jul"},
    {391, "Aug"},
    {392, "Sep"},
    {393, "Oct"},
    {394, "Nov"},
    {395, "Dec"},
    {477, "DD-MM-YY"},
    {478, "MM-DD-YY"},
    {479, "YY-MM-DD"},
    {480, "DD-Mmm-YY"},
    {489, "Nobody"},
    {651, "Unknown"},
    {652, "Male"},
    {653, "Female"},
}};

constexpr bool SortedByNumber() {
  for (std::size_t i = 1; i < kDefaultPrompts.size(); ++i)
    if (kDefaultPrompts[i - 1].number >= kDefaultPrompts[i].number) return false;
  return true;
}
static_assert(SortedByNumber(), "the default prompts are looked up by binary search");

PString DefaultPromptText(uint16_t n) {
  auto it = std::lower_bound(kDefaultPrompts.begin(), kDefaultPrompts.end(), n,
                             [](const DefaultPrompt& p, uint16_t k) { return p.number < k; });
  if (it == kDefaultPrompts.end() || it->number != n) return {};
  return PString(it->text);
}

// Opens a BBS file for reading while letting other nodes read it too.
int OpenShared(const PString& path, int* handle) {
  return platform::TheFiles().OpenFile(path.str(), Access::kRead, Share::kDenyWrite, handle);
}

// Reads the open prompt file's bytes (up to the most a prompt can reach)
// and its size into the language's state.
int ReadPromptImage(int handle) {
  services::LanguageState& lang = State();
  std::vector<uint8_t>& image = lang.promptImage;
  image.clear();
  // A file of the usual size comes in one read; a larger one in a second.
  std::size_t got = 0;
  for (std::size_t want : {std::size_t{1} << 15, services::kPromptImageLimit + 1}) {
    if (got < image.size()) break;  // the end of the file came first
    image.resize(want);
    std::size_t more = 0;
    if (int err = platform::TheFiles().ReadFile(handle, image.data() + got, want - got, &more)) return err;
    got += more;
  }
  image.resize(std::min(got, services::kPromptImageLimit));
  lang.promptFileSize = static_cast<int64_t>(got);
  // Past the limit only the size still counts.
  if (got > services::kPromptImageLimit) return platform::TheFiles().FileSize(handle, &lang.promptFileSize);
  return platform::dos_error::kOk;
}

// The word at position `at` of the prompt file, as a read of it would give
// it: nothing when it does not lie wholly inside the file.
std::optional<uint16_t> PromptWord(std::size_t at) {
  const std::vector<uint8_t>& image = State().promptImage;
  if (at + 2 > image.size()) return std::nullopt;
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

// The text of prompt n from the open prompt file, before the defaults:
// false when a read of the file there would have failed (a position or a
// length past its end).
bool ReadPromptText(uint16_t n, PString* text) {
  const services::LanguageState& lang = State();
  const std::optional<uint16_t> stored = PromptWord(2 * std::size_t{n});
  if (!stored) return false;
  uint32_t end = 0;
  if (n < lang.promptCount) {
    const std::optional<uint16_t> nextStored = PromptWord(2 * std::size_t{n} + 2);
    if (!nextStored) return false;
    end = promptfile::PositionFromStored(*nextStored);
  } else {
    // The last prompt runs to the end of the file.
    end = static_cast<uint32_t>(lang.promptFileSize);
  }
  const promptfile::PromptSpan span = promptfile::SpanOf(*stored, end);
  // The colour byte, then the text.
  if (std::size_t{span.position} + 1 + span.length > lang.promptImage.size()) return false;
  const uint8_t colour = lang.promptImage[span.position];
  PString t = PString::FromBytes(lang.promptImage.data() + span.position + 1, span.length);
  const bool answerKeysFirst = t.contains(255);
  while (!t.empty() && (t.back() == 0 || t.back() == 255)) t.resize(t.size() - 1);

  if (colour != 0) {
    // The colour goes in front, except that a prompt marked as starting with
    // its answer keys keeps them first: the code follows the first word.
    const PString code = PString("`A") + IntToStr(colour) + ':';
    std::size_t space = t.find(' ');
    if (answerKeysFirst && space != PString::npos) {
      t.insert(space + 1, code);
    } else {
      t = code + t;
    }
  }
  *text = t;
  return true;
}

// The language's record `number` from LANGUAGE.RA (the start directory's,
// else the RA directory's) and its prompt file opened: *promptHandle is the
// open file, -1 when the record was there but its prompt file does not open.
// False when there is no such record or its prompt file does not open.
bool ReadLanguageRecordAndOpen(uint8_t number, services::LanguageRecord* record, int* promptHandle) {
  platform::Host& host = TheHost();
  *promptHandle = -1;
  int handle = -1;
  if (OpenShared(door.startDirSlash + PString(kLanguageFileName), &handle) != 0 &&
      OpenShared(door.raPath + PString(kLanguageFileName), &handle) != 0)
    return false;
  // Records are numbered from 1; there is no record 0. A file too short for
  // the whole record does not hold it.
  std::size_t got = 0;
  if (number != 0) {
    CheckIo(host.Files().SeekFile(handle, int64_t{number - 1} * int64_t{language::kSize}));
    CheckIo(host.Files().ReadFile(handle, record->data(), language::kSize, &got));
  }
  if (got < language::kSize) {
    host.Files().CloseFile(handle);
    return false;
  }
  CheckIo(host.Files().CloseFile(handle));
  return OpenShared(record->Get(language::promptFile), promptHandle) == platform::dos_error::kOk;
}

}  // namespace

bool ReadLanguageRecord(uint8_t number, services::LanguageRecord* record) {
  int promptHandle = -1;
  const bool usable = ReadLanguageRecordAndOpen(number, record, &promptHandle);
  if (promptHandle >= 0) platform::TheFiles().CloseFile(promptHandle);
  return usable;
}

PString LanguageFilePath() {
  for (const PString& dir : {door.startDirSlash, door.raPath}) {
    const PString path = dir + PString(kLanguageFileName);
    if (!dir.empty() && platform::TheFiles().FileExists(path.str())) return path;
  }
  return {};
}

void UseBuiltInPrompts() {
  services::LanguageState& lang = State();
  door.exitInfo.Set(exitinfo::language, 0);
  lang.record.Set(language::languageName, PString("Default"));
  lang.record.Set(language::promptFile, PString());
}

void LoadLanguage() {
  services::LanguageState& lang = State();
  if (door.exitInfo.Get(exitinfo::language) == 0) door.exitInfo.Set(exitinfo::language, 1);

  // The prompt file that made a language usable stays open as the call's.
  int handle = -1;
  bool usable = ReadLanguageRecordAndOpen(door.exitInfo.Get(exitinfo::language), &lang.record, &handle);
  if (!usable) {
    WriteLn(std::string_view("Unable to use requested .RAL file. Trying language 1."));
    // A plain wait: the caller's port is not open yet, so nothing may poll it.
    platform::TheClock().Delay(1000);
    usable = ReadLanguageRecordAndOpen(1, &lang.record, &handle);
  }
  if (!usable) {
    WriteLn(PString("Unable to use language 1. Trying ") + PString(kFallbackPromptFile));
    door.exitInfo.Set(exitinfo::language, 0);
    lang.record.Set(language::languageName, PString("Default"));
    lang.record.Set(language::promptFile, Trim(PString(kFallbackPromptFile)));
    if (OpenShared(lang.record.Get(language::promptFile), &handle) != platform::dos_error::kOk) {
      WriteLn(kNoPromptFileWarning);
      platform::TheClock().Delay(1000);
      WriteLogLine(PString(kNoPromptFileWarning));
      return;
    }
  }

  lang.promptHandle = handle;
  CheckIo(ReadPromptImage(handle));
  const std::optional<uint16_t> count = PromptWord(0);
  if (!count) CheckIo(platform::dos_error::kDiskReadError);  // too short for its own count
  lang.promptCount = *count;
}

PString GetPrompt(uint16_t n) {
  PString text;
  if (n != 0 && n <= State().promptCount) {
    // A failed read gives the empty text, not the default: the door goes on.
    if (!ReadPromptText(n, &text)) return {};
  }
  if (text.empty()) text = DefaultPromptText(n);
  return text;
}

void CloseLanguage() {
  services::LanguageState& lang = State();
  // A prompt file whose count is 0 was opened too: close whatever is open.
  if (lang.promptHandle >= 0) platform::TheFiles().CloseFile(lang.promptHandle);
  lang.promptHandle = -1;
  lang.promptCount = 0;
  lang.promptImage.clear();
  lang.promptFileSize = 0;
}

services::LanguageState& services::LanguageStateForTest() { return State(); }

void ResetLanguage() { State() = services::LanguageState{}; }

PString LanguageName() { return State().record.Get(language::languageName); }
PString LanguageTextPath() { return State().record.Get(language::textPath); }

}  // namespace qova::rt
