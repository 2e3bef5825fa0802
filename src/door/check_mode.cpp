// The check run: start-up's own detection and readers, stopped short of
// everything that acts (the port, the console, node files, write-backs).
#include "door/check_mode.h"

#include "core/bbs_file_io.h"
#include "core/call_facts.h"
#include "door/drop_file_source.h"
#include "door/drop_files.h"
#include "door/exit_handler.h"
#include "door/start_door.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "services/activity_log.h"
#include "services/language.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The facts and the verdict are kept apart: lines gathered before a stop are still printed, and an
// empty stop is the one sign that the door would run. Every check that fails must therefore set
// stop to a text that is not empty.
struct Report {
  std::vector<std::string> lines;
  std::string stop;  // why the door would stop at once; "" when it would run
  void Add(const PString& label, const PString& text) { lines.push_back(label.str() + ": " + text.str()); }
};

// A path as the door opens it: the names as they are on disk.
PString OnDisk(const PString& path) { return PString(std::string_view(platform::TheFiles().HostPath(path.str()))); }

// The AVATAR bit is tested first, so a caller with both bits set is reported as AVATAR, not ANSI.
PString EmulationName(const ExitInfoImage& caller) {
  if (caller.Get(exitinfo::attribute2) & exitinfo::kAttr2Avatar) return "AVATAR";
  return (caller.Get(exitinfo::attribute) & exitinfo::kAttrAnsi) ? "ANSI" : "plain text";
}

// The node comes from door, not from the caller's record, so door.nodeNumber must be set before
// this is called.
void ReportCaller(Report& r, const ExitInfoImage& caller) {
  r.Add("caller", caller.Get(exitinfo::userName) + ", security " + IntToStr(caller.Get(exitinfo::security)) +
                      ", " + IntToStr(caller.Get(exitinfo::timeLimit)) + " minutes left, " +
                      EmulationName(caller) + ", node " + IntToStr(door.nodeNumber));
}

void ReportLine(Report& r, bool local) {
  if (local) {
    r.Add("line", "a local call: no port is opened, the sysop plays the caller");
    return;
  }
  bool usable = false;
  const std::string how = platform::TheLine().DescribePort(static_cast<uint16_t>(door.comPort - 1), &usable);
  r.Add("line", PString(std::string_view(how)));
  if (!usable) r.stop = "the caller's line cannot be reached (" + how + ")";
}

// A Remote Access tree: CONFIG.RA and MODEM.RA as start-up reads them, the
// caller from EXITINFO.BBS, the COM port from DORINFO1.DEF.
void CheckRemoteAccess(Report& r) {
  ReadRemoteAccessSystem();
  if (!door.configLoaded) {
    r.stop = "CONFIG.RA was found but cannot be read";
    return;
  }
  r.Add("BBS", PString("Remote Access (CONFIG.RA), system directory ") + door.raPath);
  if (door.bbsKind == kBbsNone) {
    r.stop = "CONFIG.RA is older than Remote Access 2.00";
    return;
  }
  bbsfiles::File file;
  if (file.Open(door.exitInfoPath, platform::Access::kRead, platform::Share::kDenyWrite) != platform::dos_error::kOk) {
    r.Add("drop file", door.exitInfoPath + " (cannot be opened)");
    r.stop = "EXITINFO.BBS cannot be opened: " + door.exitInfoPath.str();
    return;
  }
  bbsfiles::ReadUpTo(file, door.exitInfo.data(), exitinfo::kSize);
  file.Close();
  r.Add("drop file", "EXITINFO.BBS " + OnDisk(door.exitInfoPath) + ", written back when the door ends");
  ReadDorInfo();
  ReportCaller(r, door.exitInfo);
  ReportLine(r, door.exitInfo.Get(exitinfo::baud) == 0);
}

// A board's DOOR32.SYS or DOOR.SYS, found and checked as start-up does.
void CheckDropFile(Report& r) {
  const DropFileFinding found = FindDropFileCall(door.dropFileArgument);
  if (found.outcome != DropFileOutcome::kReady) {
    // When no drop file was found the general text on the absent BBS is used; the other failures
    // carry a reason of their own.
    r.stop = found.outcome == DropFileOutcome::kNotFound ? NoBbsReason().str() : found.reason.str();
    return;
  }
  const DropFileCall& call = found.call;
  // The call's values go into door first because the report functions below read the port and node
  // from there.
  door.bbsKind = kBbsDropFile;
  door.raPath.clear();
  door.comPort = call.comPort;
  door.nodeNumber = call.node;
  r.Add("BBS", call.bbsName.empty() ? PString("a board writing ") + DropFileName(call.kind) : call.bbsName);
  r.Add("drop file", DropFileName(call.kind) + " " + found.path + ", read only (nothing is written back)");
  ReportCaller(r, call.caller);
  // Only the driver's table changes: the line is described, not opened.
  MapDropFileLine(call);
  ReportLine(r, call.line == CallerLine::kLocal);
}

void CheckFiles(Report& r, const std::function<bool(std::vector<std::string>*)>& appCheck) {
  const PString language = LanguageFilePath();
  r.Add("language", language.empty() ? PString("no LANGUAGE.RA: the built-in English prompts") : OnDisk(language));
  const PString log = ActivityLogPath();
  r.Add("activity log", log.empty() ? PString("none configured") : OnDisk(log));
  if (appCheck && !appCheck(&r.lines) && r.stop.empty()) r.stop = r.lines.empty() ? "" : r.lines.back();
}

}  // namespace

int RunCheckMode(const PString& argument, const std::function<bool(std::vector<std::string>*)>& appCheck) {
  Report r;
  r.stop = UnusableDirectoryReason().str();
  const int code = !r.stop.empty() ? 0 : RunDoorProgram([&] {
    InitRuntime();
    PrepareBbsDefaults();
    door.dropFileArgument = argument;
    if (argument.empty() && ProbeBbsFile("Config.RA", "RA")) {
      CheckRemoteAccess(r);
    } else {
      CheckDropFile(r);
    }
    // Once the BBS is known its files are, whatever stops the call: the
    // report shows them before the stop.
    if (r.stop.empty() || door.bbsKind != kBbsNone) CheckFiles(r, appCheck);
  });
  if (code != 0 && r.stop.empty()) r.stop = "run-time error " + std::to_string(code) + " reading the BBS's files";
  // The lines carry the BBS's and the caller's texts (names, a drop file's
  // bad value): they reach the sysop's terminal as the door's own screen
  // shows them, CP437 glyphs, so none can act on it.
  std::string out;
  for (const std::string& line : r.lines) out += platform::Cp437Glyphs(line) + "\n";
  out += r.stop.empty() ? "ready: the door would run for this caller\n" : "stop: " + platform::Cp437Glyphs(r.stop) + "\n";
  platform::TheProcess().WriteStream(platform::Stream::kOutput, out);
  return r.stop.empty() ? 0 : 1;
}

}  // namespace qova::rt
