// Where a drop-file call comes from, and the checks on the line it names:
// the descriptor must be one the door can take as the caller's line, or a
// board's stray descriptor (its log, its listening socket's neighbour)
// would be written to as if it were the caller.
#include "door/drop_file_source.h"

#include <string>

#include "core/bbs_file_io.h"
#include "door/door32_sys.h"
#include "door/door_sys.h"
#include "door/drop_file_fields.h"
#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// Descriptors 0 to 2 are the door's standard files (DOOR_COM1=stdio says
// when they are the caller's); a board hands a door a descriptor it opened
// for the call, a small number. Above 1023 no select()-based door of the
// boards' own could take it either, so such a number is a broken file.
constexpr int32_t kLowestLineDescriptor = 3;
constexpr int32_t kHighestLineDescriptor = 1023;

constexpr const char* kFileNames[] = {"DOOR32.SYS", "DOOR.SYS"};

PString BaseName(const PString& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  return path.substr(start);
}

// By its name; a file of another name by its first line ("COMn:" is DOOR.SYS's).
DropFileKind KindOf(const PString& path, const std::vector<PString>& lines) {
  const PString name = UpperCase(BaseName(path));
  if (name == PString("DOOR32.SYS")) return DropFileKind::kDoor32Sys;
  if (name == PString("DOOR.SYS")) return DropFileKind::kDoorSys;
  return !lines.empty() && UpperCase(Trim(lines[0])).substr(0, 3) == PString("COM") ? DropFileKind::kDoorSys
                                                                                   : DropFileKind::kDoor32Sys;
}

// The first drop file in dir (ending in a separator, or "" for the current directory).
PString DropFileIn(const PString& dir) {
  for (const char* name : kFileNames) {
    const PString path = dir + name;
    if (platform::TheHost().FileExists(path.str())) return path;
  }
  return {};
}

bool PortMappedByEnvironment(uint8_t comPort) {
  std::optional<std::string> v = platform::TheHost().GetEnv("DOOR_COM" + std::to_string(comPort));
  return v && !v->empty();
}

const char* KindName(platform::DescriptorKind kind) {
  switch (kind) {
    case platform::DescriptorKind::kNotOpen: return "not open";
    case platform::DescriptorKind::kSocket: return "a socket";
    case platform::DescriptorKind::kTerminal: return "a terminal";
    case platform::DescriptorKind::kOther: break;
  }
  return "neither a socket nor a terminal";
}

// A DOOR32.SYS remote call's handle: in range, open, and the kind of line its comm type says.
bool CheckLineDescriptor(const DropFileCall& call, DropFileProblem* problem) {
  if (call.kind != DropFileKind::kDoor32Sys || call.line == CallerLine::kLocal) return true;
  if (PortMappedByEnvironment(call.comPort)) return true;
  const bool telnet = call.line == CallerLine::kTelnet;
  problem->line = 2;
  problem->field = "comm handle";
  problem->found = IntToStr(call.handle);
  if (call.handle < 0) problem->found = "-" + IntToStr(-call.handle);
  if (call.handle < kLowestLineDescriptor || call.handle > kHighestLineDescriptor) {
    problem->expected = PString("the descriptor of the caller's ") + (telnet ? "socket" : "serial line") +
                        " (3 to 1023), or DOOR_COM1 set";
    return false;
  }
  const platform::DescriptorKind kind = platform::TheHost().InheritedDescriptor(call.handle);
  const platform::DescriptorKind wanted =
      telnet ? platform::DescriptorKind::kSocket : platform::DescriptorKind::kTerminal;
  if (kind == wanted) return true;
  problem->expected = PString("a descriptor open in the door as ") + (telnet ? "a socket" : "a terminal");
  problem->note = PString("it is ") + KindName(kind);
  return false;
}

}  // namespace

DropFileFinding FindDropFileCall(const PString& argument) {
  DropFileFinding found;
  platform::Host& host = platform::TheHost();
  if (argument.empty()) {
    found.path = DropFileIn(PString());
    if (found.path.empty()) {
      found.reason = "no DOOR32.SYS or DOOR.SYS in " + PString(std::string_view(host.CurrentDir()));
      return found;
    }
  } else {
    // A directory holding a drop file, or the file itself.
    const PString given = bbsfiles::FullPath(argument);
    found.path = DropFileIn(AddBackslash(given));
    if (found.path.empty()) found.path = given;
  }
  // Messages name the file as it is on disk.
  found.path = bbsfiles::FullPath(found.path);
  found.path = PString(std::string_view(host.HostPath(found.path.str())));

  bbsfiles::File file;
  if (file.Open(found.path, platform::Access::kRead, platform::Share::kDenyNone) != platform::dos_error::kOk) {
    found.outcome = DropFileOutcome::kCannotOpen;
    found.reason = found.path + ": cannot be opened (expected a DOOR32.SYS or DOOR.SYS, or a directory holding one)";
    return found;
  }
  std::string bytes(kMaxDropFileBytes, '\0');
  bytes.resize(bbsfiles::ReadUpTo(file, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  file.Close();
  const std::vector<PString> lines =
      SplitDropFileLines(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

  DropFileProblem problem;
  const DropFileKind kind = KindOf(found.path, lines);
  const bool read = kind == DropFileKind::kDoorSys ? ReadDoorSys(lines, &found.call, &problem)
                                                   : ReadDoor32Sys(lines, &found.call, &problem);
  if (!read || !CheckLineDescriptor(found.call, &problem)) {
    found.outcome = DropFileOutcome::kBad;
    found.reason = "Bad " + DropFileName(kind) + " " + DescribeDropFileProblem(found.path, problem);
    return found;
  }
  found.outcome = DropFileOutcome::kReady;
  return found;
}

void MapDropFileLine(const DropFileCall& call) {
  if (call.kind != DropFileKind::kDoor32Sys || call.line == CallerLine::kLocal) return;
  if (PortMappedByEnvironment(call.comPort)) return;
  platform::TheHost().MapPortToDescriptor(static_cast<uint16_t>(call.comPort - 1), call.handle,
                                          call.line == CallerLine::kTelnet);
}

}  // namespace qova::rt
