// How a drop-file call's line is reached: DOOR_COM<n> read beside the
// file, the descriptor or the standard streams it names mapped as the port,
// with the code page the file says, and the caller's terminal as the file
// describes it.
#include "door/drop_file_line.h"

#include <algorithm>

#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The line's options with the code page the file names: UTF-8 or CP437
// said, the line sends it without asking the caller's terminal. `auto`
// stays, and then asks only what the file did not say (the code page goes
// to the line as said, beside the options).
std::string WithCoding(const std::string& options, LineCoding coding) {
  if (coding == LineCoding::kNotSaid) return options;
  std::string kept;
  bool findTerminal = false;
  std::size_t start = 0;
  while (start <= options.size()) {
    const std::size_t comma = std::min(options.find(',', start), options.size());
    const std::string option = options.substr(start, comma - start);
    findTerminal = findTerminal || option == "auto";
    if (!option.empty() && option != "auto" && option != "utf8") kept += (kept.empty() ? "" : ",") + option;
    start = comma + 1;
  }
  if (findTerminal) kept += kept.empty() ? "auto" : ",auto";
  else if (coding == LineCoding::kUtf8) kept += kept.empty() ? "utf8" : ",utf8";
  return kept;
}

platform::TerminalSaid SaidOf(const DropFileCall& call) {
  platform::TerminalSaid said;
  using CodePage = platform::TerminalSaid::CodePage;
  if (call.coding != LineCoding::kNotSaid) said.codePage = call.coding == LineCoding::kUtf8 ? CodePage::kUtf8 : CodePage::kCp437;
  said.window = call.rows != 0;
  return said;
}

}  // namespace

EnvironmentMapping PortMappingOf(uint8_t comPort) {
  EnvironmentMapping m;
  m.value = platform::TheProcess().GetEnv("DOOR_COM" + std::to_string(comPort)).value_or("");
  const std::string first = m.value.substr(0, m.value.find(','));
  if (m.value.empty())
    m.kind = EnvironmentMapping::Kind::kNone;
  else if (first == "stdio" || first.rfind("fd:", 0) == 0 || first.rfind('/', 0) == 0 || first.rfind("tcp:", 0) == 0)
    m.kind = EnvironmentMapping::Kind::kWhole;
  else
    m.kind = EnvironmentMapping::Kind::kOptionsOnly;  // a bad option is the driver's to name
  return m;
}

bool PortMappedByEnvironment(uint8_t comPort) {
  return PortMappingOf(comPort).kind == EnvironmentMapping::Kind::kWhole;
}

bool NamesDescriptor(const DropFileCall& call) {
  const bool descriptorFile = call.kind == DropFileKind::kDoor32Sys || call.kind == DropFileKind::kBbsDevDrp;
  return descriptorFile && (call.line == CallerLine::kTelnet || call.line == CallerLine::kSerial);
}

void MapDropFileLine(const DropFileCall& call) {
  const bool stdio = call.line == CallerLine::kStdio;
  if (!NamesDescriptor(call) && !stdio) return;
  const EnvironmentMapping env = PortMappingOf(call.comPort);
  // DOOR_COM<n>=stdio beside a stdio call (a board that runs its doors on a
  // pseudo-terminal says so) is that line: its options, the file's code page.
  const std::size_t comma = env.value.find(',');
  const bool sameStdio = stdio && env.value.substr(0, comma) == "stdio";
  if (env.kind == EnvironmentMapping::Kind::kWhole && !sameStdio) return;
  // Options given are the line's options, telnet only when named; without
  // them a telnet call's socket speaks telnet.
  std::string options;
  if (sameStdio) {
    options = comma == std::string::npos ? "" : env.value.substr(comma + 1);
  } else if (env.kind == EnvironmentMapping::Kind::kOptionsOnly) {
    options = env.value;
  } else if (call.line == CallerLine::kTelnet) {
    options = "telnet";
  }
  options = WithCoding(options, call.coding);
  const uint16_t port = static_cast<uint16_t>(call.comPort - 1);
  if (stdio) {
    platform::TheLine().MapPortToStandardStreams(port, options, SaidOf(call));
  } else {
    platform::TheLine().MapPortToDescriptor(port, call.handle, options, SaidOf(call));
  }
}

void TakeDropFileTerminal(const DropFileCall& call, platform::CallerTerminal* terminal) {
  if (call.rows != 0) {
    terminal->columns = call.columns;
    terminal->rows = call.rows;
  }
  if (call.coding != LineCoding::kNotSaid) terminal->utf8 = call.coding == LineCoding::kUtf8;
}

PString DropFileWindowText(const DropFileCall& call) {
  if (call.rows == 0) return {};
  if (call.columns == 0) return IntToStr(call.rows) + " rows";
  return IntToStr(call.columns) + "x" + IntToStr(call.rows);
}

PString DropFileCodingText(const DropFileCall& call) {
  switch (call.coding) {
    case LineCoding::kUtf8: return "UTF-8";
    case LineCoding::kCp437: return "CP437";
    case LineCoding::kNotSaid: break;
  }
  return {};
}

}  // namespace qova::rt
