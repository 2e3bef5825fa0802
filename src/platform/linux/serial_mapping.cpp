/*
 * Turns the text that describes a port's line into a SerialMapping and words the reason when it
 * cannot. ReadMapping deals with an unset value, then hands the text to ParseSerialMapping, which
 * splits it at commas, takes the transport from the first part and options from the others. A
 * parse error travels back up and gets the variable's name and value put in front.
 * InheritedRefusal is a separate check on a mapping already parsed, and nothing here opens or
 * changes a descriptor.
 */
#include "platform/linux/serial_mapping.h"

#include <cstdlib>
#include <vector>

#include "platform/linux/inherited_descriptors.h"

namespace qova::rt {

namespace platform {

namespace {

// At most nine digits, so the largest value, 999999999, fits an int and atoi cannot overflow. The
// empty case makes a bare "fd:" fail.
bool AllDigits(const std::string& s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

bool ParseSerialMapping(const std::string& text, SerialMapping* out, std::string* why) {
  auto fail = [why](const std::string& what) {
    if (why) *why = what;
    return false;
  };
  // Filled in locally and copied to *out at the very end, so a malformed value leaves the caller's
  // mapping untouched.
  SerialMapping m;
  std::vector<std::string> parts;
  std::size_t start = 0;
  // "fd:3,telnet" gives "fd:3" and "telnet". Even empty text yields one part, so parts[0] exists;
  // a trailing comma yields an empty last part, refused below as an unknown option.
  for (;;) {
    std::size_t comma = text.find(',', start);
    parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  const std::string& transport = parts[0];
  if (transport == "stdio") {
    m.transport = SerialMapping::Transport::kStdio;
  } else if (transport.rfind("fd:", 0) == 0) {
    std::string digits = transport.substr(3);
    if (!AllDigits(digits)) return fail("\"" + digits + "\" after fd: is not a descriptor number");
    m.transport = SerialMapping::Transport::kFd;
    m.fd = std::atoi(digits.c_str());
  } else if (!transport.empty() && transport[0] == '/') {
    m.transport = SerialMapping::Transport::kDevice;
    m.path = transport;
  } else if (transport == "telnet" || transport == "utf8" || transport == "auto") {
    // Options alone apply to the descriptor a DOOR32.SYS names; the door
    // maps the port to it before it gets here, so here there is none.
    return fail("options only, and no DOOR32.SYS names the line's descriptor (give fd:N, stdio or a device path first)");
  } else {
    return fail("\"" + transport + "\" is none of fd:N, stdio or a device path");
  }
  for (std::size_t i = 1; i < parts.size(); ++i) {
    if (parts[i] == "telnet")
      m.options.telnet = true;
    else if (parts[i] == "utf8")
      m.options.utf8 = true;
    else if (parts[i] == "auto")
      m.options.findTerminal = true;
    else
      return fail("unknown option \"" + parts[i] + "\" (telnet, utf8, auto)");
  }
  // Tested after the loop, so the order in which the two were given does not matter.
  if (m.options.utf8 && m.options.findTerminal)
    return fail("utf8 and auto together: auto finds out whether the caller's terminal is UTF-8");
  *out = m;
  return true;
}

bool ReadMapping(uint16_t port, const std::string& mapping, SerialMapping* m, std::string* failure) {
  // Ports count from 0 and the names from 1: port 0 is DOOR_COM1.
  const std::string name = "DOOR_COM" + std::to_string(port + 1);
  if (mapping.empty()) {
    *failure = name + " is not set: it says how COM" + std::to_string(port + 1) +
               " reaches the caller (fd:N, stdio or a device path)";
    return false;
  }
  std::string why;
  if (!ParseSerialMapping(mapping, m, &why)) {
    *failure = name + "=" + mapping + ": " + why;
    return false;
  }
  return true;
}

std::string InheritedRefusal(const SerialMapping& m) {
  switch (m.transport) {
    case SerialMapping::Transport::kFd:
      if (!WasInherited(m.fd)) return "descriptor " + std::to_string(m.fd) + " is not open (the BBS did not pass it on)";
      break;
    case SerialMapping::Transport::kStdio:
      // Both are needed, since Attach reads from descriptor 0 and writes to descriptor 1.
      if (!WasInherited(0) || !WasInherited(1)) return "standard input or output is not open";
      break;
    case SerialMapping::Transport::kDevice:
      break;
  }
  return {};
}

}  // namespace platform

}  // namespace qova::rt
