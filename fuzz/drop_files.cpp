// DOOR32.SYS and DOOR.SYS, as a board (or anyone who can write the node's
// directory) may leave them. The first byte picks the format (even:
// DOOR32.SYS, odd: DOOR.SYS); the rest is the file. Whatever the bytes, a
// file is either refused with a line the message can name, or it gives a
// call whose fields are inside their bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "door/door32_sys.h"
#include "door/door_sys.h"
#include "door/drop_file_fields.h"
#include "fuzz_support.h"

using namespace qova::rt;

namespace {

using fuzzsupport::Fail;

void CheckCall(const DropFileCall& call) {
  if (call.node < 1) Fail("node 0");
  if (call.comPort > 8) Fail("COM port past 8");
  if ((call.line == CallerLine::kLocal) != (call.comPort == 0)) Fail("a local call with a port, or a remote one without");
  if (call.line != CallerLine::kLocal && call.caller.Get(exitinfo::userName).empty()) Fail("a remote caller without a name");
  if (call.caller.Get(exitinfo::timeLimit) == 0) Fail("no time at all");
  for (const PString& text : {call.caller.Get(exitinfo::userName), call.caller.Get(exitinfo::handle),
                              call.caller.Get(exitinfo::location)}) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] < 32 || text[i] == 127) Fail("a control character in a text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxDropFileBytes) return 0;
  const bool door32 = (data[0] & 1) == 0;
  const std::vector<PString> lines = SplitDropFileLines(data + 1, size - 1);
  DropFileCall call;
  DropFileProblem problem;
  const bool read = door32 ? ReadDoor32Sys(lines, &call, &problem) : ReadDoorSys(lines, &call, &problem);
  if (read) {
    CheckCall(call);
  } else {
    if (problem.line < 1 || problem.line > 52) Fail("a problem on no line");
    if (problem.expected.empty()) Fail("a problem that says nothing was expected");
    (void)DescribeDropFileProblem(door32 ? PString("DOOR32.SYS") : PString("DOOR.SYS"), problem);
  }
  return 0;
}
