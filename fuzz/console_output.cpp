// Arbitrary text through the whole console path: Write of the door console
// (AVATAR filter, control-code filter, caller's port, ANSI renderer, the
// centring of a write that starts with the backquote, "C" and ":").
//
// The first byte picks the caller: bit 0 AVATAR (else ANSI), bit 1 the
// sysop status line shown (a 23-row window), bits 2..7 how many bytes go
// into each write. After every write the screen memory and the filters'
// collecting state must still make sense.
#include <cstdint>
#include <string_view>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "sysop/control_code_state.h"

using namespace qova::rt;

namespace {

using fuzzsupport::Fail;

void CheckSane(platform::LocalScreen& screen) {
  const platform::Window& w = screen.GetWindow();
  if (w.left < 1 || w.top < 1 || w.right > platform::kScreenCols || w.bottom > platform::kScreenRows ||
      w.left > w.right || w.top > w.bottom) {
    Fail("text window outside the screen");
  }
  const int col = screen.CursorCol(), row = screen.CursorRow();
  if (col < w.left || col > w.right || row < w.top || row > w.bottom) Fail("cursor outside the window");
  const auto& codes = sysop::ControlCodeStateForTest();
  if (codes.codeBuffer.size() > sysop::kCodeBufferLimit) Fail("backquote code longer than its limit");
  if (codes.colourCollector.text.size() > 2 || codes.promptCollector.text.size() > 3 ||
      codes.fileNameCollector.text.size() > sysop::kTextCollectorLimit ||
      codes.commandCollector.text.size() > sysop::kTextCollectorLimit) {
    Fail("a code collector grew past its limit");
  }
  const int pending = comm::ConsoleBytesPending();
  if (pending < 0 || pending > comm::kConsoleBufferSize) Fail("console buffer position");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const uint8_t pick = data[0];
  const fuzzsupport::InputDir dir("console");
  const std::string& root = dir.Path();
  fuzzsupport::ConfinedHost host(root);
  fuzzsupport::ResetDoor(host);
  door.doorDir = PString(root + "/");
  door.startDir = PString(root);
  door.startDirSlash = PString(root + "/");
  door.exitInfoPath = PString(root + "/EXITINFO.BBS");
  door.exitInfo.Set(exitinfo::statusLine, (pick & 2) ? 1 : 10);
  door.doorStarted = true;
  door.localOnly = false;
  SetPort(0);
  door.avatar = pick & 1;
  door.ansi = !door.avatar;
  fuzzsupport::ScheduleCall(host);
  InstallDoorConsole();
  const std::size_t chunk = 1 + (pick >> 2) * 4u;
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  try {
    while (!text.empty()) {
      std::string_view piece = text.substr(0, chunk);
      text.remove_prefix(piece.size());
      Write(piece);
      CheckSane(host.Console().Screen());
    }
  } catch (const DoorExit&) {
    // A hang-up code, or the line dropped while the text waited for a key.
  } catch (const RuntimeError&) {
    // A child program or text file the text asked for failed.
  } catch (const platform::FakeHostTimeout&) {
    Fail("console output waited past the carrier drop");
  }
  CheckSane(host.Console().Screen());
  RestoreLocalConsole();
  platform::InstallHost(nullptr);
  return 0;
}
