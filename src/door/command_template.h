// Command templates with star codes (*B, *C, *F, *L, ...): the caller's data
// filled into the command of a sysop key or a command control code.
#pragma once

#include <string>
#include <vector>

#include "util/pstring.h"

namespace qova::rt {

struct StarCodeEffects {
  bool keepPort = false;       // *H: the port stays open while the child runs
  bool viaHook = false;        // *M: the application's child launcher starts the child
  bool clearChatWish = false;  // *#: the wants-chat flag is cleared afterwards
};

// The template with every star code replaced (each replacement cut to 40
// characters, inserted text not scanned again).
PString ExpandStarCodes(const PString& commandTemplate, StarCodeEffects* effects);

// Splits an expanded command: leading spaces removed, the program up to the
// first space, the parameter text after that one space (further spaces kept).
void SplitCommand(const PString& expanded, PString* program, PString* params);

// The child's words for running it without a shell: the template split at
// runs of spaces first, then the codes expanded inside each word, so caller
// data can never add, remove or split arguments. A word left empty by codes
// that expand to nothing is dropped.
std::vector<std::string> CommandWords(const PString& commandTemplate);

}  // namespace qova::rt
