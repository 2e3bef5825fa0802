// Collecting state of the backquote and control-code interpreter.
#pragma once

#include "util/pstring.h"

namespace sysop {
struct Collector {
  bool armed = false;
  PString text;
};
struct ControlCodeState {
  PString codeBuffer;                   // backquote code collected so far (at most 10)
  bool systemCodePending = false;       // ^K seen
  bool callerCodePending = false;       // ^F seen
  Collector colourCollector;            // ^K [  : two hex digits
  Collector promptCollector;            // ^K ]  : three decimal digits
  Collector fileNameCollector;          // ^K !  : file name up to the bar (80)
  Collector commandCollector;           // ^X    : command up to the bar (80)
};
}  // namespace sysop
