// The one way out of the door. However it ends (the application returning,
// EndDoor, a fatal run-time error), RunDoorProgram runs ExitHandler once:
// the status line comes off, the caller's output drains, the port is
// released, EXITINFO.BBS is written back, the local console is put back, the
// node's activity file goes and the start directory is current again.
#include "door/exit_handler.h"

#include <optional>
#include <string>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "door/drop_files.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "services/node_files.h"
#include "sysop/status_line.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// Four hexadecimal digits of a 16-bit value, high byte first.
PString Hex16(uint16_t v) { return HexByte(static_cast<uint8_t>(v >> 8)) + HexByte(static_cast<uint8_t>(v)); }

// Where a fatal error happened, as XXXX:XXXX. There are no code segments on
// this host: the "segment" is a tag of the source file and the "offset" its
// line (see RunError).
PString ErrorLocation(const RuntimeError& error) { return Hex16(error.segment) + ":" + Hex16(error.offset); }

}  // namespace

void ExitHandler(const RuntimeError* error) {
  door.exitHandlerRunning = true;
  if (door.doorStarted) {
    // The written-back record keeps the page the caller had, not "none".
    const uint8_t page = door.exitInfo.Get(exitinfo::statusLine);
    ShowStatusPage(10);
    door.exitInfo.Set(exitinfo::statusLine, page);

    if (error != nullptr && !error->exception.empty()) {
      WriteLogLine(PString("Runtime error ") + IntToStr(error->number) + " (exception: " +
                   PString(std::string_view(error->exception)) + ") within door, back to the BBS.");
    } else if (error != nullptr && error->number > 0) {
      WriteLogLine(PString("Runtime error ") + IntToStr(error->number) + " at " + ErrorLocation(*error) +
                   " within door, back to the BBS.");
    }
    // Every console write hands its bytes to the port before it returns, so
    // there is nothing buffered here: only the driver's queue to wait for.
    if (CarrierPresent()) WaitOutputSent();
    // The carrier stays up: the BBS takes the line back.
    if (!door.localOnly) ClosePort();
    CloseLanguage();
    // Ends the door at once (exit code 0) when the record was never loaded
    // or cannot be opened; the steps below then do not run.
    WriteExitInfo();
    RestoreLocalConsole();
    // A board's drop-file call wrote no node files to delete.
    if (door.bbsKind != kBbsDropFile) DeleteUserDoes();
  }
  platform::TheConsole().SpeakerOff();
  // Back to where the BBS started the door (noted by InitRuntime).
  if (!door.startDir.empty()) CheckIo(platform::TheFiles().ChangeDir(door.startDir.str()));
}

namespace {

// The sysop's trace: with DOOR_TRACE naming a file, a fatal error appends a
// line there with the error's location in the source and the host's detail.
void TraceRuntimeError(const RuntimeError& error, const std::string& detail) {
  platform::Host& host = platform::TheHost();
  const std::optional<std::string> trace = host.Process().GetEnv("DOOR_TRACE");
  if (!trace || trace->empty()) return;
  std::string line = "Runtime error " + std::to_string(error.number) + " at " + ErrorLocation(error).str() + " (" +
                     error.file + ":" + std::to_string(error.line) + ")";
  if (!detail.empty()) line += ": " + detail;
  line += "\n";
  (void)host.Files().AppendToFile(*trace, line.data(), line.size());  // a trace never stops the door
}

// The run-time's own report of a fatal error, on the local screen only; the
// host's detail of a failed host call goes to standard error alone (when
// headless) and to the sysop's trace.
void ReportRuntimeError(const RuntimeError& error) {
  const PString line = PString("Runtime error ") + IntToStr(error.number) + " at " + ErrorLocation(error) + ".\r\n";
  platform::Host& host = platform::TheHost();
  host.Console().Screen().Write(line.data(), static_cast<int>(line.size()), 0x07);
  host.Console().EchoLocal(line.data(), line.size());
  const std::string detail = error.host.dosError != 0 ? platform::DescribeHostError(error.host) : std::string();
  if (!detail.empty()) {
    const std::string echoed = "  " + detail + "\r\n";
    host.Console().EchoLocal(reinterpret_cast<const uint8_t*>(echoed.data()), echoed.size());
  }
  if (!error.exception.empty()) {
    const std::string said = "  exception: " + error.exception + "\r\n";
    host.Console().EchoLocal(reinterpret_cast<const uint8_t*>(said.data()), said.size());
  }
  TraceRuntimeError(error, detail);
}

}  // namespace

int RunDoorProgram(const std::function<void()>& application) {
  // The end asked for first is the call's end (RaisedEnd), even when the
  // application caught it and returned.
  BeginDoorRun();
  try {
    application();
  } catch (const DoorExit&) {
  } catch (const RuntimeError&) {
  }
  return FinishDoor();
}

int FinishDoor() {
  const CallEnd& end = RaisedEnd();
  int code = end.raised ? end.code : 0;
  RuntimeError fatal = end.fatal ? end.error : RuntimeError{};
  bool failed = end.fatal;
  // A stop asked for inside the handler (EndDoor, or a fatal error of its
  // own) ends the program at once with that code; the handler never runs twice.
  try {
    ExitHandler(failed ? &fatal : nullptr);
  } catch (const DoorExit& exit) {
    code = exit.code;
    failed = false;  // a plain stop: no run-time error report
  } catch (const RuntimeError& error) {
    fatal = error;
    failed = true;
    code = error.number;
  }
  if (failed) ReportRuntimeError(fatal);
  // A seat watching the door hears how it ended; its socket goes.
  platform::TheSeat().CloseSeat(code);
  EndDoorRun();
  return code;
}

bool CallEndedWhileDoorGoesOn() {
  const CallEnd& end = RaisedEnd();
  return end.running && end.raised && !door.exitHandlerRunning;
}
}  // namespace qova::rt
