// Where a drop-file call comes from, and the checks on the line it names:
// the descriptor must be one the door can take as the caller's line, or a
// board's stray descriptor (its log, its listening socket's neighbour)
// would be written to as if it were the caller.
#include "door/drop_file_source.h"

#include <optional>
#include <string>
#include <string_view>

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
    // A name that would not fit whole behind the directory is not there:
    // cut, the path would name another file.
    if (dir.size() + std::string_view(name).size() > PString::kCapacity) continue;
    const PString path = dir + name;
    if (platform::TheFiles().FileExists(path.str())) return path;
  }
  return {};
}

// What DOOR_COM<n> says of a drop file's line: nothing (unset or empty),
// options only ("telnet,auto": for the descriptor the drop file names), or
// a whole mapping that names its own transport (fd:N, stdio, a device path)
// and wins over the drop file.
struct EnvironmentMapping {
  enum class Kind { kNone, kOptionsOnly, kWhole } kind = Kind::kNone;
  std::string value;
};

EnvironmentMapping PortMappingOf(uint8_t comPort) {
  EnvironmentMapping m;
  m.value = platform::TheProcess().GetEnv("DOOR_COM" + std::to_string(comPort)).value_or("");
  const std::string first = m.value.substr(0, m.value.find(','));
  if (m.value.empty())
    m.kind = EnvironmentMapping::Kind::kNone;
  else if (first == "stdio" || first.rfind("fd:", 0) == 0 || first.rfind('/', 0) == 0)
    m.kind = EnvironmentMapping::Kind::kWhole;
  else
    m.kind = EnvironmentMapping::Kind::kOptionsOnly;  // a bad option is the driver's to name
  return m;
}

bool PortMappedByEnvironment(uint8_t comPort) {
  return PortMappingOf(comPort).kind == EnvironmentMapping::Kind::kWhole;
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
  const platform::DescriptorKind kind = platform::TheLine().InheritedDescriptor(call.handle);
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
      found.reason = "no DOOR32.SYS or DOOR.SYS in " + PString(std::string_view(host.Files().CurrentDir()));
      return found;
    }
  } else {
    // A directory holding a drop file, or the file itself. Made absolute it
    // must still fit in 255 characters: cut, it would name another file.
    const std::optional<PString> whole = bbsfiles::WholeFullPath(argument);
    if (!whole) {
      found.outcome = DropFileOutcome::kCannotOpen;
      found.path = argument;
      found.reason = "a drop file path longer than 255 characters joined to the current directory: " + argument;
      return found;
    }
    const PString given = *whole;
    found.path = DropFileIn(AddBackslash(given));
    if (found.path.empty()) found.path = given;
  }
  // Messages name the file as it is on disk.
  found.path = bbsfiles::FullPath(found.path);
  found.path = PString(std::string_view(host.Files().HostPath(found.path.str())));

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
  const EnvironmentMapping env = PortMappingOf(call.comPort);
  if (env.kind == EnvironmentMapping::Kind::kWhole) return;
  // Options given are the line's options, telnet only when named; without
  // them a telnet call's socket speaks telnet.
  const std::string options = env.kind == EnvironmentMapping::Kind::kOptionsOnly ? env.value
                              : call.line == CallerLine::kTelnet                ? "telnet"
                                                                                : "";
  platform::TheLine().MapPortToDescriptor(static_cast<uint16_t>(call.comPort - 1), call.handle, options);
}

}  // namespace qova::rt
