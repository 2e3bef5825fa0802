// Collecting state of the backquote and control-code interpreter: private to
// the control-code filter (control_codes.*), reached by tests through the
// test-only seam below.
#pragma once

#include <cstdint>

#include "util/pstring.h"

namespace qova::rt {

namespace sysop {
// Longest backquote code kept, backquote included; further characters of an
// open code are dropped.
inline constexpr std::size_t kCodeBufferLimit = 10;
// Longest file name (^K !) and command line (^X) collected; further
// characters up to the bar are dropped.
inline constexpr std::size_t kTextCollectorLimit = 80;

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

  // Text another caller composed is being shown (a node message): the
  // codes that insert a file, a prompt or the call's data, hang up or run a
  // command are off (^K ! ] X and the ^K data codes, ^X, every ^F code);
  // colours and the other display codes act as ever. Set by the one who
  // shows such text, for as long as it is shown.
  bool callerText = false;

  // Measuring (the console's centring pass): while set, the filter only
  // tells what ^F and ^K codes stand for. It keeps its own pending code in
  // measurePending (0, ^F or ^K) and leaves every field above alone.
  bool measuring = false;
  uint8_t measurePending = 0;
};

// Test-only: the filter's state itself, to set a case up and read it back.
ControlCodeState& ControlCodeStateForTest();
}  // namespace sysop

}  // namespace qova::rt
