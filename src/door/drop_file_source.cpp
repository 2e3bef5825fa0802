// Where a drop-file call comes from, and the checks on the line it names:
// the descriptor must be one the door can take as the caller's line, or a
// board's stray descriptor (its log, its listening socket's neighbour)
// would be written to as if it were the caller.
#include "door/drop_file_source.h"

#include <optional>
#include <string>
#include <string_view>

#include "core/bbs_file_io.h"
#include "door/drop_file_fields.h"
#include "door/drop_file_formats.h"
#include "door/drop_file_line.h"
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

// The variable a board names its BBSDEV.DRP in.
constexpr const char* kBbsDevVariable = "BBSDEV_DRP";

PString BaseName(const PString& path) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < path.size(); ++i)
    if (path[i] == '/' || path[i] == '\\') start = i + 1;
  return path.substr(start);
}

// By its name; a file of another name by its first line ("COMn:" is DOOR.SYS's).
const DropFileFormat& FormatOf(const PString& path, const std::vector<PString>& lines) {
  if (const DropFileFormat* named = DropFileFormatNamed(BaseName(path))) return *named;
  return DropFileFormatOf(!lines.empty() && UpperCase(Trim(lines[0])).substr(0, 3) == PString("COM")
                              ? DropFileKind::kDoorSys
                              : DropFileKind::kDoor32Sys);
}

// The first drop file in dir (ending in a separator, or "" for the current directory).
PString DropFileIn(const PString& dir) {
  for (const DropFileFormat& format : DropFileFormats()) {
    // A name that would not fit whole behind the directory is not there:
    // cut, the path would name another file.
    if (dir.size() + std::string_view(format.name).size() > PString::kCapacity) continue;
    const PString path = dir + format.name;
    if (platform::TheFiles().FileExists(path.str())) return path;
  }
  return {};
}

// The files the door looks for, for the messages that say none was found.
PString WhereLooked() {
  const std::span<const DropFileFormat> formats = DropFileFormats();
  PString names;
  for (std::size_t i = 0; i < formats.size(); ++i)
    names += PString(i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i].name;
  return names;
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

// The handle of a remote call on a descriptor: in range, open, and the kind of line the file says.
bool CheckLineDescriptor(const DropFileCall& call, DropFileProblem* problem) {
  if (!NamesDescriptor(call)) return true;
  if (PortMappedByEnvironment(call.comPort)) return true;
  const bool telnet = call.line == CallerLine::kTelnet;
  const bool bbsDev = call.kind == DropFileKind::kBbsDevDrp;
  problem->line = bbsDev ? 3 : 2;
  problem->field = bbsDev ? "connection parameter" : "comm handle";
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

// A board that runs its doors on standard input and output and writes a
// DOOR32.SYS of comm type 0 (it has no descriptor to name) sets
// DOOR_COM1=stdio: when standard input is then no terminal (a pipe or a
// socket the board holds, not the sysop at a console), the call is the
// caller's on standard input and output, not a local one.
// Such a caller must have a name, as any the door talks to: false, with
// the problem, when the file gives none.
bool TakeStdioForLocalDoor32(const std::vector<PString>& lines, DropFileCall* call, DropFileProblem* problem) {
  if (call->kind != DropFileKind::kDoor32Sys || call->line != CallerLine::kLocal) return true;
  const EnvironmentMapping env = PortMappingOf(1);
  if (env.value.substr(0, env.value.find(',')) != "stdio") return true;
  if (platform::TheLine().InheritedDescriptor(0) == platform::DescriptorKind::kTerminal) return true;
  if (call->caller.Get(exitinfo::userName).empty())
    return DropFileLineProblem(DropFileFields(lines), 6, "real name", "the caller's name (or a handle on line 7)",
                               problem);
  call->line = CallerLine::kStdio;
  call->comPort = 1;
  return true;
}

}  // namespace

DropFileFinding FindDropFileCall(const PString& argument) {
  DropFileFinding found;
  platform::Host& host = platform::TheHost();
  const PString named = NamedBbsDevFile();
  if (argument.empty() && !named.empty()) {
    // The board named its BBSDEV.DRP: that file, and no other, is the call.
    const std::optional<PString> whole = bbsfiles::WholeFullPath(named);
    found.path = whole ? *whole : named;
    if (!whole) {
      found.outcome = DropFileOutcome::kCannotOpen;
      found.reason = PString(kBbsDevVariable) + " names a path longer than 255 characters: " + named;
      return found;
    }
  } else if (argument.empty()) {
    found.path = DropFileIn(PString());
    if (found.path.empty()) {
      found.reason = "no " + WhereLooked() + " in " + PString(std::string_view(host.Files().CurrentDir()));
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
    found.reason = argument.empty() && !named.empty()
                       ? found.path + ": cannot be opened (named by " + kBbsDevVariable + ")"
                       : found.path + ": cannot be opened (expected a " + WhereLooked() + ", or a directory holding one)";
    return found;
  }
  std::string bytes(kMaxDropFileBytes, '\0');
  bytes.resize(bbsfiles::ReadUpTo(file, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()));
  file.Close();
  const std::vector<PString> lines =
      SplitDropFileLines(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());

  DropFileProblem problem;
  // The variable's file is a BBSDEV.DRP whatever its name.
  const DropFileFormat& format = argument.empty() && !named.empty() ? DropFileFormatOf(DropFileKind::kBbsDevDrp)
                                                                    : FormatOf(found.path, lines);
  if (!format.read(lines, platform::TheClock().UtcSeconds(), &found.call, &problem) ||
      !TakeStdioForLocalDoor32(lines, &found.call, &problem) || !CheckLineDescriptor(found.call, &problem)) {
    found.outcome = DropFileOutcome::kBad;
    found.reason = PString("Bad ") + format.name + " " + DescribeDropFileProblem(found.path, problem);
    return found;
  }
  found.outcome = DropFileOutcome::kReady;
  return found;
}

PString NamedBbsDevFile() {
  return PString(std::string_view(platform::TheProcess().GetEnv(kBbsDevVariable).value_or(std::string())));
}

PString DropFilesLookedFor() { return WhereLooked(); }

}  // namespace qova::rt
