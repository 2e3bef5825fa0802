/*
 * Fills the caller's data, read from the shared door state at the moment of the call, into command
 * templates. One path expands the whole text and then splits it into program and parameters; the
 * other splits into words first and expands each word by itself. Both go through the same code
 * table, which also raises flags for codes that ask for an action instead of text.
 */
#include "door/command_template.h"

#include "core/call_facts.h"
#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

constexpr std::size_t kReplacementRoom = 40;

// Cuts at the first space, as LastName does: "A B C" gives "A" here and "B C" there, and a name
// without a space comes back whole from both.
PString FirstName(const PString& name) {
  std::size_t space = name.find(' ');
  return space == PString::npos ? name : name.substr(0, space);
}

PString LastName(const PString& name) {
  std::size_t space = name.find(' ');
  return space == PString::npos ? name : name.substr(space + 1);
}

// The replacement of star code `code` (upper case); false when the
// character after the star is not a code.
bool StarCodeValue(uint8_t code, PString* value, StarCodeEffects* effects) {
  const PString name = door.exitInfo.Get(exitinfo::userName);
  switch (code) {
    case 'B': *value = IntToStr(door.exitInfo.Get(exitinfo::baud)); break;
    case 'C': *value = PString(platform::TheProcess().GetEnv("COMSPEC").value_or("")); break;
    case 'F': *value = FirstName(name); break;
    case 'L': *value = LastName(name); break;
    case 'G': *value = door.ansi ? "1" : "0"; break;
    case 'N': *value = IntToStr(door.nodeNumber); break;
    case 'P': *value = IntToStr(door.comPort); break;
    case 'R': *value = IntToStr(door.exitInfo.Get(exitinfo::userRecord)); break;
    case 'T': *value = IntToStr(door.exitInfo.Get(exitinfo::timeLimit)); break;
    // The flags are only ever set here, so effects from several codes in one template add up.
    case 'H': effects->keepPort = true; value->clear(); break;
    case 'M': effects->viaHook = true; value->clear(); break;
    case '#': effects->clearChatWish = true; value->clear(); break;
    // These are recognised but have no text, so the star and its letter vanish from the command.
    case '!': case '0': case '1': case 'A': case 'D': value->clear(); break;
    // The caller then leaves the star in place as ordinary text.
    default: return false;
  }
  *value = value->substr(0, kReplacementRoom);
  return true;
}

}  // namespace

PString ExpandStarCodes(const PString& commandTemplate, StarCodeEffects* effects) {
  PString text = commandTemplate;
  std::size_t i = 0;  // zero-based; the last character can start no code
  while (i + 1 < text.size()) {
    PString value;
    if (text[i] == '*' && StarCodeValue(UpCaseChar(text[i + 1]), &value, effects)) {
      text.erase(i, 2);
      text.insert(i, value);
      // Steps over the inserted text, so a user name holding "*N" stays as it is. With node 3, "x
      // *N" has its code at 2, becomes "x 3" and i moves to 3.
      i += value.size();
    } else {
      ++i;
    }
  }
  return text;
}

// "  prog  a" gives program "prog" and parameters " a".
void SplitCommand(const PString& expanded, PString* program, PString* params) {
  std::size_t start = 0;
  while (start < expanded.size() && expanded[start] == ' ') ++start;
  PString rest = expanded.substr(start);
  std::size_t space = rest.find(' ');
  if (space == PString::npos) {
    *program = rest;
    params->clear();
  } else {
    *program = rest.substr(0, space);
    *params = rest.substr(space + 1);
  }
}

std::vector<std::string> CommandWords(const PString& commandTemplate) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < commandTemplate.size()) {
    while (i < commandTemplate.size() && commandTemplate[i] == ' ') ++i;
    std::size_t start = i;
    while (i < commandTemplate.size() && commandTemplate[i] != ' ') ++i;
    // Only trailing spaces were left, so there is no further word.
    if (i == start) break;
    // RunCommand takes the effects from its expansion of the whole template, so they are not
    // needed again here.
    StarCodeEffects ignored;
    PString word = ExpandStarCodes(commandTemplate.substr(start, i - start), &ignored);
    if (!word.empty()) words.push_back(word.str());
  }
  return words;
}

}  // namespace qova::rt
