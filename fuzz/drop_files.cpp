// The text drop files (DOOR32.SYS, DOOR.SYS, BBSDEV.DRP, CHAIN.TXT,
// DOORFILE.SR, CALLINFO.BBS, TRIBBS.SYS), as a board (or anyone who can
// write the node's directory) may leave them. The first byte picks the
// format (its place in the table of formats, modulo their count); the rest
// is the file. Whatever the bytes, a file is either refused with a line the
// message can name, or it gives a call whose fields are inside their bounds.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/drop_file_record.h"
#include "fuzz_support.h"

using namespace qova::rt;

namespace {

using fuzzsupport::Fail;

// 2026-08-29T19:15:30Z: a BBSDEV.DRP's log-off time is counted from here.
constexpr int64_t kNow = 1788030930;

void CheckCall(const DropFileCall& call) {
  if (call.node < 1) Fail("node 0");
  if (call.comPort > 8) Fail("COM port past 8");
  if ((call.line == CallerLine::kLocal) != (call.comPort == 0)) Fail("a local call with a port, or a remote one without");
  if (call.line != CallerLine::kLocal && call.caller.Get(exitinfo::userName).empty()) Fail("a remote caller without a name");
  if (call.caller.Get(exitinfo::timeLimit) == 0) Fail("no time at all");
  if (call.columns > kMostWindowSide || call.rows > kMostWindowSide) Fail("a window past its bound");
  if (call.columns != 0 && call.rows == 0) Fail("columns without rows");
  for (const PString& text : {call.caller.Get(exitinfo::userName), call.caller.Get(exitinfo::handle),
                              call.caller.Get(exitinfo::location), call.bbsName}) {
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] < 32 || text[i] == 127) Fail("a control character in a text");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0 || size > kMaxDropFileBytes) return 0;
  const std::span<const DropFileFormat> formats = DropFileFormats();
  const DropFileFormat& format = formats[data[0] % formats.size()];
  const std::vector<PString> lines = SplitDropFileLines(data + 1, size - 1);
  DropFileCall call;
  DropFileProblem problem;
  if (format.read(lines, kNow, &call, &problem)) {
    CheckCall(call);
    if (call.kind != format.kind) Fail("a call of another format");
  } else {
    if (problem.line < 1 || problem.line > format.lines) Fail("a problem on no line of the format");
    if (problem.line == format.passwordLine) Fail("a problem that quotes the password's line");
    if (problem.expected.empty()) Fail("a problem that says nothing was expected");
    (void)DescribeDropFileProblem(PString(format.name), problem);
  }
  return 0;
}
