// The BBS's services for a door: text files, prompts, the activity log,
// child programs.
#include "door/child_programs.h"
#include "kit/door_end.h"
#include "kit/kit_text.h"
#include "qova/door.h"
#include "services/activity_log.h"
#include "services/display_file.h"
#include "services/language.h"

namespace qova {

// The public face, written over the runtime's own names.
using namespace rt;

TextFileEnd ShowTextFile(std::string_view path, std::string_view stopKeys, bool paged) {
  kit::CallGoesOn();
  const uint8_t result = DisplayFile(kit::ToText(path), kit::ToText(stopKeys), paged);
  switch (result) {
    case 0: return {TextFileEnd::How::ToTheEnd, 0};
    case 1: return {TextFileEnd::How::NotFound, 0};
    case 2: return {TextFileEnd::How::StoppedAtMore, 0};
    default: return {TextFileEnd::How::StopKey, result};
  }
}

std::string Prompt(int number) {
  kit::CallGoesOn();
  if (number < 1 || number > 65535) return {};
  return kit::FromText(GetPrompt(static_cast<uint16_t>(number)));
}

void WriteLog(std::string_view text) {
  kit::CallGoesOn();
  WriteLogLine(kit::ToText(text));
}

void RunProgram(std::string_view commandTemplate) {
  kit::CallGoesOn();
  RunCommand(kit::ToText(commandTemplate));
}

}  // namespace qova
