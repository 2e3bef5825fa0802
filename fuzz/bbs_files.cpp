// Every BBS file the door reads, one per input (see bbs_file_kinds.h for how
// the first byte picks it). The door starts in-process on a tree made by
// bbstree, exactly as RunDoorProgram runs it (its ends, planned or fatal,
// are expected), and then runs each of its readers once: the rumours, the
// prompts, the security limits, the paging status, the control codes that
// read MSGINFO.BBS, USERS.BBS and the group files, the node messages shown
// at a clear screen, and a text file.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/rumour_store.h"
#include "bbs_file_kinds.h"
#include "comm/door_console.h"
#include "comm/terminal.h"
#include "core/door_state.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "door/ra_config.h"
#include "door/start_door.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "ra-files/bbstree.h"
#include "services/display_file.h"
#include "services/language.h"
#include "services/node_files.h"
#include "services/security_limits.h"
#include "sysop/control_codes.h"

namespace {

using fuzzfiles::BbsFile;
using fuzzsupport::Fail;

// Prompt numbers asked for: every one a language file can hold, and past it.
constexpr uint16_t kLastPromptAsked = 1000;

// The codes whose text comes from MSGINFO.BBS (^K C, D, E), USERS.BBS (^K H)
// and the file and message group files (^F #, ^F )).
const char kFileCodes[] = "\x0b" "C\x0b" "D\x0b" "E\x0b" "H\x06#\x06)";

void RunReaders() {
  InitRuntime();
  StartDoor();
  RumourTable rumours;
  LoadRumours(rumours);
  if (rumours.lineCount < 1 || rumours.lineCount > kMaxRumourLines) Fail("rumour table line count");
  for (uint16_t n = 0; n <= kLastPromptAsked; ++n) GetPrompt(n);
  ApplySecurityLimits(door.exitInfo.Get(exitinfo::security));
  ReadPageStatus();
  for (char c : std::string(kFileCodes)) ControlCodeFilter(static_cast<uint8_t>(c));
  DoorClrScr();  // shows NODE1.RA
  DisplayFile("FUZZ", PString(), true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const BbsFile kind = fuzzfiles::KindOf(data[0]);
  const fuzzfiles::Call call = fuzzfiles::CallOf(data[0]);
  const fuzzsupport::InputDir dir("bbs");
  const std::string& root = dir.Path();
  fuzzsupport::ConfinedHost host(root);
  platform::InstallHost(&host);
  ResetDoor();

  const bbstree::Tree tree = bbstree::MakeTree(root + "/bbs", fuzzfiles::OptionsFor(call));
  const std::string doorDir = root + "/doors/rumour/";
  std::filesystem::create_directories(doorDir);
  for (int k = 0; k < fuzzfiles::kBbsFileKinds; ++k) {
    const auto each = static_cast<BbsFile>(k);
    bbstree::WriteText(fuzzfiles::PathIn(each, tree, doorDir, call), fuzzfiles::SampleContent(each, call));
  }
  bbstree::WriteBytes(fuzzfiles::PathIn(kind, tree, doorDir, call), data + 1, size - 1);

  host.SetProgramPath(doorDir + "rumour");
  host.SetEnv("RA", tree.raDir);
  if (host.ChangeDir(tree.nodeDirs[0]) != 0) Fail("cannot enter the node directory");
  fuzzsupport::ScheduleCall(host);

  try {
    RunDoorProgram(RunReaders);
  } catch (const platform::FakeHostTimeout&) {
    Fail("the door waited past the carrier drop");
  }
  // Whatever the files held, a caller's record the door wrote back is there
  // whole as the door last had it.
  if (door.exitInfoWritten) {
    const std::vector<uint8_t> back = bbstree::ReadBytes(host.HostPath(door.exitInfoPath.str()));
    if (back.size() < exitinfo::kSize || !std::equal(door.exitInfo.data(), door.exitInfo.data() + exitinfo::kSize,
                                                     back.begin())) {
      Fail("EXITINFO.BBS not written back whole");
    }
  }
  RestoreLocalConsole();
  CloseLanguage();
  platform::InstallHost(nullptr);
  return 0;
}
